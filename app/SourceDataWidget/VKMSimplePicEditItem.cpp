#include "VKMSimplePicEditItem.h"

VKMSimplePicEditItem::VKMSimplePicEditItem(QGraphicsItem* parent) : QObject(), QGraphicsSimpleTextItem(parent) {}

QVariant VKMSimplePicEditItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemPositionHasChanged)
        emit signal_text_moved();
    return QGraphicsSimpleTextItem::itemChange(change, value);
}
