/*
 * Builds DVD encode settings from a profile. The video format string picks NTSC or PAL, and the
 * display aspect picks wide. Bit rates, GOP hints and audio are then read and checked against DVD
 * limits, and any failed check throws a KALVO error. SampleAspect turns ntsc and wide into the
 * pixel aspect ratio.
 */
#include "encode_settings.h"

#include "base_exception.h"
#include "tessar.h"

#include <algorithm>
#include <cstring>

namespace Brio {

namespace {
const char* const kSource = "Brio\\Settings";
}

// Returns one of four fixed ratios, chosen only by ntsc and wide.
AVRational EncodeSettings::SampleAspect() const
{
    if (ntsc)
        return wide ? AVRational{32, 27} : AVRational{8, 9};
    return wide ? AVRational{64, 45} : AVRational{16, 15};
}

EncodeSettings SettingsFromProfile(IProfile* profile)
{
    if (!profile || !profile->GetVideoSettings() || !profile->GetPictureSettings() || !profile->GetAudioSettings())
        KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
    EncodeSettings s;
    const char* format = profile->GetVideoSettings()->GetFormat();
    std::string standard = format ? format : "";
    // NTSC is tested first, so a string naming both standards is treated as NTSC. A PAL string
    // keeps the struct's defaults for height, rate and GOP, and a string with neither throws.
    if (standard.find("NTSC") != std::string::npos) {
        s.ntsc = true;
        s.height = 480;
        s.frameRate = AVRational{30000, 1001};
        s.gopLength = 18;
    } else if (standard.find("PAL") == std::string::npos) {
        KALVO_THROW(KALVO_ERR_FAILED, "War: Get DVD format failed: \"" + standard + "\"", kSource);
    }
    IPictureSettings* picture = profile->GetPictureSettings();
    const char* aspect = picture->GetDisplayAspect();
    s.wide = aspect && strcmp(aspect, "16:9") == 0;
    // The profile holds the video rate in kbit/s and the audio rate in bit/s.
    s.videoBitRate = int64_t(picture->GetBitrate()) * 1000;
    TessarEncoderHints hints{};
    profile->GetEncoderHints(&hints);
    // A hint of 12000 kbit/s is capped at 9,800,000. Without a hint, maxVideoRate keeps its
    // default.
    if (hints.maxVideoRateKbps > 0)
        s.maxVideoRate = std::min<int64_t>(int64_t(hints.maxVideoRateKbps) * 1000, 9800000);
    // The hint can only shorten the GOP: with NTSC, a hint of 15 gives 15, while 24 stays at 18.
    if (hints.gopLength > 0)
        s.gopLength = std::min(hints.gopLength, s.gopLength);
    s.closedGop = hints.closedGop != 0;
    // This runs after the hint, so a lower hinted maximum can reject the profile's rate.
    if (s.videoBitRate < 300000 || s.videoBitRate > s.maxVideoRate)
        KALVO_THROW(KALVO_ERR_FAILED,
                    "War: Video bit rate " + std::to_string(s.videoBitRate / 1000) + " kbit/s is outside the DVD range",
                    kSource);
    IAudioSettings* audio = profile->GetAudioSettings();
    const char* codec = audio->GetFormat();
    s.audioCodec = codec ? codec : "";
    s.audioChannels = audio->GetChannels();
    s.audioBitRate = audio->GetBitrate();
    if (s.audioCodec != "ac3" && s.audioCodec != "mp2")
        KALVO_THROW(KALVO_ERR_FAILED, "War: Audio format \"" + s.audioCodec + "\" is not DVD audio", kSource);
    if (audio->GetSampleRate() != 48000)
        KALVO_THROW(KALVO_ERR_FAILED, "War: DVD audio needs 48000 Hz, the profile asks for " +
                                          std::to_string(audio->GetSampleRate()) + " Hz", kSource);
    if (s.audioChannels != 1 && s.audioChannels != 2 && s.audioChannels != 6)
        KALVO_THROW(KALVO_ERR_FAILED, "War: " + std::to_string(s.audioChannels) + " audio channels", kSource);
    // MP2 cannot carry six channels, so it falls back to stereo.
    if (s.audioCodec == "mp2" && s.audioChannels == 6)
        s.audioChannels = 2;
    // For example, AC-3 at 640000 becomes 448000, and MP2 at 32000 rises to 64000.
    int64_t low = 64000, high = s.audioCodec == "ac3" ? 448000 : 384000;
    s.audioBitRate = std::clamp(s.audioBitRate, low, high);
    return s;
}

} // namespace Brio
