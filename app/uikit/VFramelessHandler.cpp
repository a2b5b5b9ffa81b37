/*
 * An event filter on the window it is built for, which is also its QObject parent. While the mouse
 * is up, tracking sets a resize cursor over the 4-px band along the edges. A left press that
 * reaches the window itself, in the band or anywhere while moving is on, stores the press point
 * and geometry. Each move then recomputes the geometry from those, and release ends the drag.
 */
#include "VFramelessHandler.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

VFramelessHandler::VFramelessHandler(QWidget* window) : QObject(window), window_(window)
{
    window_->setMouseTracking(true);
    window_->installEventFilter(this);
}

void VFramelessHandler::setResizingEnabled(bool on)
{
    resizing_ = on;
    if (!on)
        window_->unsetCursor();
}

// Left and Right exclude each other, as do Top and Bottom. In a 200×100 window, (1, 98) gives Left
// | Bottom, since 98 >= 100 - 4.
int VFramelessHandler::edgesAt(const QPoint& local) const
{
    if (!resizing_)
        return None;
    const int b = band();
    int edges = None;
    if (local.x() < b)
        edges |= Left;
    else if (local.x() >= window_->width() - b)
        edges |= Right;
    if (local.y() < b)
        edges |= Top;
    else if (local.y() >= window_->height() - b)
        edges |= Bottom;
    return edges;
}

void VFramelessHandler::updateCursor(int edges)
{
    // Corners get the diagonal cursors, and a single edge gets the straight ones.
    if (edges == (Left | Top) || edges == (Right | Bottom))
        window_->setCursor(Qt::SizeFDiagCursor);
    else if (edges == (Right | Top) || edges == (Left | Bottom))
        window_->setCursor(Qt::SizeBDiagCursor);
    else if (edges & (Left | Right))
        window_->setCursor(Qt::SizeHorCursor);
    else if (edges & (Top | Bottom))
        window_->setCursor(Qt::SizeVerCursor);
    else
        window_->unsetCursor();
}

void VFramelessHandler::dragTo(const QPoint& global)
{
    // The delta is measured from the press, not from the last move, so rounding never accumulates
    // during a drag.
    const QPoint delta = global - pressGlobal_;
    if (pressEdges_ == None) {
        window_->move(pressGeometry_.topLeft() + delta);
        return;
    }
    QRect r = pressGeometry_;
    const QSize minimum = window_->minimumSize();
    // Each moved edge stops where the size would fall below the minimum size: with left 100, right
    // 299 and a minimum width of 150, the left edge goes no further than 150.
    if (pressEdges_ & Left)
        r.setLeft(qMin(r.left() + delta.x(), r.right() - minimum.width() + 1));
    if (pressEdges_ & Right)
        r.setRight(qMax(r.right() + delta.x(), r.left() + minimum.width() - 1));
    if (pressEdges_ & Top)
        r.setTop(qMin(r.top() + delta.y(), r.bottom() - minimum.height() + 1));
    if (pressEdges_ & Bottom)
        r.setBottom(qMax(r.bottom() + delta.y(), r.top() + minimum.height() - 1));
    window_->setGeometry(r);
}

bool VFramelessHandler::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != window_)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        // A window whose state is maximized is neither moved nor resized.
        if (e->button() != Qt::LeftButton || window_->isMaximized())
            break;
        pressEdges_ = edgesAt(e->pos());
        // With moving off, a press inside the band-free area is left to the window.
        if (pressEdges_ == None && !moving_)
            break;
        pressed_ = true;
        pressGlobal_ = e->globalPos();
        pressGeometry_ = window_->geometry();
        // The press is consumed so the window does not also act on it.
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (pressed_ && (e->buttons() & Qt::LeftButton)) {
            dragTo(e->globalPos());
            return true;
        }
        // The cursor is left alone during a drag, even if the pointer leaves the band.
        if (!pressed_)
            updateCursor(edgesAt(e->pos()));
        break;
    }
    case QEvent::MouseButtonRelease:
        if (pressed_ && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            pressed_ = false;
            // Only a release that ends a drag is consumed.
            return true;
        }
        break;
    case QEvent::Leave:
        // The cursor is reset on leaving unless a drag is still under way.
        if (!pressed_)
            window_->unsetCursor();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
