/*
 * Paints a menu element: a picture stretched over its rectangle, a thumbnail masked by a frame
 * picture inside a sub-area, and an outline with four corner handles when selected. A press on a
 * handle records the press point, position and rectangle, and later moves only emit the size and
 * position they work out through signal_ItemDragResized, so the receiver must call SetRect and
 * setPos itself. A press anywhere else hands the drag to the base class, which moves the item. The
 * handles are rebuilt from rect_ by UpdateHandles on SetRect and on every itemChange, and
 * boundingRect is grown to cover them.
 */
#include "VKMMenuPicItem.h"

#include "ckmmenuthumbnail.h"
#include "loadupright.h"

#include <QCursor>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QPainter>
#include <QPen>

#include <cmath>

VKMMenuPicItem::VKMMenuPicItem(QGraphicsItem* parent)
    : QGraphicsObject(parent)
{
    // ItemSendsGeometryChanges is what makes itemChange receive ItemPositionHasChanged, and that
    // is where signal_ItemMoved is emitted.
    setFlags(ItemIsMovable | ItemIsSelectable | ItemIsFocusable | ItemSendsGeometryChanges);
    setAcceptHoverEvents(true);
}

void VKMMenuPicItem::SetRect(const QRectF& rect)
{
    // boundingRect is derived from rect_, so the scene has to be told before rect_ changes, or it
    // keeps the old area for repaints and hit tests.
    prepareGeometryChange();
    rect_ = rect;
    UpdateHandles();
}

void VKMMenuPicItem::SetImagePath(const QString& path)
{
    // The same path returns early, so the file is not read again. A path that fails to load leaves
    // a null pixmap, which paint skips.
    if (path == imagePath_)
        return;
    imagePath_ = path;
    image_ = QPixmap(path);
    update();
}

void VKMMenuPicItem::SetFramePath(const QString& path)
{
    if (path == framePath_)
        return;
    framePath_ = path;
    frame_ = QPixmap(path);
    // The frame's alpha masks the thumbnail, so a new frame has to rebuild the masked thumbnail.
    MaskThumbnail();
    update();
}

void VKMMenuPicItem::SetThumbnailPath(const QString& path)
{
    if (path == thumbnailPath_)
        return;
    thumbnailPath_ = path;
    ReloadThumbnail();
}

void VKMMenuPicItem::SetThumbnailCanvas(const QSize& canvas)
{
    if (canvas == thumbnailCanvas_)
        return;
    thumbnailCanvas_ = canvas;
    ReloadThumbnail();
}

void VKMMenuPicItem::ReloadThumbnail()
{
    MaskThumbnail();
    update();
}

// The thumbnail shows only where the frame picture is opaque: its alpha,
// stretched over the thumbnail, is laid on the thumbnail's own.
void VKMMenuPicItem::MaskThumbnail()
{
    // An element without a thumbnail yet has no path: nothing to read.
    QImage picture;
    if (!thumbnailPath_.isEmpty())
        picture = KMLoadUpright(thumbnailPath_);
    if (picture.isNull()) {
        thumbnail_ = QPixmap();
        return;
    }
    if (thumbnailCanvas_.isValid() && !thumbnailCanvas_.isEmpty())
        picture = CKMMenuThumbnail::InTitleFrame(picture, thumbnailCanvas_);
    // A premultiplied alpha format is needed so the DestinationIn pass below has an alpha channel
    // to write the mask into.
    picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (!frame_.isNull() && frame_.hasAlphaChannel()) {
        QPainter masker(&picture);
        masker.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        // The whole frame is stretched over the whole picture, whatever their sizes, so each
        // thumbnail pixel takes the alpha of the frame pixel at the same relative place.
        masker.drawPixmap(picture.rect(), frame_, frame_.rect());
    }
    thumbnail_ = QPixmap::fromImage(picture);
}

QRectF VKMMenuPicItem::GetHandleRect(DragMode corner) const
{
    // DragMove, or any value outside 0 to 3, yields an empty rectangle.
    return corner >= DragTopLeft && corner <= DragBottomRight ? handles_[corner] : QRectF();
}

void VKMMenuPicItem::UpdateHandles()
{
    const double x = rect_.x(), y = rect_.y(), w = rect_.width(), h = rect_.height();
    corners_[DragTopLeft] = QPointF(x, y);
    corners_[DragTopRight] = QPointF(x + w, y);
    corners_[DragBottomLeft] = QPointF(x, y + h);
    corners_[DragBottomRight] = QPointF(x + w, y + h);
    // Each handle is kHandleSize square, centred on its corner. For example, rect (0,0,100,50)
    // gives a bottom-right handle at (96,46,8,8).
    const double half = kHandleSize / 2.0;
    for (int i = 0; i < 4; ++i)
        handles_[i] = QRectF(corners_[i].x() - half, corners_[i].y() - half, kHandleSize, kHandleSize);
}

QRectF VKMMenuPicItem::boundingRect() const
{
    // The corner handles stand half outside the rectangle, their pen a
    // pixel further: the view repaints only what this holds, and handles
    // drawn past it would stay on the canvas after a resize or a move.
    const double reach = kHandleSize / 2.0 + 2;
    // With kHandleSize 8, reach is 4 + 2 = 6 on every side.
    return rect_.adjusted(-reach, -reach, reach, reach);
}

void VKMMenuPicItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (!image_.isNull())
        painter->drawPixmap(rect_, image_, QRectF(image_.rect()));
    if (!thumbnail_.isNull())
        painter->drawPixmap(thumbnailArea_.translated(rect_.topLeft()), thumbnail_, QRectF(thumbnail_.rect()));
    if (isSelected()) {
        DrawSelectionFrame(painter);
    } else if (isUnderMouse()) {
        const QPen old = painter->pen();
        painter->setPen(QPen(Qt::darkBlue, 1, Qt::DashLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect_);
        painter->setPen(old);
    }
}

void VKMMenuPicItem::DrawSelectionFrame(QPainter* painter)
{
    const QPen oldPen = painter->pen();
    const QBrush oldBrush = painter->brush();
    painter->setPen(QPen(Qt::red, 1, Qt::DashLine));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(rect_);
    painter->setPen(QPen(Qt::red, 1, Qt::SolidLine));
    painter->setBrush(Qt::white);
    for (const QRectF& handle : handles_)
        painter->drawRect(handle);
    painter->setPen(oldPen);
    painter->setBrush(oldBrush);
}

int VKMMenuPicItem::HandleAt(const QPointF& point) const
{
    // When handles overlap on a tiny rectangle, the lowest index wins.
    for (int i = 0; i < 4; ++i)
        if (handles_[i].contains(point))
            return i;
    return -1;
}

void VKMMenuPicItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    if (isSelected()) {
        // The event position is in item coordinates, the same as handles_. In the band outside
        // rect_ but inside the bounding rect, the cursor is left as it was.
        const int handle = HandleAt(event->pos());
        if (handle == DragTopLeft || handle == DragBottomRight)
            setCursor(Qt::SizeFDiagCursor);
        else if (handle == DragTopRight || handle == DragBottomLeft)
            setCursor(Qt::SizeBDiagCursor);
        else if (rect_.contains(event->pos()))
            setCursor(Qt::SizeAllCursor);
    } else {
        setCursor(Qt::ArrowCursor);
    }
    QGraphicsObject::hoverMoveEvent(event);
}

void VKMMenuPicItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    const int handle = HandleAt(event->pos());
    if (handle >= 0) {
        // Scene coordinates are used because the receiver may move the item during the drag, and
        // that would shift item-local positions.
        pressPoint_ = event->scenePos();
        setCursor(handle == DragTopLeft || handle == DragBottomRight ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
        dragMode_ = handle;
        pressPos_ = pos();
        pressRect_ = rect_;
    } else {
        // Inside, and in the thin band around the rectangle: a move, so no
        // earlier corner drag is ever continued from a stale press.
        if (rect_.contains(event->pos()))
            setCursor(Qt::SizeAllCursor);
        dragMode_ = DragMove;
    }
    QGraphicsObject::mousePressEvent(event);
}

void VKMMenuPicItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (dragMode_ == DragMove) {
        QGraphicsObject::mouseMoveEvent(event);
        return;
    }
    const QPointF p = event->scenePos();
    double dx = 0, dy = 0;
    switch (dragMode_) {
    // The signs make a positive dx or dy mean growth away from the fixed opposite corner. For
    // example, top-left dragged from (100,100) to (90,95) gives dx 10 and dy 5.
    case DragTopLeft: dx = pressPoint_.x() - p.x(); dy = pressPoint_.y() - p.y(); break;
    case DragTopRight: dx = p.x() - pressPoint_.x(); dy = pressPoint_.y() - p.y(); break;
    case DragBottomLeft: dx = pressPoint_.x() - p.x(); dy = p.y() - pressPoint_.y(); break;
    default: dx = p.x() - pressPoint_.x(); dy = p.y() - pressPoint_.y(); break;
    }
    // Movement under 8 pixels (Manhattan distance) emits nothing.
    if (static_cast<int>((p - pressPoint_).manhattanLength()) < kResizeThreshold)
        return;
    const double aspect = aspect_ > 0 ? aspect_ : 1.0;
    // The larger delta drives the other through aspect (width over height). With aspect 2, dx 10
    // and dy 2 give dy 5, while dx 2 and dy 10 give dx 20.
    if (dx >= dy)
        dy = dx / aspect;
    else
        dx = dy * aspect;
    // Each side is clamped on its own, so a result held at kMinimumSize may not keep the aspect.
    if (dx < kMinimumSize - pressRect_.width())
        dx = kMinimumSize - pressRect_.width();
    if (dy < kMinimumSize - pressRect_.height())
        dy = kMinimumSize - pressRect_.height();
    const QRectF proposed(pressRect_.x(), pressRect_.y(), pressRect_.width() + dx, pressRect_.height() + dy);
    QPointF position = pressPos_;
    // The new position shifts the item so the corner opposite the dragged one stays where it was
    // at the press.
    switch (dragMode_) {
    case DragTopLeft: position = QPointF(pressPos_.x() - dx, pressPos_.y() - dy); break;
    case DragTopRight: position = QPointF(pressPos_.x(), pressPos_.y() - dy); break;
    case DragBottomLeft: position = QPointF(pressPos_.x() - dx, pressPos_.y()); break;
    default: break;
    }
    emit signal_ItemDragResized(proposed, position);
}

QVariant VKMMenuPicItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // Runs for every change kind, not only moves.
    UpdateHandles();
    if (change == ItemPositionHasChanged)
        emit signal_ItemMoved();
    return QGraphicsObject::itemChange(change, value);
}
