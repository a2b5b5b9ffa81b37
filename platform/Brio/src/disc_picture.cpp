/*
 * Turns one rendered picture into a yuv420p frame at the disc's size. It passes the picture
 * through by reference when it already matches, and otherwise scales it into a fresh frame. The
 * scaler is reused across calls through sws_getCachedContext and freed with the object.
 */
#include "disc_picture.h"

#include "base_exception.h"

#include <algorithm>
#include <cmath>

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

MediaCore::FramePtr DiscPicture::Convert(const MediaCore::Picture& source, const MediaCore::Bars& bars)
{
    MediaCore::FramePtr frame(av_frame_alloc());
    if (!frame)
        KALVO_THROW(KALVO_ERR_NO_MEMORY, "Err: Out of memory", kSource);
    // Fields are scaled apart, so their bars are put on first.
    MediaCore::Picture picture =
        bars.Any() && settings_.fieldOrder ? MediaCore::PadPicture(source, bars.left, bars.top, bars.right, bars.bottom)
                                           : source;
    // Bars on an interlaced picture were already padded in above, so only a progressive picture is
    // placed inside black bars here.
    const bool barred = bars.Any() && !settings_.fieldOrder;
    if (!barred && picture->format == AV_PIX_FMT_YUV420P && picture->width == settings_.width &&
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
    // Where the picture goes: the whole frame, or inside its bars scaled as
    // the picture is, on the colour grid.
    int x = 0, y = 0, w = settings_.width, h = settings_.height;
    if (barred) {
        const double across = double(picture->width) + bars.left + bars.right;
        const double down = double(picture->height) + bars.top + bars.bottom;
        // Rounds to the nearest even pixel, as the chroma planes are half size both ways. Picture
        // 1440 wide with 240-pixel bars each side, into 720: across is 1920, x is even(90)=90, and
        // w is even(630)-90=540.
        auto even = [](double v) { return 2 * static_cast<int>(std::lround(v / 2)); };
        x = even(bars.left * settings_.width / across);
        y = even(bars.top * settings_.height / down);
        w = std::max(2, even((bars.left + picture->width) * settings_.width / across) - x);
        h = std::max(2, even((bars.top + picture->height) * settings_.height / down) - y);
        MediaCore::BlackAround(frame.get(), x, y, w, h);
    }
    // Interlaced pictures are scaled one field at a time.
    int fields = settings_.fieldOrder && picture->height != settings_.height ? 2 : 1;
    sws_ = sws_getCachedContext(sws_, picture->width, picture->height / fields,
                                static_cast<AVPixelFormat>(picture->format), w, h / fields, AV_PIX_FMT_YUV420P,
                                SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!sws_)
        KALVO_THROW(KALVO_ERR_FAILED, "Err: Cannot convert pictures for MPEG-2", kSource);
    MediaCore::MatchColours(sws_, picture.get());
    if (fields == 2) {
        MediaCore::ScaleFields(sws_, picture.get(), frame.get());
    } else {
        // Offsets into each plane for the window's top left corner; the chroma planes are halved
        // in both directions, and the even x and y keep these exact.
        uint8_t* place[4] = {frame->data[0] + y * frame->linesize[0] + x,
                             frame->data[1] + (y / 2) * frame->linesize[1] + x / 2,
                             frame->data[2] + (y / 2) * frame->linesize[2] + x / 2, nullptr};
        // The frame's own line sizes are passed, so each output row steps over the whole frame
        // while only the w by h window is written.
        sws_scale(sws_, picture->data, picture->linesize, 0, picture->height, place, frame->linesize);
    }
    return frame;
}

} // namespace Brio
