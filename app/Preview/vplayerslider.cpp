/*
 * Turns a left click on the slider's groove into an immediate jump to the clicked value, while a
 * press near the handle still starts an ordinary drag. The press test uses the handle width that
 * paintEvent measures through the style, so clicks before the first paint get the smallest
 * tolerance. A disabled wheel passes its events on to the parent.
 */
#include "vplayerslider.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>

VPlayerSlider::VPlayerSlider(QWidget* parent) : QSlider(parent)
{
    Init();
}

VPlayerSlider::VPlayerSlider(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent)
{
    Init();
}

VPlayerSlider::~VPlayerSlider() = default;

void VPlayerSlider::Init()
{
    // While the handle is dragged the value is reported once, at release.
    setTracking(false);
    // With this range, 5000 is the middle of the groove.
    setRange(0, 10000);
}

void VPlayerSlider::mousePressEvent(QMouseEvent* e)
{
    if (!clickJumps_)
        return;
    if (e->button() != Qt::LeftButton || !isEnabled()) {
        QSlider::mousePressEvent(e);
        return;
    }
    const int W = width();
    const int half = handleWidth_ / 2;
    const int x = e->pos().x();
    const int range = maximum() - minimum();
    int target;
    if (x < half)
        target = minimum();
    else if (x > W - half)
        target = maximum();
    else {
        // Maps x between the two half-handle margins onto the range: with W 210, handle 10 and
        // range 10000, a click at x 105 gives 100 / 200 * 10000 = 5000.
        const int span = W - handleWidth_;
        target = span > 0 ? minimum() + static_cast<int>(static_cast<double>(x - half) / span * range) : minimum();
    }
    // A click within half this tolerance of the current position counts as a click on the handle.
    // With a ratio of 10/210 the tolerance is 476, so the window is ±238. The tolerance never
    // falls below 2.
    int tolerance = static_cast<int>(range * handleRatio_);
    if (tolerance < 2)
        tolerance = 2;
    const int h = tolerance / 2;
    const int p = sliderPosition();
    if (target >= p - h && target <= p + h) {
        // On the handle: the usual drag.
        QSlider::mousePressEvent(e);
        return;
    }
    setValue(target);
    e->accept();
}

void VPlayerSlider::wheelEvent(QWheelEvent* e)
{
    // Ignoring the event leaves it free to reach the parent widget.
    if (wheelEnabled_)
        QAbstractSlider::wheelEvent(e);
    else
        e->ignore();
}

void VPlayerSlider::paintEvent(QPaintEvent* e)
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_All;
    const QRect handle = style()->proxy()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    sliderWidth_ = option.rect.right() - option.rect.left() + 1;
    handleWidth_ = handle.right() - handle.left() + 1;
    handleRatio_ = sliderWidth_ > 0 ? static_cast<double>(handleWidth_) / sliderWidth_ : 0.0;
    QSlider::paintEvent(e);
}
