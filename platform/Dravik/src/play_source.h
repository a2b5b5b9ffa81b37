// CAVPlaySource: reads a rendered timeline as packets: pictures at the
// timeline's frame rate and 20 ms sound packets, interleaved by time.
#pragma once

#include "dravik.h"
#include "frame_objects.h"
#include "movie_record.h"
#include "set_property.h"
#include "timeline_state.h"

#include <memory>
#include <vector>

namespace MediaCore {
class TimelineRenderer;
}

namespace Dravik {

class CAVPlaySource final : public IAVPlaySource {
public:
    // `nativeFrames`: hand out the decoder's own pictures (format 0) rather
    // than format 30. `state` carries the change callback, or is null.
    CAVPlaySource(std::unique_ptr<MediaCore::TimelineRenderer> renderer, bool video, bool audio, bool nativeFrames,
                  std::shared_ptr<TimelineState> state, const std::string& name);
    ~CAVPlaySource();

    void* QueryInterface(const char* name) override;
    void Release() override { delete this; }
    bool Seek(int32_t ms) override;
    uint32_t GetDurationMs() override;
    int32_t Reserved4() override { return 0; }
    int32_t GetMovieCount() override { return 1; }
    const KMMovieInfo* GetMovie(int32_t index) override;
    bool Read(KMPlayPacket* packet, int32_t count, int32_t limit) override;

private:
    int64_t FrameTimeUs(int64_t index) const;
    void NotifySegment(int64_t us);
    // The picture in a buffer of its own, reusing a spare one when it can.
    MediaCore::Picture OwnCopy(const MediaCore::Picture& shown);

    std::unique_ptr<MediaCore::TimelineRenderer> renderer_;
    bool video_;
    bool audio_;
    bool native_;
    std::shared_ptr<TimelineState> state_;
    std::unique_ptr<MovieRecord> movie_;
    CSetProperty property_;
    int64_t frames_ = 0;
    int64_t samples_ = 0;
    int64_t nextFrame_ = 0;
    int64_t nextSample_ = 0;
    int lastSegment_ = -1;
    MediaCore::CAVFrame* frame_ = nullptr;
    std::vector<MediaCore::Picture> copies_;
    MediaCore::CAudioFrame sound_;
    std::vector<int16_t> soundBuffer_;
};

} // namespace Dravik
