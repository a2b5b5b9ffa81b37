// The plain values of one profile, and their reading from and writing to the
// profile file format (docs/profile-format.md).
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace Tessar {

struct ProfileData {
    std::string videoFormat = "NTSC";
    int32_t pictureBitrateKbps = 4808;
    std::string displayAspect = "4:3";
    std::string audioFormat = "ac3";
    int32_t audioSampleRate = 48000;
    int32_t audioChannels = 2;
    int32_t audioBitrateBps = 192000;
    int32_t gopLength = 0;            // 0: the standard's own
    int32_t maxVideoRateKbps = 9000;
    int32_t closedGop = 1;
    std::map<std::string, std::string> values{{"AudioBitrate", "128000,192000,256000"}};
};

// Parses a whole profile document; throws CBaseException naming `path` on
// malformed XML or a value outside the DVD limits.
ProfileData ParseProfile(const std::string& text, const std::string& path);
// The document text holding every key of `data`.
std::string FormatProfile(const ProfileData& data);

} // namespace Tessar
