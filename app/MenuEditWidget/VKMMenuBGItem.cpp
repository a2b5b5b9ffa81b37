/*
 * Paints a pixmap stretched over a set rectangle, keeping the loaded source plus a rotated copy
 * for display. Loading or setting an image resets the rotation to 0, and SetRotation snaps to a
 * quarter turn and rebuilds the copy.
 */
#include "VKMMenuBGItem.h"

#include <QImage>
#include <QPainter>
#include <QTransform>

VKMMenuBGItem::VKMMenuBGItem(QGraphicsItem* parent) : QGraphicsItem(parent) {
    setFlag(QGraphicsItem::ItemClipsChildrenToShape);
}

void VKMMenuBGItem::SetRect(const QRectF& rect) {
    // Called before rect_ changes, because boundingRect returns rect_.
    prepareGeometryChange();
    rect_ = rect;
}

void VKMMenuBGItem::LoadImage(const QString& path) {
    path_ = path;
    // A file that does not load leaves an empty pixmap, which paints nothing.
    source_ = QPixmap(path);
    rotation_ = 0;
    ShowRotated();
}

void VKMMenuBGItem::SetImage(const QImage& image) {
    path_.clear();
    source_ = QPixmap::fromImage(image);
    rotation_ = 0;
    ShowRotated();
}

void VKMMenuBGItem::SetRotation(int angle) {
    // Truncating division and remainder, as C++ gives them; negatives wrap.
    int turned = ((angle / 90) % 4) * 90;
    // For example, 450 gives 90, 179 gives 90, -90 gives 270 and -450 gives 270.
    if (turned < 0) turned += 360;
    rotation_ = turned;
    ShowRotated();
}

void VKMMenuBGItem::ShowRotated() {
    if (rotation_ == 0 || source_.isNull())
        shown_ = source_;
    else
        shown_ = source_.transformed(QTransform().rotate(rotation_), Qt::FastTransformation);
    update();
}

QRectF VKMMenuBGItem::boundingRect() const { return rect_; }

void VKMMenuBGItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (shown_.isNull()) return;
    // The whole pixmap is stretched to the rectangle, so after a 90 or 270 turn it still fills it,
    // with its sides swapped.
    painter->drawPixmap(boundingRect().toRect(), shown_, shown_.rect());
}
