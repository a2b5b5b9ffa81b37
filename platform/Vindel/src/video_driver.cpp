#include "video_driver.h"

#include "base_exception.h"
#include "frame_objects.h"
#include "surface.h"

#include <QPainter>
#include <QPen>

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstring>

namespace Vindel {

namespace {

const char* const kSource = "Vindel\\VideoDriver";

QRectF RectOf(const float r[4])
{
    return QRectF(QPointF(r[0], r[1]), QPointF(r[2], r[3]));
}

QColor ColorOf(uint32_t argb)
{
    return QColor(int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF), int(argb >> 24));
}

// A format-30 frame seen as a QImage without copying; other formats are
// converted once.
QImage ImageOf(IAVFrame* frame, MediaCore::Picture* keep, MediaCore::Scaler& scaler)
{
    MediaCore::Picture picture = MediaCore::PictureOf(frame);
    if (picture->format != AV_PIX_FMT_BGRA)
        picture = scaler.ToBgra(picture);
    *keep = picture;
    // A picture is opaque whatever its alpha bytes hold (effects may leave
    // them at 0), as the timeline draws it.
    return QImage(picture->data[0], picture->width, picture->height, picture->linesize[0], QImage::Format_RGB32);
}

class CVideoDriver final : public IVideoDriver {
public:
    explicit CVideoDriver(std::shared_ptr<Surface> surface) : surface_(std::move(surface)) {}

    void Release() override { delete this; }
    void SetRect(const float viewport[4]) override
    {
        if (viewport)
            viewport_ = RectOf(viewport);
    }
    void BeginFrame() override
    {
        std::lock_guard<std::mutex> lock(surface_->DrawLock());
        surface_->Begin(viewport_);
    }
    void DrawFrame(IAVFrame* frame, const float* src, const float* dst) override
    {
        try {
            if (!frame || !dst)
                KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
            MediaCore::Picture keep;
            QImage image;
            QRectF to = RectOf(dst);
            QRectF from;
            if (Direct(frame, src, to, &keep, &image, &from))
                return;
            if (image.isNull()) {
                image = ImageOf(frame, &keep, scaler_);
                from = src ? RectOf(src) : QRectF(image.rect());
            }
            std::lock_guard<std::mutex> lock(surface_->DrawLock());
            if (surface_->Back().isNull())
                surface_->Begin(viewport_);
            // One scaling step from the source rectangle into the destination.
            surface_->Painter().drawImage(to, image, from);
        }
        KALVO_CATCH_ALL(kSource)
    }
    void FillRect(const float rect[4], uint32_t argb) override
    {
        if (!rect)
            return;
        std::lock_guard<std::mutex> lock(surface_->DrawLock());
        if (surface_->Back().isNull())
            return;
        surface_->Painter().fillRect(RectOf(rect), ColorOf(argb));
    }
    void DrawLine(float x1, float y1, float x2, float y2, uint32_t argb, uint16_t pattern, int32_t width) override
    {
        std::lock_guard<std::mutex> lock(surface_->DrawLock());
        if (surface_->Back().isNull())
            return;
        QPainter& painter = surface_->Painter();
        QPen pen(ColorOf(argb));
        pen.setWidth(std::max(1, width));
        pen.setCapStyle(Qt::FlatCap);
        if (pattern != 0xFFFF) {
            // Runs of equal bits of the 16-pixel pattern become dashes and gaps.
            QVector<qreal> dashes;
            int bit = 0;
            while (bit < 16) {
                bool on = (pattern >> bit) & 1;
                int run = 0;
                while (bit < 16 && bool((pattern >> bit) & 1) == on)
                    ++run, ++bit;
                if (dashes.isEmpty() && !on)
                    dashes << 0;
                dashes << run;
            }
            if (dashes.size() % 2)
                dashes << 0;
            pen.setDashPattern(dashes);
        }
        painter.setPen(pen);
        painter.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    }
    void EndFrame() override
    {
        std::lock_guard<std::mutex> lock(surface_->DrawLock());
        surface_->Present();
    }

private:
    ~CVideoDriver() { sws_freeContext(cut_); }

