// The edit timeline as stored in a ".seix" file (docs/seix-format.md):
// whole-timeline settings and an ordered list of segments, each with one clip
// and its elements (effects and overlays).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace MediaCore {

struct SeixClip {
    int32_t via = 12;                        // 11: added by source name; 12: added by record
    std::string source;                      // media-selection string, verbatim
    std::optional<std::string> importer;     // none: chosen by content
    std::optional<std::string> audioSource;  // replaces the clip's own sound
    std::optional<std::string> audioImporter;
    int32_t audioLoop = 0;
    int32_t startMs = 0;
    int32_t endMs = -1;                      // -1: to the end of the source
    int32_t crop[4] = {0, 0, 0, 0};          // left, top, right, bottom
    int32_t reserved[2] = {0, 0};            // record words 44 and 48
    int32_t pad[4] = {0, 0, 0, 0};           // left, top, right, bottom
    int32_t trailing[2] = {0, 0};            // the two reserved arguments of the by-name call
};

struct SeixOverlay {
    std::string source;
    std::optional<std::string> markup;
    int32_t marker = -1;
    int32_t layer = 0;
    int16_t x = 0;
    int16_t y = 0;
    int32_t kind = 3;
    uint16_t width = 0xFFFF;                 // 0xFFFF (or 0): natural size
    uint16_t height = 0xFFFF;
    std::string extraPath1;
    std::string extraPath2;
    int32_t left = 0;
    int32_t top = 0;
    int32_t startMs = 0;
    int32_t endMs = 0;
    int32_t startAlpha = 0;
    int32_t endAlpha = 0;
};

struct SeixElement {
    enum Kind { kEmpty, kEffect, kOverlay };
    int32_t handle = 0;
    Kind kind = kEmpty;
    std::string effectName;
    std::vector<std::pair<std::string, std::string>> params;
    SeixOverlay overlay;
};

struct SeixSegment {
    SeixClip clip;
    std::vector<SeixElement> elements;
    double volume = 1.0;
    bool deinterlace = false;
    int32_t fadeInMs = 0;
    int32_t fadeOutMs = 0;
    bool hasAudioRange = false;
    int32_t audioRangeStartMs = 0;
    int32_t audioRangeEndMs = 0;
    bool hasMediaFormat = false;
    uint32_t mediaFormat[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
};

struct SeixAudioFile {
    std::string path;
    std::optional<std::string> importer;
    int32_t loop = 0;
};

struct SeixTimeline {
    int32_t type = 0;                        // 0 video, 1 menu, 2 audio only
    bool hasOutputSize = false;
    int32_t outputSize[3] = {0, 0, 0};       // width, height, reserved
    bool hasFrameRate = false;
    double frameRate = 0.0;
    std::optional<SeixAudioFile> audioFile;
    std::vector<SeixSegment> segments;
};

// A timeline of one whole clip over `source`, read by `importer` (none:
// chosen by content).
inline SeixTimeline OneClipTimeline(const std::string& source, std::optional<std::string> importer = std::nullopt)
{
    SeixTimeline t;
    t.segments.emplace_back();
    t.segments.back().clip.source = source;
    t.segments.back().clip.importer = std::move(importer);
    return t;
}

// The current version of the file format.
constexpr int32_t kSeixVersion = 1;

} // namespace MediaCore
