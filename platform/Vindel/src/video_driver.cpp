#include "video_driver.h"

#include "base_exception.h"
#include "frame_objects.h"
#include "surface.h"

#include <QPainter>
#include <QPen>

#include <cmath>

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
            if (!Direct(frame, src, to, &keep, &image, &from)) {
                image = ImageOf(frame, &keep, scaler_);
                from = src ? RectOf(src) : QRectF(image.rect());
            }
            std::lock_guard<std::mutex> lock(surface_->DrawLock());
            if (surface_->Back().isNull())
                surface_->Begin(viewport_);
            QPainter painter(&surface_->Back());
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            // One scaling step from the source rectangle into the destination.
            painter.drawImage(to, image, from);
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
        QPainter painter(&surface_->Back());
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.fillRect(RectOf(rect), ColorOf(argb));
    }
    void DrawLine(float x1, float y1, float x2, float y2, uint32_t argb, uint16_t pattern, int32_t width) override
    {
        std::lock_guard<std::mutex> lock(surface_->DrawLock());
        if (surface_->Back().isNull())
            return;
        QPainter painter(&surface_->Back());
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
    ~CVideoDriver() = default;

    // A YUV picture whose source rectangle lies on whole pixels is cut and
    // scaled straight into the destination's size, converting its colours
    // in the same step, so nothing is scaled twice.
    bool Direct(IAVFrame* frame, const float* src, const QRectF& to, MediaCore::Picture* keep, QImage* image,
                QRectF* from)
    {
        MediaCore::Picture picture = MediaCore::PictureOf(frame);
        if (picture->format == AV_PIX_FMT_BGRA || !MediaCore::IsPlanarYuv(picture.get()))
            return false;
        QRectF cut = src ? RectOf(src) : QRectF(0, 0, picture->width, picture->height);
        QRect whole = cut.toRect();
        QSize size = to.size().toSize();
        if (QRectF(whole) != cut || whole.isEmpty() || size.isEmpty() ||
            !QRect(0, 0, picture->width, picture->height).contains(whole))
            return false;
        MediaCore::Picture part =
            MediaCore::CropPicture(picture, whole.left(), whole.top(), picture->width - 1 - whole.right(),
                                   picture->height - 1 - whole.bottom());
        *keep = direct_.Scale(part, size.width(), size.height());
        *image = QImage((*keep)->data[0], size.width(), size.height(), (*keep)->linesize[0], QImage::Format_RGB32);
        *from = QRectF(image->rect());
        return true;
    }

    std::shared_ptr<Surface> surface_;
    QRectF viewport_;
    MediaCore::Scaler scaler_;
    MediaCore::Scaler direct_;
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
