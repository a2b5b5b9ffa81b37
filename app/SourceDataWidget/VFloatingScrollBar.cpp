/*
 * Mirrors another slider both ways: the parent scroll area's own bar of the same orientation, or
 * the parent itself when it is a slider; with neither, the bar stays unlinked. The range follows
 * the source, and the parent's size, passed to slot_parent_size_changed, lays the bar along its
 * bottom or right edge, margin_ pixels in.
 */
#include "VFloatingScrollBar.h"

#include <QAbstractScrollArea>

VFloatingScrollBar::VFloatingScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent)
{
    setObjectName("VFloatingScrollBar");
    QAbstractSlider* source = nullptr;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(parent))
        source = orientation == Qt::Horizontal ? static_cast<QAbstractSlider*>(area->horizontalScrollBar())
                                               : static_cast<QAbstractSlider*>(area->verticalScrollBar());
    else
        source = qobject_cast<QAbstractSlider*>(parent);
    if (!source)
        return;
    setRange(source->minimum(), source->maximum());
    connect(source, &QAbstractSlider::valueChanged, this, &QAbstractSlider::setValue);
    connect(source, &QAbstractSlider::rangeChanged, this, &VFloatingScrollBar::slot_rangeChanged);
    // The two value links settle, because QAbstractSlider emits valueChanged only when the value
    // actually changes.
    connect(this, &QAbstractSlider::valueChanged, source, &QAbstractSlider::setValue);
}

void VFloatingScrollBar::slot_rangeChanged(int min, int max) { setRange(min, max); }

void VFloatingScrollBar::slot_parent_size_changed(int nWidth, int nHeight)
{
    const QSize hint = sizeHint();
    if (orientation() == Qt::Horizontal) {
        resize(nWidth, hint.height());
        move(0, nHeight - hint.height() - margin_);
    } else {
        resize(hint.width(), nHeight);
        move(nWidth - margin_ - hint.width(), 0);
    }
}

void VFloatingScrollBar::leaveEvent(QEvent* e)
{
    QScrollBar::leaveEvent(e);
    hide();
}
