/*
 * Makes flat-grey test sources of each shape in the table and measures where a grey picture lands
 * inside a black-barred frame. MakeSource writes a row of Sources(): for a photo it uses
 * SidewaysJpeg, and for a clip it runs ffmpeg once, or twice when a display matrix must be added.
 * A test turns the row's DisplayAspect() into the rectangle it expects with PictureRect. It then
 * hands a captured frame and that rectangle to Measure, and Describe turns the result into a
 * message. Measure relies on the picture being the only bright area, as kGrey on black.
 */
#include "shape_sources.h"

#include "source_fixtures.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace shapesources {
namespace {

using sourcefixtures::RunFfmpeg;

// Light enough that half its grey tells picture from bar, flat so that
// the encoder leaves its edges alone.
const QColor kGrey(192, 192, 192);

// Where the picture starts and ends along one side, to a fraction of a
// pixel: `cover` is how much of each line the picture covers (0 bar, 1
// picture); the lines partly covered at an edge count for their part.
bool Edges(const std::vector<double>& cover, double* first, double* last)
{
    // Finds the first and last lines covered at least half, then widens them by the partial lines
    // beside them. Example: cover {0, 0, 0.3, 1, 1, 0.6, 0} gives a=3 and b=5. first is 3 - 0.3 =
    // 2.7 and last is 5 + 0.6 = 5.6.
    const int n = int(cover.size());
    int a = 0, b = n - 1;
    while (a < n && cover[size_t(a)] < 0.5)
        ++a;
    while (b >= 0 && cover[size_t(b)] < 0.5)
        --b;
    // No line reaches half cover, including an empty vector, so there is no picture to place.
    if (a > b)
        return false;
    *first = a + (1 - cover[size_t(a)]);
    // Up to three lines before `a` count for their part. This lets a blurred edge spread over
    // several lines still sum to one fractional position.
    for (int k = std::max(0, a - 3); k < a; ++k)
        *first -= cover[size_t(k)];
    *last = b + cover[size_t(b)];
    for (int k = b + 1; k <= std::min(n - 1, b + 3); ++k)
        *last += cover[size_t(k)];
    return true;
}

} // namespace

double ShapeSource::DisplayAspect() const
{
    // Example: 720x576 at 64/45 gives 46080/25920, about 1.778 (16:9).
    const double aspect = double(width) * sarNum / (double(height) * sarDen);
    // A quarter turn swaps the shown sides. The 1280x720 phone clip at 90 degrees shows 720/1280 =
    // 0.5625.
    return rotation % 180 ? 1 / aspect : aspect;
}

const std::vector<ShapeSource>& Sources()
{
    // A function-local static, so MakeSource can turn a row's address back into its index.
    static const std::vector<ShapeSource> sources = {
        {"SD 4x3 square pixels", 640, 480, 1, 1, 0, false},
        {"720x576 at 64x45 (16x9)", 720, 576, 64, 45, 0, false},
        {"720x480 at 8x9 (4x3)", 720, 480, 8, 9, 0, false},
        {"HD", 1920, 1080, 1, 1, 0, false},
        {"4K", 3840, 2160, 1, 1, 0, false},
        {"portrait 1080x1920", 1080, 1920, 1, 1, 0, false},
        {"phone clip, -90 degree matrix", 1280, 720, 1, 1, 90, false},
        {"Exif-rotated JPEG", 400, 300, 1, 1, 90, true},
    };
    return sources;
}

QByteArray SidewaysJpeg(const QImage& upright)
{
    // The stored pixels are the upright picture turned a quarter anticlockwise; the Exif
    // orientation tells a reader to turn them back.
    const QImage stored = upright.transformed(QTransform().rotate(-90));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    stored.save(&buffer, "JPEG", 95);
    // APP1 "Exif": big-endian TIFF header, one IFD entry 0x0112 (SHORT) = 6.
    const unsigned char tiff[] = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0,
                                  0, 0, 0, 0};
    QByteArray app1("Exif\0\0", 6);
    app1.append(reinterpret_cast<const char*>(tiff), sizeof tiff);
    // The segment length counts its own two length bytes: 6 + 26 table bytes + 2 = 34.
    const int length = app1.size() + 2;
    QByteArray segment;
    segment.append(char(0xFF)).append(char(0xE1)).append(char(length >> 8)).append(char(length & 0xFF));
    segment.append(app1);
    // The APP1 segment goes right after the two-byte start-of-image marker, ahead of every segment
    // Qt wrote.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

