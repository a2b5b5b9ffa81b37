// Decodes one video stream of a file into upright pictures (in the decoder's
// own pixel format) and finds
// the picture shown at any source time, frame-exactly: a seek goes back to
// the key frame before the target and decodes forward from there.
#pragma once

#include "av_util.h"
#include "filter_graph.h"
#include "frame_pool.h"
#include "picture.h"

#include <memory>
#include <string>

namespace MediaCore {

class VideoReader {
public:
    // streamIndex -2 takes the first video stream; `threads` 0 chooses by
    // the picture's size. Throws when the file or
    // the stream cannot be decoded (10021017 "No Video StreamInfo" when the
    // file has no video).
    VideoReader(const std::string& path, int streamIndex, bool deinterlace, int threads);
    ~VideoReader();
    VideoReader(const VideoReader&) = delete;
    VideoReader& operator=(const VideoReader&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    AVRational FrameRate() const { return frameRate_; }
    int64_t DurationUs() const { return durationUs_; }

    // The picture shown at `us` microseconds after the file's time origin:
    // the last one starting before half a picture after `us` (the first
    // picture before the stream starts, the last after its end).
    // Throws when the stream yields none.
    Picture PictureAt(int64_t us);

    // How many pictures a fresh reader decodes on its way to the one at
    // `us`: those from the key picture before it, as the file's index
    // tells (0 when the file has no index).
    int64_t PicturesBefore(int64_t us) const;

private:
    struct Timed {
        Picture picture;
        int64_t us = 0;
    };
    void Seek(int64_t us);
    // Decodes forward until the next picture lies after `us`; the one
    // before it becomes current.
    void Advance(int64_t us);
    void BuildFilter(const AVFrame* frame);
    bool Decode(Timed* out);
    // Tells the decoder whether `packet` may be skipped on the way to a
    // seek's target.
    void SkipBeforeTarget(const AVPacket* packet);
    bool PullFiltered(Timed* out);
    std::string FilterChain() const;
    // How far after the asked time a picture may lie and still be the one
    // shown: just under half a picture.
    int64_t ShownEarlyUs() const;
    int64_t FrameUs() const { return av_rescale(AV_TIME_BASE, frameRate_.den, frameRate_.num); }

    std::string path_;
    FormatPtr format_;
    // Before the decoder, so it outlives it.
    std::unique_ptr<FramePool> frames_;
    CodecPtr decoder_;
    AVStream* stream_ = nullptr;
    int rotation_ = 0;
    bool deinterlace_ = false;
    bool filtered_ = false;
    int width_ = 0;
    int height_ = 0;
    AVRational frameRate_{25, 1};
    int64_t durationUs_ = 0;
    int64_t originUs_ = 0;   // the file's time origin, shared with its sound

    std::unique_ptr<FilterGraph> graph_;

    PacketPtr packet_;
    bool demuxEnded_ = false;
    bool decoderFlushed_ = false;
    bool filterFlushed_ = false;
    bool ended_ = false;
    bool haveCurrent_ = false;
    bool haveNext_ = false;
    Timed current_;
    Timed next_;
    int64_t lastUs_ = 0;
    bool warnedDamage_ = false;
    bool fullIndex_ = false;
    int64_t skipBefore_ = AV_NOPTS_VALUE;  // stream time; unreferenced pictures before it are skipped
    bool warnedEnd_ = false;
};

} // namespace MediaCore
