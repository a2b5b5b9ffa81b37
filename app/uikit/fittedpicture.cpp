/*
 * Paints the box black, then draws the picture at the largest size of its own shape that fits,
 * centred. An empty box paints nothing, and a null picture leaves the box plain black.
 */
#include "fittedpicture.h"

#include <QPainter>
#include <QPixmap>
#include <QRect>

void DrawFittedPicture(QPainter* painter, const QRect& box, const QPixmap& picture)
{
    if (box.isEmpty())
        return;
    painter->fillRect(box, Qt::black);
    if (picture.isNull())
        return;
    // Example: a 1280 by 720 picture in a 720 by 540 box becomes 720 by 405, placed 67 pixels
    // down.
    const QSize fitted = picture.size().scaled(box.size(), Qt::KeepAspectRatio);
    const QRect place(box.x() + (box.width() - fitted.width()) / 2, box.y() + (box.height() - fitted.height()) / 2,
                      fitted.width(), fitted.height());
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(place, picture, picture.rect());
    painter->restore();
}
