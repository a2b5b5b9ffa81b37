// What one conversion needs from an encoding profile, copied when the task
// is added, and the DVD-Video values derived from it.
#pragma once

extern "C" {
#include <libavutil/rational.h>
}

#include <cstdint>
#include <string>
#include <vector>

class IProfile;

namespace Brio {

struct EncodeSettings {
    bool ntsc = false;
    int width = 720;
    int height = 576;
    AVRational frameRate{25, 1};
    bool wide = false;               // 16:9
    int64_t videoBitRate = 4808000;  // bit/s
    int64_t maxVideoRate = 9000000;
    int gopLength = 15;
    bool closedGop = true;
    std::string audioCodec = "ac3";  // "ac3" or "mp2"
    int audioChannels = 2;
    int64_t audioBitRate = 192000;
    int threads = 1;
    // Set from the title's first source, not the profile: 0 progressive,
    // 1 top field first, 2 bottom field first.
    int fieldOrder = 0;
    // Where the title's chapters start, in ms: each opens a GOP of its own.
    std::vector<int64_t> chaptersMs;

    // The sample aspect that makes mpeg2video write the 4:3 or 16:9 code.
    AVRational SampleAspect() const;
};

// Throws 10021003 for a null profile and 10021008 for values no DVD takes.
EncodeSettings SettingsFromProfile(IProfile* profile);

} // namespace Brio
