/*
 * Implements a horizontal scroll bar that is both a play-position slider and a trim-range editor.
 * The trim start and end are kept as fractions of the range in startFraction_ and endFraction_.
 * PlaceHandles turns them into handle rectangles through PointOfFraction, and painting, handle
 * presses and the handle-rect getters call it first, so the rectangles follow the current
 * geometry. A press on a handle marks it held; moves and the release go through DragHandle, which
 * writes back through SetTrimStart or SetTrimEnd. Style-sheet setters load pictures and offsets
 * for paintEvent, which falls back to colours and default sizes when a picture is null.
 */
#include "VKMVideoTrimBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

#include <cmath>

namespace {
// A press this close to the current value (in slider units) moves nothing,
// so that a click meant for the thumb does not nudge the picture.
constexpr int kPressSlack = 100;
// Handle size while the skin gives no picture.
constexpr QSize kDefaultHandle(9, 20);

// Strips a url(...) wrapper, then one pair of quotes: url("a.png") becomes "a.png", then a.png. An
// empty result gives a null pixmap, which sends each drawing step to its fallback.
QPixmap LoadPicture(const QString& path)
{
    QString file = path;
    // Style sheets write resource paths as url(...) at times.
    if (file.startsWith("url(") && file.endsWith(')'))
        file = file.mid(4, file.size() - 5).trimmed();
    // Only the first character is checked for a quote; the first and last characters are then both
    // dropped.
    if (file.size() > 1 && (file.startsWith('"') || file.startsWith('\'')))
        file = file.mid(1, file.size() - 2);
    return file.isEmpty() ? QPixmap() : QPixmap(file);
}
} // namespace

VKMVideoTrimBar::VKMVideoTrimBar(QWidget* parent)
    : QScrollBar(Qt::Horizontal, parent), lineColor_(Qt::blue), barColor_(Qt::black)
{
    setObjectName("VKMVideoTrimBar");
    // With tracking off, the value follows the position only when a thumb drag is released.
    setTracking(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    // Fractions map to values with four places: 0.25 is value 2500.
    setRange(0, 10000);
    setFixedHeight(32);
}

void VKMVideoTrimBar::SetPosition(int value)
{
    setSliderPosition(value);
    if (value == 0)
        update();
}

void VKMVideoTrimBar::SetTrimEnabled(bool on)
{
    trimMode_ = on;
    // Dropping the held flags stops a later move or release from dragging a handle.
    if (!on)
        startHeld_ = endHeld_ = false;
    update();
}

void VKMVideoTrimBar::SetHandlesVisible(bool start, bool end)
{
    followStart_ = start;
    followEnd_ = end;
}

void VKMVideoTrimBar::SetTrimStart(double fraction)
{
    if (!std::isfinite(fraction))
        fraction = 0.0;
    // Start is kept in [0, end]: with end 0.6, a start of 0.8 becomes 0.6. A NaN or infinite start
    // becomes 0.
    startFraction_ = qBound(0.0, fraction, endFraction_);
    PlaceHandles();
    update();
}

void VKMVideoTrimBar::SetTrimEnd(double fraction)
{
    if (!std::isfinite(fraction))
        fraction = 1.0;
    // End is kept in [start, 1]; a non-finite end becomes 1.
    endFraction_ = qBound(startFraction_, fraction, 1.0);
    PlaceHandles();
    update();
}

double VKMVideoTrimBar::GetTrimStartRatio() const
{
    // The getters clamp again, so reads always satisfy 0 ≤ start ≤ end ≤ 1.
    return qMax(0.0, qMin(startFraction_, endFraction_));
}

double VKMVideoTrimBar::GetTrimEndRatio() const
{
    return qMax(GetTrimStartRatio(), qMin(endFraction_, 1.0));
}

double VKMVideoTrimBar::GetPixelRatio() const
{
    const QRect groove = GrooveRect();
    if (groove.width() <= 0)
        return 0.0;
    // A 20-pixel thumb in a 400-pixel groove gives 0.05.
    return double(ThumbRect().width()) / double(groove.width());
}

QStyleOptionSlider VKMVideoTrimBar::StyleOption() const
{
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    return opt;
}

QRect VKMVideoTrimBar::GrooveRect() const
{
    const QStyleOptionSlider opt = StyleOption();
    return style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarGroove, this);
}

QRect VKMVideoTrimBar::ThumbRect() const
{
    const QStyleOptionSlider opt = StyleOption();
    return style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this);
}

QSize VKMVideoTrimBar::HandleSize() const
{
    return startPix_.isNull() ? kDefaultHandle : startPix_.size() / startPix_.devicePixelRatio();
}

int VKMVideoTrimBar::PointOfFraction(double fraction) const
{
    const QRect groove = GrooveRect();
    const int thumb = ThumbRect().width();
    // Fraction 0 lies at the thumb's centre when the thumb is at the groove's left end, and
    // fraction 1 at its centre at the right end. With groove left 10, width 400 and thumb 20,
    // fraction 0.5 gives 10 + 10 + 0.5 × 380 = 210, rounded half up.
    const double x = groove.left() + thumb / 2.0 + fraction * double(groove.width() - thumb);
    return int(std::floor(x + 0.5));
}

