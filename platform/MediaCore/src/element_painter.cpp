#include "element_painter.h"

#include "base_exception.h"
#include "held_files.h"
#include "kalvo_log.h"
#include "kmmediaselection.h"
#include "number_text.h"
#include "text_markup.h"
#include "thumbnail_share.h"
#include "video_effect.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <list>
#include <mutex>

namespace MediaCore {

namespace {

const char* const kTextSource = "SimpleHTMLTextImporter://";
const char* const kOverlaySource = "MediaCore\\ElementPainter";

bool IsTransitionName(const std::string& name)
{
    return name.rfind("EffectNameMk", 0) == 0;
}

double Fraction(const CKMMediaSelection& s, const char* key, double fallback)
{
    return std::clamp(ParseNumber(s.Value(key)).value_or(fallback), 0.0, 1.0);
}

// The picture of a transition's source fitted onto a transparent picture of
// the canvas size. A show's photo is decoded once for this and let go at
// once: the full photo would be large, and rescaling it for every picture
// of the show slow.
QImage FitTransitionPicture(const std::string& name, int width, int height, const NestingChain& chain)
{
    ClipOptions options;
    options.wantAudio = false;
    std::unique_ptr<ClipSource> source;
    try {
        source = OpenClipSource(name, std::nullopt, options, chain);
    } catch (const CBaseException& e) {
        KalvoBased::ThrowIfAnyHeldFileChanged(kOverlaySource);
        KALVO_LOG(KALVO_LOG_WARNING, "transition picture %s: %s", name.c_str(), e.message().c_str());
        return QImage();
    }
    if (!source->HasVideo())
        return QImage();
    QImage layer(width, height, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    DrawFitted(layer, ImageView(source->PictureAt(0)));
    return layer;
}

// Fitted transition pictures by source, size and file version, shared by
// the segments of a show (a photo ends one transition and opens the next)
// and by the renderers encoding parts of one title side by side. A few are
// kept: a show needs those around the picture it is at.
QImage FittedTransitionPicture(const std::string& name, int width, int height, const NestingChain& chain)
{
    struct Entry {
        std::string key;
        QImage layer;
    };
    static std::mutex mutex;
    static std::list<Entry> recent;
    const size_t kKept = 8;
    CKMMediaSelection selection;
    selection.Parse(name);
    std::string file = FileVersionKey(selection.Path());
    if (file.empty())
        return FitTransitionPicture(name, width, height, chain);
    std::string key = name + "|" + std::to_string(width) + "x" + std::to_string(height) + "|" + file;
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto it = recent.begin(); it != recent.end(); ++it)
            if (it->key == key) {
                recent.splice(recent.begin(), recent, it);
                return it->layer;
            }
    }
    QImage layer = FitTransitionPicture(name, width, height, chain);
    std::lock_guard<std::mutex> lock(mutex);
    recent.push_front(Entry{key, layer});
    if (recent.size() > kKept)
        recent.pop_back();
    return layer;
}

} // namespace

struct ElementPainter::Transition {
    std::string name;
    int64_t startUs = 0;
    std::string path1;
    std::string path2;
    // The canvas the pictures below were made on, and the canvas with the
    // picture before (0) and after (1) fitted onto it; null until asked.
    Picture canvas;
    Picture pictures[2];
};

struct ElementPainter::Overlay {
    SeixOverlay record;
    bool prepared = false;
    bool usable = false;
    QImage still;                         // picture or rendered text
    QSize natural;                        // the text's size, when drawn scaled down
    std::unique_ptr<ClipSource> video;    // looping, muted
    std::string shared;                   // its name in the thumbnail share; empty: not shared
    ThumbnailShare::Token hold;
    QImage mask;                          // alpha mask for a video
    QImage frame;                         // thumbnail frame picture
    QRectF area{0, 0, 1, 1};              // thumbnail area inside the rectangle
    // The last drawing for YUV pictures and what it was drawn from.
    QImage patch;
    qint64 patchKey = 0;
    QRectF patchBox;
    int patchAlpha = -1;
    QRect patchArea;
};

