// DrawFittedPicture: paints a picture into a box keeping its shape, centred
// on black, so a list's fixed frame never squeezes a picture of another shape.
#pragma once

class QPainter;
class QPixmap;
class QRect;

void DrawFittedPicture(QPainter* painter, const QRect& box, const QPixmap& picture);
