// What a media file holds: its streams with size, rate, aspect and duration.
#pragma once

extern "C" {
#include <libavutil/rational.h>
}

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace MediaCore {

struct StreamProbe {
    int index = 0;                 // FFmpeg stream index
    int type = 0;                  // 1 video, 2 audio, 3 subtitle
    std::string codec;
    std::string language;
    std::string title;
    int width = 0;                 // displayed size (after rotation)
    int height = 0;
    AVRational frameRate{0, 1};
    AVRational sampleAspect{1, 1};
    int64_t bitRate = 0;
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    double durationSec = 0.0;
    bool isDefault = false;
    bool interlaced = false;
    bool bottomFirst = false;      // interlaced, bottom field shown first
    int rotation = 0;
};

struct ChapterProbe {
    int64_t startMs = 0;
    int64_t endMs = 0;
    std::string title;
};

struct MediaProbe {
    std::string path;
    std::string formatName;
    std::string formatLongName;
    double durationSec = 0.0;
    int64_t bitRate = 0;
    std::vector<StreamProbe> streams;
    std::vector<std::pair<std::string, std::string>> metadata;
    std::vector<ChapterProbe> chapters;
    // The stream indexes of each program of a file that holds more than one
    // (a broadcast transport stream): each program is a movie of its own.
    std::vector<std::vector<int>> programs;

    // The number of movies: one per program, else one.
    int MovieCount() const { return programs.empty() ? 1 : static_cast<int>(programs.size()); }
    // True when the stream belongs to the movie (any movie id below 0 takes
    // every stream).
    bool InMovie(int movie, int index) const;
    // The stream chosen by a selection id within a movie: a given index, or
    // (for `missing` = -2) the movie's first stream of the type; null for -1
    // or no such stream.
    const StreamProbe* Select(int type, int id, int movie = -1) const;
};

// Reads the file's headers; streams without a duration are measured by
// demuxing once. Throws 10021017 for a file that is not media.
MediaProbe ProbeMedia(const std::string& path);

} // namespace MediaCore