    // A YUV picture whose source rectangle lies on whole pixels is cut and
    // scaled straight into the destination's size, converting its colours
    // in the same step, so nothing is scaled twice: true when it is drawn
    // already; else `image` may hold the scaled picture. A cut off the chroma
    // grid tells the scaler where the colour samples now sit instead of
    // converting the whole picture first.
    bool Direct(IAVFrame* frame, const float* src, const QRectF& to, MediaCore::Picture* keep, QImage* image,
                QRectF* from)
    {
        MediaCore::Picture picture = MediaCore::PictureOf(frame);
        if (picture->format == AV_PIX_FMT_BGRA || !MediaCore::IsPlanarYuv(picture.get()))
            return false;
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture->format));
        if (d->log2_chroma_w > 1 || d->log2_chroma_h > 1)
            return false;
        QRectF cut = src ? RectOf(src) : QRectF(0, 0, picture->width, picture->height);
        QRect whole = cut.toRect();
        QRect target = to.toRect();
        if (QRectF(whole) != cut || whole.isEmpty() || QRectF(target) != to || target.isEmpty() ||
            !QRect(0, 0, picture->width, picture->height).contains(whole))
            return false;
        // Chroma sample positions in 1/256 of a luma pixel: the scaler's own
        // default for subsampled planes (centred), one luma pixel earlier
        // when the cut starts between two samples.
        const int hPos = d->log2_chroma_w ? 128 - 256 * (whole.left() & 1) : -513;
        const int vPos = d->log2_chroma_h ? 128 - 256 * (whole.top() & 1) : -513;
        SwsContext* context = CutContext(picture.get(), whole.size(), target.size(), hPos, vPos);
        if (!context)
            return false;
        MediaCore::MatchColours(context, picture.get());
        const uint8_t* in[4] = {};
        int inStride[4] = {};
        for (int p = 0; p < 3; ++p) {
            const int sx = p ? d->log2_chroma_w : 0, sy = p ? d->log2_chroma_h : 0;
            in[p] = picture->data[p] + (whole.top() >> sy) * picture->linesize[p] + (whole.left() >> sx);
            inStride[p] = picture->linesize[p];
        }
        // The scaler may write a little past each line's end: it draws into
        // a padded picture of its own, kept between pictures, and the lines
        // are then copied into the back buffer.
        if (!cutOut_ || cutOut_.use_count() != 1 || cutOut_->width != target.width() ||
            cutOut_->height != target.height())
            cutOut_ = MediaCore::NewPicture(target.width(), target.height());
        sws_scale(context, in, inStride, 0, whole.height(), cutOut_->data, cutOut_->linesize);
        {
            std::lock_guard<std::mutex> lock(surface_->DrawLock());
            if (surface_->Back().isNull())
                surface_->Begin(viewport_);
            QImage& back = surface_->Back();
            if (back.format() == QImage::Format_ARGB32_Premultiplied && back.rect().contains(target)) {
                for (int y = 0; y < target.height(); ++y)
                    memcpy(back.scanLine(target.top() + y) + target.left() * 4,
                           cutOut_->data[0] + y * cutOut_->linesize[0], size_t(target.width()) * 4);
                return true;
            }
        }
        *keep = cutOut_;
        *image = QImage(cutOut_->data[0], target.width(), target.height(), cutOut_->linesize[0], QImage::Format_RGB32);
        *from = QRectF(image->rect());
        return false;
    }

    // The context for one cut size, scale and chroma placement, kept while
    // they stay the same.
    SwsContext* CutContext(const AVFrame* picture, QSize in, QSize out, int hPos, int vPos)
    {
        const int key[7] = {picture->format, in.width(), in.height(), out.width(), out.height(), hPos, vPos};
        if (cut_ && std::equal(key, key + 7, cutKey_))
            return cut_;
        sws_freeContext(cut_);
        cut_ = sws_alloc_context();
        if (!cut_)
            return nullptr;
        av_opt_set_int(cut_, "srcw", in.width(), 0);
        av_opt_set_int(cut_, "srch", in.height(), 0);
        av_opt_set_int(cut_, "src_format", picture->format, 0);
        av_opt_set_int(cut_, "dstw", out.width(), 0);
        av_opt_set_int(cut_, "dsth", out.height(), 0);
        av_opt_set_int(cut_, "dst_format", AV_PIX_FMT_BGRA, 0);
        // A preview smaller than its picture takes the mean of the pixels each
        // of its pixels covers: no aliasing when shrinking, and far cheaper
        // than bicubic taps over a 1080p picture.
        const bool shrink = out.width() < in.width() && out.height() < in.height();
        av_opt_set_int(cut_, "sws_flags", shrink ? SWS_AREA : SWS_BICUBIC, 0);
        av_opt_set_int(cut_, "src_h_chr_pos", hPos, 0);
        av_opt_set_int(cut_, "src_v_chr_pos", vPos, 0);
        if (sws_init_context(cut_, nullptr, nullptr) < 0) {
            sws_freeContext(cut_);
            cut_ = nullptr;
            return nullptr;
        }
        std::copy(key, key + 7, cutKey_);
        return cut_;
    }

    std::shared_ptr<Surface> surface_;
    QRectF viewport_;
    MediaCore::Scaler scaler_;
    SwsContext* cut_ = nullptr;
    int cutKey_[7] = {};
    MediaCore::Picture cutOut_;
};

} // namespace

IVideoDriver* NewVideoDriver(const VindelDriverDesc* desc)
{
    try {
        if (!desc)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        if (desc->pixelFormat != 30)
            KALVO_THROW(KALVO_ERR_INVALID_ARG, "Err: The video driver draws pixel format 30 only", kSource);
        return new CVideoDriver(SurfaceFor(desc->window));
    }
    KALVO_CATCH_ALL(kSource)
    return nullptr;
}

} // namespace Vindel
