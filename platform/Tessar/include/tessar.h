// Tessar: encoding profiles. A profile holds the DVD video standard, the
// picture bit rate and display aspect, the audio settings and named values;
// it is read from and written to the profile files described in
// docs/profile-format.md.
#pragma once

#include <cstdint>

#if defined(TESSAR_BUILD)
#define TESSAR_API extern "C" __attribute__((visibility("default")))
#else
#define TESSAR_API extern "C"
#endif

// A named text value of a profile ("AudioBitrate": bit rates in bit/s for
// 1, 2 and 6 channels, comma separated). Borrowed from its profile.
class IProfileValue {
public:
    virtual int32_t Reserved0() = 0;                      // slot 0
    virtual int32_t Reserved1() = 0;                      // slot 1
    virtual void SetText(const char* text) = 0;           // slot 2
    virtual const char* GetText() = 0;                    // slot 3

protected:
    ~IProfileValue() = default;
};

// Audio settings. Borrowed from their profile.
class IAudioSettings {
public:
    virtual int32_t Reserved0() = 0;                      // slot 0
    virtual int32_t Reserved1() = 0;                      // slot 1
    virtual void SetFormat(const char* format) = 0;       // slot 2: "ac3" or "mp2"
    virtual const char* GetFormat() = 0;                  // slot 3
    virtual void SetBitrate(int32_t bitsPerSecond) = 0;   // slot 4
    virtual int32_t GetBitrate() = 0;                     // slot 5: bit/s
    virtual void SetSampleRate(int32_t hertz) = 0;        // slot 6
    virtual int32_t GetSampleRate() = 0;                  // slot 7: Hz
    virtual void SetChannels(int32_t channels) = 0;       // slot 8: 1, 2 or 6
    virtual int32_t GetChannels() = 0;                    // slot 9

protected:
    ~IAudioSettings() = default;
};

// Picture settings: the video bit rate and the display aspect. Borrowed.
class IPictureSettings {
public:
    virtual int32_t Reserved0() = 0;                      // slot 0
    virtual int32_t Reserved1() = 0;                      // slot 1
    virtual int32_t Reserved2() = 0;                      // slot 2
    virtual int32_t Reserved3() = 0;                      // slot 3
    virtual int32_t Reserved4() = 0;                      // slot 4
    virtual int32_t Reserved5() = 0;                      // slot 5
    virtual int32_t Reserved6() = 0;                      // slot 6
    virtual int32_t Reserved7() = 0;                      // slot 7
    virtual int32_t Reserved8() = 0;                      // slot 8
    virtual int32_t Reserved9() = 0;                      // slot 9
    virtual int32_t Reserved10() = 0;                     // slot 10
    virtual int32_t Reserved11() = 0;                     // slot 11
    virtual int32_t Reserved12() = 0;                     // slot 12
    virtual int32_t Reserved13() = 0;                     // slot 13
    virtual void SetBitrate(int32_t kilobitsPerSecond) = 0;   // slot 14
    virtual int32_t GetBitrate() = 0;                     // slot 15: kbit/s
    virtual void SetDisplayAspect(const char* aspect) = 0;    // slot 16: "4:3" or "16:9"
    virtual const char* GetDisplayAspect() = 0;           // slot 17

protected:
    ~IPictureSettings() = default;
};

// Video settings: the format text names the TV standard ("NTSC" or "PAL").
class IVideoSettings {
public:
    virtual int32_t Reserved0() = 0;                      // slot 0
    virtual int32_t Reserved1() = 0;                      // slot 1
    virtual void SetFormat(const char* format) = 0;       // slot 2
    virtual const char* GetFormat() = 0;                  // slot 3

protected:
    ~IVideoSettings() = default;
};

// Encoder hints only the converter reads. A zero GOP length means the
// standard's own (15 pictures for PAL, 18 for NTSC).
struct TessarEncoderHints {
    int32_t gopLength;
    int32_t maxVideoRateKbps;
    int32_t closedGop;
};

class IProfile {
public:
    virtual int32_t Reserved0() = 0;                      // slot 0
    virtual void Release() = 0;                           // slot 1
    // Reads a whole profile file; keys the file lacks take their defaults.
    // On failure the profile is left as it was.
    virtual bool LoadFromFile(const char* path) = 0;      // slot 2
    // Writes every key; the file is replaced only once fully written.
    virtual bool SaveToFile(const char* path) = 0;        // slot 3
    virtual int32_t Reserved4() = 0;                      // slot 4
    // A new independent profile with equal values; the caller releases it.
    virtual IProfile* Clone() = 0;                        // slot 5
    virtual IAudioSettings* GetAudioSettings() = 0;       // slot 6
    virtual IPictureSettings* GetPictureSettings() = 0;   // slot 7
    virtual int32_t Reserved8() = 0;                      // slot 8
    virtual int32_t Reserved9() = 0;                      // slot 9
    virtual IVideoSettings* GetVideoSettings() = 0;       // slot 10
    virtual int32_t Reserved11() = 0;                     // slot 11
    virtual int32_t Reserved12() = 0;                     // slot 12
    virtual int32_t Reserved13() = 0;                     // slot 13
    virtual int32_t Reserved14() = 0;                     // slot 14
    virtual int32_t Reserved15() = 0;                     // slot 15
    virtual int32_t Reserved16() = 0;                     // slot 16
    virtual int32_t Reserved17() = 0;                     // slot 17
    virtual int32_t Reserved18() = 0;                     // slot 18
    virtual int32_t Reserved19() = 0;                     // slot 19
    virtual int32_t Reserved20() = 0;                     // slot 20
    virtual int32_t Reserved21() = 0;                     // slot 21
    // A named value, or null (with 10021005 pending) when the profile has none.
    virtual IProfileValue* GetValue(const char* name) = 0;    // slot 22

    // Converter-only settings, after the last slot callers number.
    virtual void GetEncoderHints(TessarEncoderHints* hints) = 0;          // slot 23
    virtual void SetEncoderHints(const TessarEncoderHints* hints) = 0;    // slot 24

protected:
    ~IProfile() = default;
};

// A new profile holding the defaults (those of "Profile.xml").
TESSAR_API IProfile* CreateProfile();