ElementPainter::ElementPainter(const SeixSegment& segment, const NestingChain& chain, bool menu)
    : chain_(chain), menu_(menu)
{
    std::vector<std::pair<int32_t, std::unique_ptr<Overlay>>> overlays;
    for (const SeixElement& element : segment.elements) {
        if (element.kind == SeixElement::kEffect) {
            if (IsTransitionName(element.effectName)) {
                transition_ = std::make_unique<Transition>();
                transition_->name = element.effectName;
                transition_->startUs = atoll(EffectParam(element.params, "EffectPropStartTime").c_str()) * 1000;
                transition_->path1 = EffectParam(element.params, "EffectPropVFPath1");
                transition_->path2 = EffectParam(element.params, "EffectPropVFPath2");
            } else if (auto effect = VideoEffect::Create(element.effectName, element.params)) {
                effects_.push_back(std::move(effect));
            } else {
                KALVO_LOG(KALVO_LOG_WARNING, "unknown effect %s ignored", element.effectName.c_str());
            }
        } else if (element.kind == SeixElement::kOverlay) {
            auto overlay = std::make_unique<Overlay>();
            overlay->record = element.overlay;
            overlays_.push_back(std::move(overlay));
        }
    }
    std::stable_sort(overlays_.begin(), overlays_.end(),
                     [](const auto& a, const auto& b) { return a->record.layer < b->record.layer; });
}

ElementPainter::~ElementPainter() = default;

void ElementPainter::PrepareOverlay(Overlay& o, const QSize& canvas)
{
    o.prepared = true;
    const SeixOverlay& r = o.record;
    std::string reason;
    try {
        if (r.source.rfind(kTextSource, 0) == 0) {
            o.still = RenderTextMarkup(ParseTextMarkup(r.markup.value_or("")), canvas, &o.natural);
            o.usable = !o.still.isNull();
            return;
        }
        if (IsPictureFile(r.source)) {
            o.still = ReadOverlayImage(r.source).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        } else {
            ClipOptions options;
            options.wantAudio = false;
            // A big clip playing in a thumbnail is decoded on more threads.
            options.threads = 0;
            o.video = OpenClipSource(r.source, std::nullopt, options, chain_);
            if (menu_ && o.video->HasVideo()) {
                CKMMediaSelection selection;
                selection.Parse(r.source);
                const std::string version = FileVersionKey(selection.Path());
                if (!version.empty()) {
                    o.shared = r.source + '\n' + version;
                    o.hold = ThumbnailShare::Hold();
                }
            }
            if (!r.extraPath1.empty() && IsPictureFile(r.extraPath1))
                o.mask = ReadOverlayImage(r.extraPath1);
        }
        if (!r.extraPath2.empty()) {
            // A thumbnail: the frame picture, with the thumbnail inside its area.
            o.frame = ReadOverlayImage(r.extraPath2).convertToFormat(QImage::Format_ARGB32_Premultiplied);
            CKMMediaSelection adjust;
            adjust.Parse(r.extraPath1);
            o.area = QRectF(Fraction(adjust, "fx", 0), Fraction(adjust, "fy", 0), Fraction(adjust, "fw", 1),
                            Fraction(adjust, "fh", 1));
            // The record's own picture is the window's shape (opaque where
            // the title shows), as the menu editor masks it; a frame picture
            // is transparent exactly there, so it masks only without one.
            o.mask = QImage();
            if (!adjust.Path().empty() && IsPictureFile(adjust.Path())) {
                QImage shape = ReadOverlayImage(adjust.Path());
                if (shape.hasAlphaChannel())
                    o.mask = shape.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            }
        }
        o.usable = !o.still.isNull() || o.video;
    } catch (const CBaseException& e) {
        // A source cut or rewritten while an output reads it is no overlay
        // to leave out: the menu would lack what the user put on it, so the
        // output fails, naming the file.
        KalvoBased::ThrowIfAnyHeldFileChanged(kOverlaySource);
        // Nor is a picture the output checked and holds: the menu would
        // lack it with no word but the log's.
        CKMMediaSelection selection;
        selection.Parse(r.source);
        if (FindHeldFile(selection.Path().c_str()) >= 0)
            throw;
        o.usable = false;
        reason = ": " + e.message();
    }
    if (!o.usable)
        KALVO_LOG(KALVO_LOG_WARNING, "overlay %s cannot be drawn; skipped%s", r.source.c_str(), reason.c_str());
}

