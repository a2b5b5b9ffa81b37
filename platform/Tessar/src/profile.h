// CProfile: the IProfile object and the settings objects it lends out.
#pragma once

#include "profile_data.h"
#include "tessar.h"

#include <map>
#include <memory>
#include <string>

namespace Tessar {

class CProfile;

// A view on one text in its profile's value map. It does not own the string and is owned by the
// profile, so it lives as long as the profile does.
class CProfileValue final : public IProfileValue {
public:
    explicit CProfileValue(std::string* text) : text_(text) {}
    int32_t Reserved0() override { return 0; }
    int32_t Reserved1() override { return 0; }
    void SetText(const char* text) override;
    const char* GetText() override { return text_->c_str(); }

private:
    // Points into CProfile::d_.values; std::map keeps the node's address while the entry exists.
    std::string* text_;
};

// A view on the audio fields of the shared ProfileData. The setters store any value without
// checks; a value outside the allowed ranges (for example a bit rate above 448000) is only refused
// when SaveToFile parses the formatted text.
class CAudioSettings final : public IAudioSettings {
public:
    explicit CAudioSettings(ProfileData* data) : d_(data) {}
    int32_t Reserved0() override { return 0; }
    int32_t Reserved1() override { return 0; }
    void SetFormat(const char* format) override;
    const char* GetFormat() override { return d_->audioFormat.c_str(); }
    // The unit is bit/s, unlike the picture bit rate, which is in kbit/s.
    void SetBitrate(int32_t bitsPerSecond) override { d_->audioBitrateBps = bitsPerSecond; }
    int32_t GetBitrate() override { return d_->audioBitrateBps; }
    void SetSampleRate(int32_t hertz) override { d_->audioSampleRate = hertz; }
    int32_t GetSampleRate() override { return d_->audioSampleRate; }
    void SetChannels(int32_t channels) override { d_->audioChannels = channels; }
    int32_t GetChannels() override { return d_->audioChannels; }

private:
    ProfileData* d_;
};

// A view on the picture fields; its reserved slots return 0 so that SetBitrate lands on slot 14.
class CPictureSettings final : public IPictureSettings {
public:
    explicit CPictureSettings(ProfileData* data) : d_(data) {}
    int32_t Reserved0() override { return 0; }
    int32_t Reserved1() override { return 0; }
    int32_t Reserved2() override { return 0; }
    int32_t Reserved3() override { return 0; }
    int32_t Reserved4() override { return 0; }
    int32_t Reserved5() override { return 0; }
    int32_t Reserved6() override { return 0; }
    int32_t Reserved7() override { return 0; }
    int32_t Reserved8() override { return 0; }
    int32_t Reserved9() override { return 0; }
    int32_t Reserved10() override { return 0; }
    int32_t Reserved11() override { return 0; }
    int32_t Reserved12() override { return 0; }
    int32_t Reserved13() override { return 0; }
    // The unit is kbit/s; Validate later requires 1..9800 and no more than the encoder's maximum
    // rate.
    void SetBitrate(int32_t kilobitsPerSecond) override { d_->pictureBitrateKbps = kilobitsPerSecond; }
    int32_t GetBitrate() override { return d_->pictureBitrateKbps; }
    void SetDisplayAspect(const char* aspect) override;
    const char* GetDisplayAspect() override { return d_->displayAspect.c_str(); }

private:
    ProfileData* d_;
};

// A view on the video standard text; Validate requires it to contain NTSC or PAL.
class CVideoSettings final : public IVideoSettings {
public:
    explicit CVideoSettings(ProfileData* data) : d_(data) {}
    int32_t Reserved0() override { return 0; }
    int32_t Reserved1() override { return 0; }
    void SetFormat(const char* format) override;
    const char* GetFormat() override { return d_->videoFormat.c_str(); }

private:
    ProfileData* d_;
};

// Holds one ProfileData and three settings views bound to it at construction. Callers end it
// through Release, because the interface destructor is protected.
class CProfile final : public IProfile {
public:
    CProfile() = default;
    // Used by Clone; the member initializers below bind the views to this object's own copy.
    explicit CProfile(const ProfileData& data) : d_(data) {}
    ~CProfile() = default;

    int32_t Reserved0() override { return 0; }
    void Release() override;
    bool LoadFromFile(const char* path) override;
    bool SaveToFile(const char* path) override;
    int32_t Reserved4() override { return 0; }
    IProfile* Clone() override;
    // Returns the address of a member, valid until Release; repeated calls return the same object.
    IAudioSettings* GetAudioSettings() override { return &audio_; }
    IPictureSettings* GetPictureSettings() override { return &picture_; }
    int32_t Reserved8() override { return 0; }
    int32_t Reserved9() override { return 0; }
    IVideoSettings* GetVideoSettings() override { return &video_; }
    int32_t Reserved11() override { return 0; }
    int32_t Reserved12() override { return 0; }
    int32_t Reserved13() override { return 0; }
    int32_t Reserved14() override { return 0; }
    int32_t Reserved15() override { return 0; }
    int32_t Reserved16() override { return 0; }
    int32_t Reserved17() override { return 0; }
    int32_t Reserved18() override { return 0; }
    int32_t Reserved19() override { return 0; }
    int32_t Reserved20() override { return 0; }
    int32_t Reserved21() override { return 0; }
    IProfileValue* GetValue(const char* name) override;
    void GetEncoderHints(TessarEncoderHints* hints) override;
    void SetEncoderHints(const TessarEncoderHints* hints) override;

private:
    ProfileData d_;
    // Members are built in declaration order, so d_ already exists when these take its address.
    CAudioSettings audio_{&d_};
    CPictureSettings picture_{&d_};
    CVideoSettings video_{&d_};
    // Value objects handed out, one per name, pointing into d_.values (whose
    // nodes stay put while the name exists).
    std::map<std::string, std::unique_ptr<CProfileValue>> valueObjects_;
};

} // namespace Tessar
