// Owns the movie and stream records a source hands out, with their texts.
#pragma once

#include "dravik.h"
#include "media_probe.h"

#include <string>
#include <vector>

namespace MediaCore {
class TimelineRenderer;
}

namespace Dravik {

class MovieRecord {
public:
    MovieRecord();
    ~MovieRecord();
    MovieRecord(const MovieRecord&) = delete;
    MovieRecord& operator=(const MovieRecord&) = delete;

    // Movie `movie` of a file (0 for most files; one per program of a
    // transport stream) with its streams.
    static MovieRecord* FromProbe(const MediaCore::MediaProbe& probe, int movie);
    // A picture: one video stream of its size, a nominal 10 s at 25 fps.
    static MovieRecord* FromPicture(const std::string& name, int width, int height);
    // A timeline: its video stream (unless audio-only) and always a stereo
    // 48 kHz audio stream, both id 0.
    static MovieRecord* FromTimeline(const std::string& name, const MediaCore::TimelineRenderer& renderer);

    const KMMovieInfo* Info() const { return &info_; }

private:
    KMMediaStreamInfo& AddStream();
    // The default video stream of a made-up movie: square pixels, no
    // language or title.
    void AddVideo(const char* codec, int width, int height, uint32_t rateNum, uint32_t rateDen, double seconds);
    void Finish();

    KMMovieInfo info_{};
    std::vector<KMMediaStreamInfo> streams_;
    std::vector<char*> meta_;
    std::vector<KMMovieEntry> entries_;
};

} // namespace Dravik
