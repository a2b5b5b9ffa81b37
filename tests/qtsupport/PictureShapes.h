// Sources of every shape, white from edge to edge, and where a window shows
// one: the picture's rectangle in the window, measured to a fraction of a
// pixel, and the brightest line of the bars around it. The windows that
// play sources are measured against where the source's display shape
// puts it, whatever the window computes for itself.
#pragma once

#include "media_fixtures.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <algorithm>
#include <cmath>
#include <string>

namespace pictureshapes {

struct Source {
    const char* name;
    int width;          // stored
    int height;
    const char* sar;    // "" for square pixels
    bool rotated;       // shown turned 90 degrees (a phone's display matrix)
    double shown;       // the display aspect: stored size times sample aspect, turned
};

// One of each shape a user brings; a new row costs one line.
inline const Source kSources[] = {
    {"SD 4x3 square", 640, 480, "", false, 4.0 / 3.0},
    {"720x576 at 64 45", 720, 576, "64/45", false, 16.0 / 9.0},
    {"720x480 at 8 9", 720, 480, "8/9", false, 4.0 / 3.0},
    {"HD", 1280, 720, "", false, 16.0 / 9.0},
    {"4K", 3840, 2160, "", false, 16.0 / 9.0},
    {"1080x1920 portrait", 1080, 1920, "", false, 9.0 / 16.0},
    {"rotated phone clip", 1280, 720, "", true, 9.0 / 16.0},
};

// The source as a clip of white pictures without sound (MP4), made once per
// folder and name.
inline std::string MakeWhite(const std::string& folder, const Source& s, double seconds)
{
    mediafixtures::ClipSpec spec;
    spec.sampleRate = 0;
    spec.width = s.width;
    spec.height = s.height;
    spec.seconds = seconds;
    spec.pattern = "color";
    spec.extra = std::string("-vf negate") + (*s.sar ? std::string(",setsar=") + s.sar : std::string());
    std::string name = s.name;
    std::replace(name.begin(), name.end(), ' ', '_');
    const std::string path = folder + "/" + name + ".mp4";
    const bool made = !QFile::exists(QString::fromStdString(path));
    mediafixtures::MakeClip(path, spec);
    if (made && s.rotated)
        mediafixtures::MarkMp4Rotated90(path);
    return path;
}

// A white photo as a phone stores a portrait one: the pixels on their side
// (`upright` turned a quarter back) and an Exif orientation of 6 that
// stands them up. Written once per path.
inline QString MakeExifTurnedWhiteJpeg(const QString& path, QSize upright)
{
    if (QFile::exists(path))
        return path;
    QImage stored(upright.height(), upright.width(), QImage::Format_RGB32);
    stored.fill(Qt::white);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    stored.save(&buffer, "JPEG", 95);
    // APP1: "Exif", a big-endian TIFF header and one entry, Orientation = 6.
    static const unsigned char app1[] = {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42,
                                         0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0,
                                         0, 0, 0, 0};
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(jpeg.left(2) + QByteArray(reinterpret_cast<const char*>(app1), sizeof app1) + jpeg.mid(2)) < 0)
        return QString();
    return path;
}

// A rectangle of the given shape, as large as fits, centred in `place`.
inline QRectF Fit(const QRectF& place, double aspect)
{
    QSizeF size(place.height() * aspect, place.height());
    if (size.width() > place.width())
        size = QSizeF(place.width(), place.width() / aspect);
    return QRectF(place.center().x() - size.width() / 2, place.center().y() - size.height() / 2, size.width(),
                  size.height());
}

struct Shown {
    QRectF picture;       // the white rectangle, edges where half the pixel is covered
    double worstEdge = 0; // the largest distance of an edge from the expected one, in pixels
    double brightestBar = 0; // the brightest mean luma of a column or row wholly in the bars
};

inline double Luma01(QRgb c)
{
    return std::clamp((0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c)) / 255.0, 0.0, 1.0);
}

// Where the white picture lies along one line (a row when `across`), as
// covered lengths: the first covered pixel plus what it leaves uncovered,
// and the whole covered length after it.
inline void Span(const QImage& image, bool across, int line, double* from, double* to)
{
    const int n = across ? image.width() : image.height();
    auto at = [&](int i) { return Luma01(across ? image.pixel(i, line) : image.pixel(line, i)); };
    double sum = 0;
    int first = -1;
    for (int i = 0; i < n; ++i) {
        const double c = at(i);
        sum += c;
        if (first < 0 && c > 0.04)
            first = i;
    }
    if (first < 0) {
        *from = *to = 0;
        return;
    }
    *from = first + (1.0 - at(first));
    *to = *from + sum;
}

// Measures a window's picture (`image`, the window's own pixels) against
// the rectangle the source's shape gives (`expected`).
inline Shown Measure(const QImage& image, const QRectF& expected)
{
    Shown s;
    double l, r, t, b;
    // Lines a third of the way in miss the handles a crop frame draws at
    // the corners and the middles of the picture's edges.
    Span(image, true, int(expected.top() + expected.height() / 3), &l, &r);
    Span(image, false, int(expected.left() + expected.width() / 3), &t, &b);
    s.picture = QRectF(QPointF(l, t), QPointF(r, b));
    s.worstEdge = std::max({std::fabs(l - expected.left()), std::fabs(r - expected.right()),
                            std::fabs(t - expected.top()), std::fabs(b - expected.bottom())});
    // Whole bar lines only: a line touching the picture's edge pixel is
    // part of its anti-aliased edge.
    auto line = [&](bool column, int i) {
        double sum = 0;
        const int n = column ? image.height() : image.width();
        for (int j = 0; j < n; ++j)
            sum += Luma01(column ? image.pixel(i, j) : image.pixel(j, i));
        return n ? 255.0 * sum / n : 0.0;
    };
    for (int x = 0; x < image.width(); ++x)
        if (x + 1 < std::floor(expected.left()) || x > std::ceil(expected.right()))
            s.brightestBar = std::max(s.brightestBar, line(true, x));
    for (int y = 0; y < image.height(); ++y)
        if (y + 1 < std::floor(expected.top()) || y > std::ceil(expected.bottom()))
            s.brightestBar = std::max(s.brightestBar, line(false, y));
    return s;
}

inline QString Describe(const QRectF& r)
{
    return QString("(%1, %2)-(%3, %4)")
        .arg(r.left(), 0, 'f', 1)
        .arg(r.top(), 0, 'f', 1)
        .arg(r.right(), 0, 'f', 1)
        .arg(r.bottom(), 0, 'f', 1);
}

} // namespace pictureshapes
