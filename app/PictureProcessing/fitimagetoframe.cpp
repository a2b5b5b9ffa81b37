/*
 * Letterboxes a picture into a width × height frame. It reads the upright size, scales the picture
 * to fit whole, centres it on black and saves it in the format named by the target's suffix, or
 * PNG without one. It returns false on an empty size, an unreadable picture or a failed write, and
 * in each case the existing target is untouched.
 */
#include "fitimagetoframe.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSaveFile>

bool FitImageToFrame(const QString& sourcePath, const QString& targetPath, int width, int height)
{
    QImageReader reader(sourcePath);
    // Turned as the camera's orientation tag says, as everywhere else.
    reader.setAutoTransform(true);
    QSize size = reader.size();
    // `size()` reports the stored size before the orientation turn, so a quarter-turned photo
    // needs width and height swapped to match what `read()` returns.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    if (size.width() <= 0 || size.height() <= 0 || width <= 0 || height <= 0)
        return false;
    double iw = size.width(), ih = size.height();
    // A picture wider than the frame fits the width. For example, 1920×1080 into 720×576 gives
    // scale 0.375, a 720×405 picture and a y offset of 85.
    double scale = iw / ih >= static_cast<double>(width) / height ? width / iw : height / ih;
    int nw = static_cast<int>(iw * scale);
    int nh = static_cast<int>(ih * scale);
    // Odd leftovers round down, so the extra pixel of black falls on the right or bottom.
    int x = (width - nw) / 2;
    int y = (height - nh) / 2;
    QImage source = reader.read();
    if (source.isNull())
        return false;
    QImage frame(width, height, QImage::Format_ARGB32);
    frame.fill(Qt::black);
    {
        QPainter painter(&frame);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(x, y, nw, nh), source);
    }
    // Written beside the target and renamed, so a failed save keeps the old picture.
    QSaveFile file(targetPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray format = QFileInfo(targetPath).suffix().toLatin1();
    if (format.isEmpty())
        format = "PNG";
    // `cancelWriting` stops `commit` from replacing the target with a partial file.
    if (!frame.save(&file, format.constData())) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