QString MakeSource(const QString& folder, const ShapeSource& source, double seconds, QString* why)
{
    // Numbered by row: files chosen together are imported in name order.
    const int row = int(&source - Sources().data());
    // Example: row 7 "Exif-rotated JPEG" becomes base "folder/07 Exif-rotated-JPEG", because each
    // run of other characters turns into one hyphen.
    const QString name = QString(source.name).replace(QRegularExpression("[^A-Za-z0-9]+"), "-");
    // A ShapeSource not taken from the table gets no row prefix.
    const QString base = folder + "/" + (row >= 0 && row < int(Sources().size()) ? QString("%1 ").arg(row, 2, 10, QChar('0')) : QString()) + name;
    if (source.photo) {
        // Only a quarter turn is written as Exif here.
        QImage upright(source.height, source.width, QImage::Format_RGB32);
        upright.fill(kGrey);
        QFile file(base + ".jpg");
        // Any rotation other than 90 fails here, and so does a failed open or write; both cases
        // give an empty path.
        if (source.rotation != 90 || !file.open(QIODevice::WriteOnly) || file.write(SidewaysJpeg(upright)) < 0) {
            if (why)
                *why = "cannot write " + file.fileName();
            return QString();
        }
        return file.fileName();
    }
    const QString path = base + ".mp4";
    // A rotated clip is encoded under a second name first, so the stream-copy step can write the
    // final path.
    const QString made = source.rotation ? base + " unturned.mp4" : path;
    if (!RunFfmpeg({"-f", "lavfi", "-i",
                    QString("color=c=0x%1:size=%2x%3:rate=25:duration=%4")
                        .arg(kGrey.rgb() & 0xFFFFFF, 6, 16, QChar('0'))
                        .arg(source.width)
                        .arg(source.height)
                        .arg(seconds),
                    "-vf", QString("setsar=%1/%2").arg(source.sarNum).arg(source.sarDen), "-c:v", "libx264",
                    "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "12", made},
                   why))
        return QString();
    // The display matrix is written on a copy: a phone stores its picture
    // on its side and says how to turn it.
    if (source.rotation &&
        !RunFfmpeg({"-i", made, "-c", "copy", "-metadata:s:v:0", "rotate=" + QString::number(360 - source.rotation),
                    path},
                   why))
        return QString();
    return path;
}

QRectF PictureRect(double aspect, const QSizeF& frame, double frameAspect)
{
    // A narrower picture fills the height and is centred across the frame. Example: aspect 0.5625
    // in 720x576 at 4/3 gives w = 303.75 at x = 208.125.
    if (aspect < frameAspect) {
        const double w = frame.width() * aspect / frameAspect;
        return QRectF((frame.width() - w) / 2, 0, w, frame.height());
    }
    // A wider or equal picture fills the width and is centred down the frame.
    const double h = frame.height() * frameAspect / aspect;
    return QRectF(0, (frame.height() - h) / 2, frame.width(), h);
}

ShapeMeasure Measure(const QImage& image, const QRectF& expected)
{
    // The frame is converted to RGB32 first so each scan line reads as QRgb values.
    const QImage frame = image.convertToFormat(QImage::Format_RGB32);
    const int width = frame.width(), height = frame.height();
    std::vector<std::vector<int>> grey(static_cast<size_t>(height), std::vector<int>(static_cast<size_t>(width)));
    for (int y = 0; y < height; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
        for (int x = 0; x < width; ++x)
            grey[size_t(y)][size_t(x)] = qGray(line[x]);
    }
    // Clamps the box to the frame and returns 0 for an empty box, so callers may pass boxes that
    // run past the edges.
    auto mean = [&](int x0, int x1, int y0, int y1) {
        x0 = std::max(0, x0), y0 = std::max(0, y0), x1 = std::min(width, x1), y1 = std::min(height, y1);
        double sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                sum += grey[size_t(y)][size_t(x)];
        return x1 > x0 && y1 > y0 ? sum / (double(x1 - x0) * (y1 - y0)) : 0.0;
    };
    ShapeMeasure m;
    // The picture's own grey, in its middle; the edges are measured across
    // the middle half of the other side.
    const QRect middle = QRectF(expected.x() + expected.width() / 4, expected.y() + expected.height() / 4,
                                expected.width() / 2, expected.height() / 2)
                             .toRect();
    // The floor of 1 keeps the divisions below finite when the middle is black.
    const double level = std::max(1.0, mean(middle.left(), middle.right() + 1, middle.top(), middle.bottom() + 1));
    std::vector<double> across(static_cast<size_t>(width)), down(static_cast<size_t>(height));
    for (int x = 0; x < width; ++x)
        across[size_t(x)] = std::clamp(mean(x, x + 1, middle.top(), middle.bottom() + 1) / level, 0.0, 1.0);
    for (int y = 0; y < height; ++y)
        down[size_t(y)] = std::clamp(mean(middle.left(), middle.right() + 1, y, y + 1) / level, 0.0, 1.0);
    double left = 0, right = 0, top = 0, bottom = 0;
    // When either side has no picture, the error is the frame's larger side, which fails any
    // tolerance a caller could set.
    if (!Edges(across, &left, &right) || !Edges(down, &top, &bottom))
        m.rectError = std::max(width, height);
    else
        m.found = QRectF(QPointF(left, top), QPointF(right, bottom)), m.rectError = std::max({std::abs(left - expected.left()), std::abs(right - expected.right()),
                                std::abs(top - expected.top()), std::abs(bottom - expected.bottom())});
    // Every column and row more than a pixel from the picture, whole.
    for (int x = 0; x < width; ++x)
        if (x + 1 <= expected.left() - 1 || x >= expected.right() + 1) {
            const double bar = mean(x, x + 1, 0, height);
            if (bar > m.brightestBar)
                m.brightestBar = bar, m.brightestAt = QString("column %1").arg(x);
        }
    for (int y = 0; y < height; ++y)
        if (y + 1 <= expected.top() - 1 || y >= expected.bottom() + 1) {
            const double bar = mean(0, width, y, y + 1);
            if (bar > m.brightestBar)
                m.brightestBar = bar, m.brightestAt = QString("row %1").arg(y);
        }
    return m;
}

QString Describe(const ShapeMeasure& m, const QRectF& expected)
{
    // Formats a rectangle as "x,y wxh" with one decimal each.
    auto rect = [](const QRectF& r) {
        return QString("%1,%2 %3x%4").arg(r.x(), 0, 'f', 1).arg(r.y(), 0, 'f', 1).arg(r.width(), 0, 'f', 1).arg(
            r.height(), 0, 'f', 1);
    };
    return QString("picture %1 px off (found at %2, belongs at %3), brightest bar %4 at %5")
        .arg(m.rectError, 0, 'f', 2)
        .arg(rect(m.found), rect(expected))
        .arg(m.brightestBar, 0, 'f', 1)
        .arg(m.brightestAt);
}

} // namespace shapesources