bool ElementPainter::PlaceOverlay(Overlay& o, int64_t offsetUs, const QSize& canvas, Placed* placed)
{
    if (!o.prepared)
        PrepareOverlay(o, canvas);
    if (!o.usable)
        return false;
    const SeixOverlay& r = o.record;
    double x = r.x, y = r.y;
    int alpha = r.startAlpha;
    int64_t ms = offsetUs / 1000;
    if (r.startMs != 0 || r.endMs != 0) {
        double p = ms <= r.startMs ? 0.0 : ms >= r.endMs ? 1.0 : double(ms - r.startMs) / double(r.endMs - r.startMs);
        x += (r.left - r.x) * p;
        y += (r.top - r.y) * p;
        alpha = static_cast<int>(std::lround(r.startAlpha + (r.endAlpha - r.startAlpha) * p));
    }
    if (r.startAlpha == 0 && r.endAlpha == 0)
        alpha = 255;
    bool natural = r.width == 0xFFFF || r.width == 0 || r.height == 0xFFFF || r.height == 0;
    const QSize own = o.video ? QSize(o.video->Width(), o.video->Height()) : o.still.size();
    const QSize size = o.natural.isValid() ? o.natural : own;
    placed->box = QRectF(x, y, natural ? size.width() : r.width, natural ? size.height() : r.height);
    placed->content = o.still;
    if (!o.frame.isNull()) {
        // No bigger than the picture it is drawn on, whatever the record says.
        const QSizeF inner(o.area.width() * placed->box.width(), o.area.height() * placed->box.height());
        placed->thumb = inner.toSize().boundedTo(canvas).expandedTo(QSize(1, 1));
    }
    if (o.video) {
        int64_t length = std::max<int64_t>(1, o.video->DurationUs());
        // A video comes at the size it is drawn at, scaled once from the
        // decoder's picture; one drawn bigger than its own comes at its own.
        QSize shown = o.frame.isNull() ? placed->box.size().toSize().expandedTo(QSize(1, 1)) : placed->thumb;
        if (shown.width() > own.width() || shown.height() > own.height())
            shown = own;
        placed->content = VideoPicture(o, offsetUs % length, shown);
        if (o.frame.isNull() && !o.mask.isNull() && o.mask.hasAlphaChannel()) {
            QPainter masker(&placed->content);
            masker.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            masker.drawImage(placed->content.rect(), o.mask);
        }
    }
    placed->alpha = std::clamp(alpha, 0, 255);
    return true;
}

void ElementPainter::DrawPlaced(const Overlay& o, const Placed& placed, QPainter& painter)
{
    const QRectF& box = placed.box;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(placed.alpha / 255.0);
    if (!o.frame.isNull()) {
        QRectF inner(box.x() + o.area.x() * box.width(), box.y() + o.area.y() * box.height(),
                     o.area.width() * box.width(), o.area.height() * box.height());
        QImage thumb(placed.thumb, QImage::Format_ARGB32_Premultiplied);
        thumb.fill(Qt::transparent);
        {
            QPainter t(&thumb);
            t.drawImage(thumb.rect(), placed.content);
            t.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            t.drawImage(thumb.rect(), o.mask.isNull() ? o.frame : o.mask);
        }
        painter.drawImage(box, o.frame);
        painter.drawImage(inner, thumb);
        return;
    }
    painter.drawImage(box, placed.content);
}

