// A clip of four upright colour bars, encoded in a chosen YUV matrix and
// range and tagged with them, for tests of colour fidelity.
#pragma once

#include <string>

namespace mediafixtures {

struct BarsClip {
    int width = 1280;
    int height = 720;
    std::string matrix = "bt709"; // as ffmpeg names it: "bt709", "bt470bg"
    bool fullRange = false;
    double seconds = 4.0;
    // Without the colour tags, as ffmpeg writes a file when not told them.
    bool tagged = true;
};

// Magenta, blue, yellow and green bars from left to right, a white square
// near the top left corner (so a mirrored picture shows), 25 pictures a
// second, H.264 near lossless; written once per process and path.
std::string MakeBarsClip(const std::string& path, const BarsClip& spec);

} // namespace mediafixtures
