/*
 * A child widget over the dialog that fills the one-pixel edge of the dialog's shape in one
 * colour, repainting whenever the shape or the colour changes.
 */
#include "VDialogOutline.h"

#include <QPaintEvent>
#include <QPainter>

VDialogOutline::VDialogOutline(QWidget* dialog) : QWidget(dialog)
{
    setObjectName("dialogOutline");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void VDialogOutline::setShape(const QRegion& shape)
{
    // A pixel stays inside when all four neighbours are in the shape too.
    QRegion inner = shape;
    for (const QPoint& step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)})
        inner &= shape.translated(step);
    // For a 10×10 square shape, inner is the 8×8 square from (1,1), leaving the 36 border pixels.
    outline_ = shape - inner;
    update();
}

void VDialogOutline::setColor(const QColor& color)
{
    color_ = color;
    update();
}

void VDialogOutline::paintEvent(QPaintEvent* e)
{
    // The default, invalid colour paints nothing.
    if (!color_.isValid())
        return;
    QPainter painter(this);
    for (const QRect& r : outline_ & e->region())
        painter.fillRect(r, color_);
}
