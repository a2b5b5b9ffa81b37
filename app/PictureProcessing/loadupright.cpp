/*
 * Reads a picture with its orientation tag applied; the image is null when the file can't be read.
 */
#include "loadupright.h"

#include <QImageReader>

QImage KMLoadUpright(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    return reader.read();
}
