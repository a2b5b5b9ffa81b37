#include "picture.h"

#include "base_exception.h"

#include <QImage>
#include <QPainter>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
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

namespace {

int SourceMatrix(const AVFrame* picture)
{
    switch (picture->colorspace) {
    case AVCOL_SPC_BT709:
        return SWS_CS_ITU709;
    case AVCOL_SPC_FCC:
        return SWS_CS_FCC;
    case AVCOL_SPC_SMPTE240M:
        return SWS_CS_SMPTE240M;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return SWS_CS_BT2020;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
        return SWS_CS_ITU601;
    default:
        // Unnamed: HD pictures are BT.709, SD ones BT.601, as players assume.
        return picture->height > 576 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    }
}

bool FullRange(const AVFrame* picture)
{
    AVPixelFormat f = static_cast<AVPixelFormat>(picture->format);
    return picture->color_range == AVCOL_RANGE_JPEG || f == AV_PIX_FMT_YUVJ420P || f == AV_PIX_FMT_YUVJ422P ||
           f == AV_PIX_FMT_YUVJ444P || f == AV_PIX_FMT_YUVJ440P || f == AV_PIX_FMT_YUVJ411P;
}

bool IsRgb(const AVFrame* picture)
{
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture->format));
    return d && (d->flags & AV_PIX_FMT_FLAG_RGB);
}

} // namespace

bool HasDvdColours(const AVFrame* picture)
{
    return !IsRgb(picture) && SourceMatrix(picture) == SWS_CS_ITU601 && !FullRange(picture);
}

void MatchColours(SwsContext* context, const AVFrame* source)
{
    bool rgb = IsRgb(source);
    int matrix = rgb ? SWS_CS_ITU601 : SourceMatrix(source);
    int full = rgb || FullRange(source) ? 1 : 0;
    // Unchanged details cost the scaler nothing. The output range flag only counts for YUV output: limited, as DVD-Video.
    sws_setColorspaceDetails(context, sws_getCoefficients(matrix), full, sws_getCoefficients(SWS_CS_ITU601), 0, 0,
                             1 << 16, 1 << 16);
}

Scaler::~Scaler()
{
    sws_freeContext(context_);
}

void ScaleFields(SwsContext* context, const AVFrame* picture, AVFrame* out)
{
    for (int field = 0; field < 2; ++field) {
        const uint8_t* in[4] = {};
        int inStride[4] = {};
        uint8_t* to[4] = {};
        int toStride[4] = {};
        for (int p = 0; p < 4 && picture->data[p]; ++p) {
            in[p] = picture->data[p] + (field ? picture->linesize[p] : 0);
            inStride[p] = picture->linesize[p] * 2;
        }
        for (int p = 0; p < 4 && out->data[p]; ++p) {
            to[p] = out->data[p] + (field ? out->linesize[p] : 0);
            toStride[p] = out->linesize[p] * 2;
        }
        sws_scale(context, in, inStride, 0, picture->height / 2, to, toStride);
    }
}

Picture Scaler::Scale(const Picture& picture, int width, int height, bool fields)
{
    if (picture->format == AV_PIX_FMT_BGRA && picture->width == width && picture->height == height)
        return picture;
    Picture out = NewPicture(width, height);
    int parts = fields && picture->height != height ? 2 : 1;
    context_ = sws_getCachedContext(context_, picture->width, picture->height / parts,
                                    static_cast<AVPixelFormat>(picture->format), width, height / parts,
                                    AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!context_)
        KALVO_THROW(KALVO_ERR_FAILED, "Err: Cannot scale a picture", kSource);
    MatchColours(context_, picture.get());
    if (parts == 2) {
        ScaleFields(context_, picture.get(), out.get());
        return out;
    }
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
