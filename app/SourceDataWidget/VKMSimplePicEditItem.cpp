#include "VKMSimplePicEditItem.h"

#include "ckmpicitem.h"

#include <QPainter>
#include <QPainterPath>

VKMSimplePicEditItem::VKMSimplePicEditItem(QGraphicsItem* parent) : QObject(), QGraphicsSimpleTextItem(parent) {}

QRectF VKMSimplePicEditItem::boundingRect() const
{
    // Every line, as tall as its tallest letters: a second line or a
    // fallback font's taller glyphs are inside the box that is clamped.
    return QRectF(CKMPicItem::CaptionBox(font(), text()));
}

QPainterPath VKMSimplePicEditItem::shape() const
{
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

bool VKMSimplePicEditItem::contains(const QPointF& point) const
{
    return boundingRect().contains(point);
}

void VKMSimplePicEditItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    // The lines placed as the disc's text overlay places them.
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setFont(font());
    painter->setPen(brush().color());
    painter->drawText(boundingRect(), Qt::AlignLeft | Qt::AlignTop, text());
}

QVariant VKMSimplePicEditItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemPositionHasChanged)
        emit signal_text_moved();
    return QGraphicsSimpleTextItem::itemChange(change, value);
}
