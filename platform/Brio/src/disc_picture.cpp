#include "disc_picture.h"

#include "base_exception.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace Brio {

namespace {
const char* const kSource = "Brio\\VideoEncoder";
}

DiscPicture::~DiscPicture()
{
    sws_freeContext(sws_);
}

MediaCore::FramePtr DiscPicture::Convert(const MediaCore::Picture& picture)
{
    MediaCore::FramePtr frame(av_frame_alloc());
    if (!frame)
        KALVO_THROW(KALVO_ERR_NO_MEMORY, "Err: Out of memory", kSource);
    if (picture->format == AV_PIX_FMT_YUV420P && picture->width == settings_.width &&
        picture->height == settings_.height && MediaCore::HasDvdColours(picture.get())) {
        // Already what the encoder takes: no conversion.
        if (av_frame_ref(frame.get(), picture.get()) < 0)
            KALVO_THROW(KALVO_ERR_NO_MEMORY, "Err: Out of memory", kSource);
        return frame;
    }
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = settings_.width;
    frame->height = settings_.height;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        KALVO_THROW(KALVO_ERR_NO_MEMORY, "Err: Out of memory", kSource);
    // Interlaced pictures are scaled one field at a time.
    int fields = settings_.fieldOrder && picture->height != settings_.height ? 2 : 1;
    sws_ = sws_getCachedContext(sws_, picture->width, picture->height / fields,
                                static_cast<AVPixelFormat>(picture->format), settings_.width,
                                settings_.height / fields, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!sws_)
        KALVO_THROW(KALVO_ERR_FAILED, "Err: Cannot convert pictures for MPEG-2", kSource);
    MediaCore::MatchColours(sws_, picture.get());
    if (fields == 2)
        MediaCore::ScaleFields(sws_, picture.get(), frame.get());
    else
        sws_scale(sws_, picture->data, picture->linesize, 0, picture->height, frame->data, frame->linesize);
    return frame;
}

} // namespace Brio
