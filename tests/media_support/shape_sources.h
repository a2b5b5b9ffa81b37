// Sources of every shape a user brings, made on demand, and the measure of
// a window's picture of them: whether the picture lies where its display
// shape puts it and everything around it is the bars' black. One table for
// every window that shows a picture; a new kind of source is one row.
// Debian's ffmpeg and Qt only, so engine and widget tests can both use it.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <vector>

namespace shapesources {

// A source as stored and as shown: its display shape is the stored size
// times the sample aspect, turned by its rotation.
struct ShapeSource {
    const char* name;
    int width;       // stored
    int height;
    int sarNum;      // sample aspect
    int sarDen;
    int rotation;    // clockwise degrees a player turns it (display matrix or Exif)
    bool photo;      // a JPEG (its rotation in Exif) rather than a clip
    // Width over height as shown.
    double DisplayAspect() const;
};

// SD 4:3 square pixels, 720x576 at 64:45 (16:9), 720x480 at 8:9 (4:3), HD,
// 4K, a 1080x1920 portrait clip, a phone clip (1280x720 with a -90 degree
// display matrix) and an Exif-rotated JPEG. Laid one after another they
// make a title mixing portrait, landscape and non-square sources.
const std::vector<ShapeSource>& Sources();

// Writes a source of one flat light grey (`seconds` long for a clip) in
// `folder`, a row of Sources() named so that the rows sort in their order;
// the path, or "" with the reason in `why`.
QString MakeSource(const QString& folder, const ShapeSource& source, double seconds, QString* why);

// A JPEG as a phone writes a portrait photo: the pixels lie on their side
// and an Exif orientation of 6 says to turn them 90 degrees clockwise.
// Upright it is `upright`.
QByteArray SidewaysJpeg(const QImage& upright);

// Where a picture of `aspect` (width over height as shown) lies in a frame
// of `frame` pixels shown at `frameAspect`: as large as fits, centred.
QRectF PictureRect(double aspect, const QSizeF& frame, double frameAspect);

struct ShapeMeasure {
    // The largest distance, in the frame's pixels, of a measured edge of the
    // picture from where it belongs.
    double rectError = 0;
    QRectF found; // where the picture was found
    // The mean grey of the brightest column or row wholly outside the
    // picture (more than a pixel away), over the whole frame, and where.
    double brightestBar = 0;
    QString brightestAt;
};

// Measures `frame` (the whole frame, bars included, grey picture on black)
// against the rectangle the picture belongs in.
ShapeMeasure Measure(const QImage& frame, const QRectF& expected);

// What a failed measure says: how far off, where the picture was found and
// where it belongs, and the brightest bar.
QString Describe(const ShapeMeasure& m, const QRectF& expected);

} // namespace shapesources