int VKMVideoTrimBar::ValueAtPoint(int x) const
{
    const QRect groove = GrooveRect();
    const int thumb = ThumbRect().width();
    const int span = groove.width() - thumb;
    if (span <= 0)
        return minimum();
    // This is the inverse of PointOfFraction: x 210 gives f = 190 / 380 = 0.5, so value 5000. A
    // point outside the span yields a value outside the range, and mousePressEvent relies on that.
    const double f = (x - (groove.left() + thumb / 2.0)) / double(span);
    return int(std::floor(minimum() + f * double(maximum() - minimum()) + 0.5));
}

void VKMVideoTrimBar::PlaceHandles()
{
    // The start handle stands left of its point, the end handle right of
    // its own, so the two never overlap and the strip between them is the
    // trim range.
    const QSize size = HandleSize();
    const int startX = PointOfFraction(GetTrimStartRatio());
    // After rounding, this keeps the end handle from standing left of the start handle.
    const int endX = qMax(startX, PointOfFraction(GetTrimEndRatio()));
    // The rect's right edge is startX − 1, so the handle ends just before its point, while
    // endRect_ begins at endX.
    startRect_ = QRect(startX - size.width(), trimPos_, size.width(), size.height());
    endRect_ = QRect(endX, trimPos_, size.width(), size.height());
}

QRect VKMVideoTrimBar::StartHandleRect() const
{
    // Re-placing here lets the const getters return rects for the current geometry and picture.
    const_cast<VKMVideoTrimBar*>(this)->PlaceHandles();
    return startRect_;
}

QRect VKMVideoTrimBar::EndHandleRect() const
{
    const_cast<VKMVideoTrimBar*>(this)->PlaceHandles();
    return endRect_;
}

void VKMVideoTrimBar::mousePressEvent(QMouseEvent* e)
{
    // Other buttons and a disabled bar get the scroll bar's own handling.
    if (e->button() != Qt::LeftButton || !isEnabled()) {
        QScrollBar::mousePressEvent(e);
        return;
    }
    if (trimMode_) {
        PlaceHandles();
        startHeld_ = startRect_.contains(e->pos());
        // Start is tested first, so at most one handle is held.
        endHeld_ = !startHeld_ && endRect_.contains(e->pos());
        // A handle press is consumed without moving the play position.
        if (startHeld_ || endHeld_) {
            e->accept();
            update();
            return;
        }
    }
    const int v = ValueAtPoint(e->pos().x());
    // A press outside the mapped span, such as left of the thumb centre's leftmost point, snaps to
    // the nearer end of the range.
    if (v > maximum() || v < minimum()) {
        const int edge = v > maximum() ? maximum() : minimum();
        setValue(edge);
        setSliderPosition(edge);
        if (edge == 0)
            update();
    } else if (std::abs(v - sliderPosition()) > kPressSlack) {
        setValue(v);
        SetPosition(v);
    }
    // Only a press on the thumb goes on (to start its drag): the base class
    // would page through the range on a press beside it.
    if (ThumbRect().contains(e->pos()))
        QScrollBar::mousePressEvent(e);
    else
        e->accept();
}

void VKMVideoTrimBar::mouseMoveEvent(QMouseEvent* e)
{
    // Handles follow every move; the base class still receives the move.
    if (startHeld_ || endHeld_)
        DragHandle(e->pos().x(), false);
    QScrollBar::mouseMoveEvent(e);
    update();
}

void VKMVideoTrimBar::mouseReleaseEvent(QMouseEvent* e)
{
    // The base class handles the release before the handle's last step, which may move the play
    // position.
    QScrollBar::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && isEnabled() && (startHeld_ || endHeld_))
        DragHandle(e->pos().x(), true);
    // Held flags are cleared on any release.
    startHeld_ = endHeld_ = false;
    update();
}

void VKMVideoTrimBar::DragHandle(int x, bool released)
{
    const int p0 = PointOfFraction(0.0);
    const int p1 = PointOfFraction(1.0);
    // With no span between the two ends, for example when the groove is no wider than the thumb,
    // the drag is ignored.
    if (p1 <= p0)
        return;
    PlaceHandles();
    double fraction;
    if (startHeld_) {
        // The start handle's point is its right edge.
        const int point = qBound(p0, x, PointOfFraction(GetTrimEndRatio()));
        fraction = qMin(double(point - p0) / double(p1 - p0), GetTrimEndRatio());
    } else {
        const int point = qBound(PointOfFraction(GetTrimStartRatio()), x, p1);
        fraction = qMax(double(point - p0) / double(p1 - p0), GetTrimStartRatio());
    }
    const bool follow = startHeld_ ? followStart_ : followEnd_;
    if (released && follow) {
        // That 0.2105 fraction becomes value 2105 in the default range.
        const int value = int(std::floor(minimum() + fraction * double(maximum() - minimum()) + 0.5));
        setValue(value);
        setSliderPosition(value);
        if (value == 0)
            update();
    }
    // The setters clamp once more and re-place the handles.
    if (startHeld_)
        SetTrimStart(fraction);
    else
        SetTrimEnd(fraction);
}