QImage ElementPainter::VideoPicture(Overlay& o, int64_t us, const QSize& size)
{
    if (!o.shared.empty()) {
        QImage kept = ThumbnailShare::Find(o.shared, size, us);
        if (!kept.isNull())
            return kept;
    }
    QImage made = ImageView(o.video->SizedPictureAt(us, size.width(), size.height()))
                      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (!o.shared.empty())
        ThumbnailShare::Keep(o.shared, size, us, made);
    return made;
}

void ElementPainter::DrawOverlay(Overlay& o, QImage& target, int64_t offsetUs)
{
    Placed placed;
    if (!PlaceOverlay(o, offsetUs, target.size(), &placed))
        return;
    QPainter painter(&target);
    DrawPlaced(o, placed, painter);
}

void ElementPainter::BlendOverlay(Overlay& o, AVFrame* target, int64_t offsetUs)
{
    Placed placed;
    if (!PlaceOverlay(o, offsetUs, QSize(target->width, target->height), &placed))
        return;
    // Drawn once into a patch of its own size, kept while nothing moves, and
    // blended into the YUV picture where it lies: no other pixel is touched.
    QRect area = placed.box.toAlignedRect().intersected(QRect(0, 0, target->width, target->height));
    if (area.isEmpty())
        return;
    if (o.patch.isNull() || o.patchKey != placed.content.cacheKey() || o.patchBox != placed.box ||
        o.patchAlpha != placed.alpha || o.patchArea != area) {
        o.patch = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
        o.patch.fill(Qt::transparent);
        QPainter painter(&o.patch);
        painter.translate(-area.topLeft());
        DrawPlaced(o, placed, painter);
        painter.end();
        o.patchKey = placed.content.cacheKey();
        o.patchBox = placed.box;
        o.patchAlpha = placed.alpha;
        o.patchArea = area;
    }
    BlendPatch(target, o.patch, area.x(), area.y());
}

void DrawFitted(QImage& target, const QImage& picture)
{
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0)
        return;
    double scale = std::min(double(target.width()) / picture.width(), double(target.height()) / picture.height());
    QSizeF size(picture.width() * scale, picture.height() * scale);
    QRectF box((target.width() - size.width()) / 2, (target.height() - size.height()) / 2, size.width(), size.height());
    QPainter painter(&target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(box, picture);
}

Picture MixTransition(const std::string& name, const Picture& from, const Picture& to, double p)
{
    p = std::clamp(p, 0.0, 1.0);
    Picture out = CopyPicture(from);
    QImage target = ImageView(out);
    QImage a = ImageView(from);
    QImage b = ImageView(to);
    int w = target.width(), h = target.height();
    QPainter painter(&target);
    if (name == "EffectNameMkLeftRightMove") {
        int shift = static_cast<int>(std::lround(p * w));
        painter.drawImage(-shift, 0, a);
        painter.drawImage(w - shift, 0, b);
    } else if (name == "EffectNameMkRoll") {
        painter.drawImage(0, static_cast<int>(std::lround((p - 1.0) * h)), b);
    } else if (name == "EffectNameMkClock") {
        QPainterPath pie;
        QPointF centre(w / 2.0, h / 2.0);
        double radius = std::hypot(w, h);
        pie.moveTo(centre);
        // Qt angles run counter-clockwise from 3 o'clock; start at 12 and go clockwise.
        pie.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), 90.0, -360.0 * p);
        pie.closeSubpath();
        painter.setClipPath(pie);
        painter.drawImage(0, 0, b);
    } else if (name == "EffectNameMkTurn") {
        painter.fillRect(target.rect(), Qt::black);
        const QImage& shown = p < 0.5 ? a : b;
        double width = p < 0.5 ? (1.0 - 2.0 * p) * w : (2.0 * p - 1.0) * w;
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF((w - width) / 2.0, 0, width, h), shown);
    } else if (name == "EffectNameMkCloseDoor") {
        double closed = p < 0.5 ? 2.0 * p : 2.0 - 2.0 * p;
        if (p >= 0.5)
            painter.drawImage(0, 0, b);
        double door = closed * w / 2.0;
        painter.fillRect(QRectF(0, 0, door, h), Qt::black);
        painter.fillRect(QRectF(w - door, 0, door, h), Qt::black);
    } else if (name == "EffectNameMkShutter") {
        const int blinds = 10;
        double band = double(h) / blinds;
        for (int i = 0; i < blinds; ++i) {
            QRectF strip(0, i * band, w, band * p);
            painter.drawImage(strip, b, strip);
        }
    } else {
        // EffectNameMkFade, and the fallback for every other name.
        painter.setOpacity(p);
        painter.drawImage(0, 0, b);
    }
    return out;
}

