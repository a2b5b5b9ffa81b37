/*
 * Shows a size estimate as the width of a label laid over a ruler. setMaxSize stores the pixels
 * per tick, setRulerScale turns the bar's width into bytes per pixel and places the capacity mark,
 * and setEstimatedSize turns bytes into the label's width. setEstimatedSize reads bytesPerPixel_,
 * so the scale has to be set first, and resizeEvent keeps that order.
 */
#include "VKMEstimateBar.h"

#include "VKMCalcRuler.h"

#include <QHBoxLayout>
#include <QLabel>

VKMEstimateBar::VKMEstimateBar(QWidget* parent) : QFrame(parent)
{
    setObjectName("VKMEstimateBar");
    resize(400, 23);
    auto* row = new QHBoxLayout(this);
    row->setObjectName("horizontalLayout");
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    lblEstimate_ = new QLabel(this);
    lblEstimate_->setObjectName("lblEstimate");
    lblEstimate_->setScaledContents(false);
    lblEstimate_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    row->addWidget(lblEstimate_, 0, Qt::AlignTop);
    row->addItem(new QSpacerItem(391, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // The estimate starts with no width; only setEstimatedSize widens it.
    lblEstimate_->setFixedWidth(0);
    // The ruler is a child outside the layout, so only move and resizeEvent give it a place and a
    // size.
    ruler_ = new VKMCalcRuler(this);
    ruler_->move(rulerX_, rulerY_);
}

void VKMEstimateBar::setMaxSize(int tickSpacing)
{
    tickSpacing_ = tickSpacing;
    ruler_->setTickSpacing(tickSpacing);
}

void VKMEstimateBar::setRulerScale(double zoom)
{
    zoom_ = zoom;
    const int w = width();
    if (tickSpacing_ <= 0 || w <= 0)
        return;
    // Five ticks make one division. With a width of 400, ticks 14 pixels apart and zoom 0.5, this
    // gives 400/14/5 × 1000000000 × 0.5 ≈ 2857142857 bytes, and integer division gives 7142857
    // bytes per pixel.
    shownBytes_ = static_cast<qint64>((double(w) / double(tickSpacing_)) / 5.0 * double(divisionSize_) * zoom);
    bytesPerPixel_ = shownBytes_ / w;
    ruler_->setScale(zoom);
    // 2 × zoom truncates to 1 for a zoom from 0.5 up to just under 1, which picks the single-layer
    // size. A zoom of 1 gives 2 and picks the dual-layer size.
    const qint64 capacity = static_cast<int>(2 * zoom) == 1 ? singleLayer_ : dualLayer_;
    if (bytesPerPixel_ > 0)
        ruler_->setCapacityMark(static_cast<int>(double(capacity) / double(bytesPerPixel_)));
    ruler_->update();
}

void VKMEstimateBar::setEstimatedSize(qint64 bytes)
{
    estimate_ = bytes;
    // Before the first scale there is nothing to measure against.
    const int w = bytesPerPixel_ > 0 ? static_cast<int>(double(bytes) / double(bytesPerPixel_)) : 0;
    lblEstimate_->setFixedWidth(qMax(0, w));
    update();
}

void VKMEstimateBar::setHandleImage(const QString& file)
{
    if (file == handleImage_)
        return;
    handleImage_ = file;
    handle_.load(file);
    lblEstimate_->setPixmap(handle_);
}

void VKMEstimateBar::setRulerPostionX(int x)
{
    rulerX_ = x;
    ruler_->move(rulerX_, rulerY_);
}

void VKMEstimateBar::setRulerPostionY(int y)
{
    rulerY_ = y;
    ruler_->move(rulerX_, rulerY_);
}

void VKMEstimateBar::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    ruler_->setFixedWidth(width());
    ruler_->setFixedHeight(qMax(0, height() - rulerY_));
    // The scale depends on the width; keep the marks true after a resize.
    if (tickSpacing_ > 0) {
        setRulerScale(zoom_);
        setEstimatedSize(estimate_);
    }
}
