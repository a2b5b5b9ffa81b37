// One MPEG-2 video encoder with the DVD settings, fed rendered pictures in
// any pixel format and size.
#pragma once

#include "av_util.h"
#include "disc_picture.h"
#include "encode_settings.h"
#include "picture.h"

#include <functional>


namespace Brio {

class VideoEncoder {
public:
    VideoEncoder(const EncodeSettings& settings, int threads);
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    AVCodecContext* Context() const { return codec_.get(); }
    // Encodes picture number `index`; each finished packet goes to `sink`
    // with time stamps in frames. `opensGop` makes it the I-picture of a new GOP:
    // the caller marks every one.
    // `bars` go around the picture (TimelineRenderer::VideoAt).
    void Encode(const MediaCore::Picture& picture, const MediaCore::Bars& bars, int64_t index,
                const std::function<void(AVPacket*)>& sink, bool opensGop = false);
    // Encodes a picture already at the disc's size and format (DiscPicture).
    void EncodeConverted(MediaCore::FramePtr frame, int64_t index, const std::function<void(AVPacket*)>& sink,
                         bool opensGop = false);
    void Flush(const std::function<void(AVPacket*)>& sink);

private:
    void Drain(const std::function<void(AVPacket*)>& sink);

    EncodeSettings settings_;
    MediaCore::CodecPtr codec_;
    DiscPicture converter_;
};

} // namespace Brio
