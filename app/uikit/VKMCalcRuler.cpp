/*
 * A frame that draws a ruler: a tick every tickSpacing_ pixels with every fifth one long and
 * labelled, then a red 3-px line at capacityMark_.
 */
#include "VKMCalcRuler.h"

#include <QPainter>

VKMCalcRuler::VKMCalcRuler(QWidget* parent) : QFrame(parent) { setFrameShape(QFrame::NoFrame); }

QString VKMCalcRuler::labelOf(int tick, double scale)
{
    // Only called for multiples of five. Tick 10 at scale 0.5 gives (10 / 5) × 0.5 = 1, labelled
    // "1G", with at most six significant digits.
    return QString::number((tick / 5) * scale, 'g', 6) + "G";
}

void VKMCalcRuler::paintEvent(QPaintEvent* e)
{
    QFrame::paintEvent(e);
    QPainter painter(this);
    QPen pen = painter.pen();
    pen.setColor(palette().color(QPalette::WindowText));
    painter.setPen(pen);
    // A spacing of zero or less draws no ticks. The loop skips tick 0 and every position from n ×
    // spacing onward.
    const int n = tickSpacing_ > 0 ? width() / tickSpacing_ : 0;
    const QFontMetrics metrics(painter.font());
    for (int i = 1; i < n; ++i) {
        const int x = tickSpacing_ * i;
        if (i % 5 == 0) {
            painter.drawLine(x, 0, x, longLineLength_);
            const QString text = labelOf(i, scale_);
            const int w = metrics.horizontalAdvance(text);
            // Each label is centred on its tick, one pixel below the long line.
            painter.drawText(QRect(x - w / 2, longLineLength_ + 1, w, metrics.height()), Qt::AlignCenter, text);
        } else {
            painter.drawLine(x, 0, x, shortLineLength_);
        }
    }
    pen.setColor(Qt::red);
    pen.setWidth(3);
    painter.setPen(pen);
    painter.drawLine(capacityMark_, 0, capacityMark_, maxSizeLineLength_);
}
