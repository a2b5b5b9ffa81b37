#include "deinterlace.h"

#include "av_util.h"
#include "base_exception.h"
#include "filter_graph.h"

extern "C" {
#include <libavutil/imgutils.h>
}


namespace MediaCore {

const char* const kDeinterlaceFilter = "yadif=mode=send_frame:parity=auto:deint=all";

namespace {
const char* const kSource = "MediaCore\\Deinterlace";
// yadif refuses pictures with fewer columns or lines.
const int kSmallest = 3;
} // namespace

void DeinterlaceInPlace(AVFrame* frame)
{
    if (frame->width < kSmallest || frame->height < kSmallest)
        return;
    FilterGraph graph(frame, AVRational{1, 25}, kDeinterlaceFilter, true, "Err: Cannot deinterlace this frame",
                      kSource);
    // yadif holds a picture back until the next one arrives; ending the input
    // at once makes it repeat the picture as its own next (and previous).
    FramePtr in(av_frame_alloc());
    if (!in || av_frame_ref(in.get(), frame) < 0)
        KALVO_THROW(KALVO_ERR_NO_MEMORY, "Err: Out of memory", kSource);
    in->pts = 0;
    if (graph.Push(in.get()) < 0 || graph.Push(nullptr) < 0)
        KALVO_THROW(KALVO_ERR_FAILED, "Err: Cannot deinterlace this frame", kSource);
    FramePtr out(graph.Pull());
    if (!out || !graph.Fits(out.get()))
        KALVO_THROW(KALVO_ERR_FAILED, "Err: Cannot deinterlace this frame", kSource);
    av_image_copy(frame->data, frame->linesize, const_cast<const uint8_t**>(out->data), out->linesize,
                  static_cast<AVPixelFormat>(frame->format), frame->width, frame->height);
}

} // namespace MediaCore