Picture ElementPainter::TransitionPicture(Transition& t, int which, const Picture& canvas)
{
    if (t.canvas != canvas) {
        t.canvas = canvas;
        t.pictures[0].reset();
        t.pictures[1].reset();
    }
    Picture& picture = t.pictures[which];
    if (!picture) {
        const std::string& path = which == 0 ? t.path1 : t.path2;
        QImage layer = path.empty() ? QImage() : FittedTransitionPicture(path, canvas->width, canvas->height, chain_);
        picture = CopyPicture(canvas);
        if (!layer.isNull()) {
            QImage target = ImageView(picture);
            QPainter painter(&target);
            painter.drawImage(0, 0, layer);
        } else if (which == 1) {
            picture.reset();   // no picture to move to
            return nullptr;
        }
    }
    return picture;
}

void ElementPainter::Release()
{
    if (transition_) {
        transition_->canvas.reset();
        transition_->pictures[0].reset();
        transition_->pictures[1].reset();
    }
}

void ElementPainter::PaintedSize(int* width, int* height) const
{
    for (const auto& effect : effects_)
        if (effect->SwapsSides())
            std::swap(*width, *height);
}

Picture ElementPainter::Paint(const Picture& canvas, int64_t offsetUs, int64_t lengthUs, int64_t frameUs,
                              bool blendYuv)
{
    Picture picture = canvas;
    for (auto& effect : effects_)
        picture = effect->Apply(picture);
    if (transition_) {
        Transition& t = *transition_;
        // Transitions mix pictures with Qt's painter: BGRA.
        picture = bgra_.ToBgra(picture);
        Picture first = TransitionPicture(t, 0, picture);
        if (offsetUs >= t.startUs && !t.path2.empty() && lengthUs > t.startUs) {
            if (Picture second = TransitionPicture(t, 1, picture)) {
                // Measured to the segment's last picture, one picture before its
                // end, so that picture shows the target whole and the next
                // segment does not jump.
                int64_t span = lengthUs - std::max<int64_t>(0, frameUs) - t.startUs;
                double progress = span > 0 ? std::min(1.0, double(offsetUs - t.startUs) / double(span)) : 1.0;
                first = MixTransition(t.name, first, second, progress);
            }
        }
        picture = first;
    }
    if (overlays_.empty())
        return picture;
    if (!blendYuv || !IsPlanarYuv(picture.get()))
        picture = bgra_.ToBgra(picture);
    // Draw only on a picture of our own, never on one a reader or the
    // transition still holds.
    if (picture.use_count() > 1 || !av_frame_is_writable(picture.get()))
        picture = CopyPicture(picture);
    DrawOverlays(picture, offsetUs);
    return picture;
}

void ElementPainter::DrawOverlays(QImage& target, int64_t offsetUs)
{
    for (auto& overlay : overlays_)
        DrawOverlay(*overlay, target, offsetUs);
}

void ElementPainter::DrawOverlays(const Picture& picture, int64_t offsetUs)
{
    if (picture->format == AV_PIX_FMT_BGRA) {
        QImage target = ImageView(picture);
        DrawOverlays(target, offsetUs);
        return;
    }
    if (!IsPlanarYuv(picture.get()))
        KALVO_THROW(KALVO_ERR_FAILED, "Err: Overlays are drawn on BGRA or planar YUV pictures", "MediaCore\\Painter");
    for (auto& overlay : overlays_)
        BlendOverlay(*overlay, picture.get(), offsetUs);
}

} // namespace MediaCore
