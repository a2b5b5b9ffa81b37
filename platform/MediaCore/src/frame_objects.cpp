/*
 * Adapts the library's pictures to Lumo's frame interfaces and back. CAVFrame holds a Picture
 * behind IAVFrame with an atomic reference count, deleting itself when the last reference is
 * released. PictureOf turns any IAVFrame into a Picture in one of three ways: a new reference to a
 * reference-counted picture, a view of a caller's unowned pixels, or a BGRA wrapper around another
 * module's plane 0.
 */
#include "frame_objects.h"

#include "base_exception.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace MediaCore {

int32_t CAVFrame::GetPixelFormat()
{
    // BGRA, and only BGRA, is reported as kLumoArgb32; any other format, or no picture, as
    // kLumoNativeFormat.
    return picture_ && picture_->format == AV_PIX_FMT_BGRA ? kLumoArgb32 : kLumoNativeFormat;
}

void CAVFrame::GetSize(uint32_t* width, uint32_t* height)
{
    if (width)
        *width = picture_ ? static_cast<uint32_t>(picture_->width) : 0;
    if (height)
        *height = picture_ ? static_cast<uint32_t>(picture_->height) : 0;
}

void CAVFrame::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    if (refs_.fetch_sub(1) == 1)
        delete this;
}

uint8_t* CAVFrame::GetPlane(int32_t plane, int32_t* rowBytes, int32_t* stride, int32_t* rows)
{
    if (!picture_ || plane < 0 || plane >= AV_NUM_DATA_POINTERS || !picture_->data[plane])
        return nullptr;
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture_->format));
    int height = picture_->height;
    // Chroma planes of non-RGB formats are shorter, rounded up: 1080 rows with log2_chroma_h 1
    // give 540, 1081 give 541. Plane 3 (alpha) keeps the full height.
    if (desc && plane > 0 && !(desc->flags & AV_PIX_FMT_FLAG_RGB) && plane < 3)
        height = AV_CEIL_RSHIFT(picture_->height, desc->log2_chroma_h);
    // rowBytes counts only the visible pixels' bytes; stride is the padded line size.
    if (rowBytes)
        *rowBytes = av_image_get_linesize(static_cast<AVPixelFormat>(picture_->format), picture_->width, plane);
    if (stride)
        *stride = picture_->linesize[plane];
    if (rows)
        *rows = height;
    return picture_->data[plane];
}

Picture PictureOf(IAVFrame* frame)
{
    if (!frame)
        KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", "MediaCore\\Frame");
    const AVFrame* own = frame->GetAVFrame();
    // No buf[0] means the pixels are not reference-counted. The view built below owns nothing, so
    // those pixels must outlive it.
    if (own && !own->buf[0]) {
        // A filler's frame before its plane was given has no pixels to read.
        if (!own->data[0])
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Err: The frame has no pixels", "MediaCore\\Frame");
        // Caller memory (a filler's frame): a view of the same pixels.
        AVFrame* view = av_frame_alloc();
        if (!view)
            KALVO_THROW(KALVO_ERR_NO_MEMORY, "Err: Out of memory", "MediaCore\\Frame");
        view->format = own->format;
        view->width = own->width;
        view->height = own->height;
        for (int i = 0; i < AV_NUM_DATA_POINTERS; ++i) {
            view->data[i] = own->data[i];
            view->linesize[i] = own->linesize[i];
        }
        return WrapFrame(view);
    }
    if (own) {
        // av_frame_ref shares the same buffers, adding a reference without copying pixels.
        AVFrame* copy = av_frame_alloc();
        if (!copy || av_frame_ref(copy, own) < 0) {
            av_frame_free(&copy);
            KALVO_THROW(KALVO_ERR_NO_MEMORY, "Err: Out of memory", "MediaCore\\Frame");
        }
        return WrapFrame(copy);
    }
    // A frame of another module: wrap its plane 0 (format 30 only).
    uint32_t width = 0, height = 0;
    frame->GetSize(&width, &height);
    int32_t stride = 0;
    uint8_t* data = frame->GetPlane(0, nullptr, &stride, nullptr);
    if (!data || frame->GetPixelFormat() != kLumoArgb32)
        KALVO_THROW(KALVO_ERR_FAILED, "Err: Unsupported frame", "MediaCore\\Frame");
    AVFrame* wrapped = av_frame_alloc();
    // The wrapper points at the foreign plane with its stride and holds no reference, so that
    // frame must stay alive while the picture is in use.
    wrapped->format = AV_PIX_FMT_BGRA;
    wrapped->width = static_cast<int>(width);
    wrapped->height = static_cast<int>(height);
    wrapped->data[0] = data;
    wrapped->linesize[0] = stride;
    return WrapFrame(wrapped);
}

} // namespace MediaCore