void VKMVideoTrimBar::contextMenuEvent(QContextMenuEvent* e)
{
    // An ignored context-menu event goes on to the parent widget.
    e->ignore();
}

void VKMVideoTrimBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setBackgroundMode(Qt::TransparentMode);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect groove = GrooveRect();
    const QRect thumb = ThumbRect();
    PlaceHandles();
    const int thumbCentre = thumb.center().x();

    // The track across the groove, the played stretch over it up to the thumb.
    const int trackHeight = bgPix_.isNull() ? 6 : bgPix_.height() / int(bgPix_.devicePixelRatio());
    const QRect track(groove.left(), bgPos_, groove.width(), trackHeight);
    if (!bgPix_.isNull())
        p.drawPixmap(track, bgPix_);
    else
        p.fillRect(track, barColor_);
    const QRect gone(groove.left(), bgPos_, qMax(0, thumbCentre - groove.left()), trackHeight);
    if (!gonePix_.isNull())
        p.drawPixmap(gone, gonePix_.scaled(qMax(1, groove.width()), trackHeight), gone.translated(-groove.left(), -bgPos_));
    else
        p.fillRect(gone, palette().color(QPalette::Highlight));

    if (trimMode_) {
        // The line spans the gap between the handles and is drawn only when the gap is wider than
        // zero and lineHeight_ is positive.
        const int left = startRect_.right() + 1;
        const int right = endRect_.left();
        if (right > left && lineHeight_ > 0)
            p.fillRect(QRect(left, linePos_, right - left, lineHeight_), lineColor_);
        if (!startPix_.isNull())
            p.drawPixmap(startRect_.topLeft(), startPix_);
        else
            p.fillRect(startRect_, lineColor_);
        if (!endPix_.isNull())
            p.drawPixmap(endRect_.topLeft(), endPix_);
        else
            p.fillRect(endRect_, lineColor_);
    }

    // The pressed picture is used only while the thumb is down and the picture exists. Without
    // either picture, a 12-pixel circle is drawn, centred on the thumb.
    const QPixmap& knob = (isSliderDown() && !thumbPix_.isNull()) ? thumbPix_ : sliderPix_;
    if (!knob.isNull()) {
        const QSize size = knob.size() / knob.devicePixelRatio();
        p.drawPixmap(thumbCentre - size.width() / 2, thumbPos_, knob);
    } else {
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(palette().color(QPalette::Button));
        p.setPen(palette().color(QPalette::Dark));
        p.drawEllipse(QRect(thumbCentre - 6, thumbPos_, 12, 12));
    }
}

void VKMVideoTrimBar::setVideoTrimStart(const QString& path)
{
    startPath_ = path;
    startPix_ = LoadPicture(path);
    // Handle size comes only from the start picture, so only this setter re-places the handles.
    PlaceHandles();
    update();
}

void VKMVideoTrimBar::setVideoTrimEnd(const QString& path)
{
    endPath_ = path;
    // The end handle takes the start picture's size, not this picture's.
    endPix_ = LoadPicture(path);
    update();
}

void VKMVideoTrimBar::setVideoTrimGone(const QString& path)
{
    gonePath_ = path;
    gonePix_ = LoadPicture(path);
    update();
}

void VKMVideoTrimBar::setVideoTrimBg(const QString& path)
{
    bgPath_ = path;
    bgPix_ = LoadPicture(path);
    update();
}

void VKMVideoTrimBar::setVideoTrimThumb(const QString& path)
{
    thumbPath_ = path;
    thumbPix_ = LoadPicture(path);
    update();
}

void VKMVideoTrimBar::setVideoTrimSlider(const QString& path)
{
    sliderPath_ = path;
    sliderPix_ = LoadPicture(path);
    update();
}

void VKMVideoTrimBar::setVideoLineColor(const QColor& c)
{
    lineColor_ = c;
    update();
}

void VKMVideoTrimBar::setVideoTrimBarColor(const QColor& c)
{
    barColor_ = c;
    update();
}

void VKMVideoTrimBar::setVideoTrimPos(int y)
{
    // trimPos_ is the top of both handles.
    trimPos_ = y;
    PlaceHandles();
    update();
}

void VKMVideoTrimBar::setVideoTrimBgPos(int y)
{
    bgPos_ = y;
    update();
}

void VKMVideoTrimBar::setVideoTrimLinePos(int y)
{
    linePos_ = y;
    update();
}

void VKMVideoTrimBar::setVideoTrimLineHeight(int h)
{
    lineHeight_ = h;
    update();
}

void VKMVideoTrimBar::setVideoTrimThumbPos(int y)
{
    thumbPos_ = y;
    update();
}
