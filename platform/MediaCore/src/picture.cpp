#include "picture.h"

#include "base_exception.h"

#include <QImage>
#include <QPainter>

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>

namespace MediaCore {

namespace {
const char* const kSource = "MediaCore\\Picture";

void FreeFrame(AVFrame* frame)
{
    av_frame_free(&frame);
}
} // namespace

Picture WrapFrame(AVFrame* frame)
{
    return Picture(frame, FreeFrame);
}

Picture NewPicture(int width, int height)
{
    AVFrame* frame = av_frame_alloc();
    if (!frame)
        KALVO_THROW(KALVO_ERR_NO_MEMORY, "Err: Out of memory", kSource);
    Picture picture = WrapFrame(frame);
    frame->format = AV_PIX_FMT_BGRA;
    frame->width = std::max(1, width);
    frame->height = std::max(1, height);
    if (av_frame_get_buffer(frame, 0) < 0)
        KALVO_THROW(KALVO_ERR_NO_MEMORY, "Err: Out of memory for a picture", kSource);
    for (int y = 0; y < frame->height; ++y) {
        uint32_t* line = reinterpret_cast<uint32_t*>(frame->data[0] + y * frame->linesize[0]);
        std::fill(line, line + frame->width, 0xFF000000u);
    }
    return picture;
}

Picture CopyPicture(const Picture& picture)
{
    Picture copy = NewPicture(picture->width, picture->height);
    av_image_copy_plane(copy->data[0], copy->linesize[0], picture->data[0], picture->linesize[0],
                        picture->width * 4, picture->height);
    copy->pts = picture->pts;
    return copy;
}

Picture CropPicture(const Picture& picture, int left, int top, int right, int bottom)
{
    int w = picture->width, h = picture->height;
    left = std::clamp(left, 0, w - 1);
    top = std::clamp(top, 0, h - 1);
    int newW = std::max(1, w - left - std::max(0, right));
    int newH = std::max(1, h - top - std::max(0, bottom));
    if (left == 0 && top == 0 && newW == w && newH == h)
        return picture;
    Picture out = NewPicture(newW, newH);
    av_image_copy_plane(out->data[0], out->linesize[0],
                        picture->data[0] + top * picture->linesize[0] + left * 4, picture->linesize[0],
                        newW * 4, newH);
    return out;
}

Picture PadPicture(const Picture& picture, int left, int top, int right, int bottom)
{
    if (left == 0 && top == 0 && right == 0 && bottom == 0)
        return picture;
    // Negative margins cut into the picture first.
    Picture source = CropPicture(picture, std::max(0, -left), std::max(0, -top), std::max(0, -right),
                                 std::max(0, -bottom));
    left = std::max(0, left);
    top = std::max(0, top);
    right = std::max(0, right);
    bottom = std::max(0, bottom);
    Picture out = NewPicture(source->width + left + right, source->height + top + bottom);
    av_image_copy_plane(out->data[0] + top * out->linesize[0] + left * 4, out->linesize[0], source->data[0],
                        source->linesize[0], source->width * 4, source->height);
    return out;
}

Scaler::~Scaler()
{
    sws_freeContext(context_);
}

Picture Scaler::Scale(const Picture& picture, int width, int height)
{
    if (picture->format == AV_PIX_FMT_BGRA && picture->width == width && picture->height == height)
        return picture;
    Picture out = NewPicture(width, height);
    context_ = sws_getCachedContext(context_, picture->width, picture->height,
                                    static_cast<AVPixelFormat>(picture->format), width, height,
                                    AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!context_)
        KALVO_THROW(KALVO_ERR_FAILED, "Err: Cannot scale a picture", kSource);
    sws_scale(context_, picture->data, picture->linesize, 0, picture->height, out->data, out->linesize);
    return out;
}

QImage ImageView(const Picture& picture)
{
    return QImage(picture->data[0], picture->width, picture->height, picture->linesize[0],
                  QImage::Format_RGB32);
}

Picture PictureFromImage(const QImage& image)
{
    // Transparent parts of a picture show black, as on the disc.
    Picture out = NewPicture(image.width(), image.height());
    QImage view = ImageView(out);
    QPainter painter(&view);
    painter.drawImage(0, 0, image);
    return out;
}

} // namespace MediaCore
