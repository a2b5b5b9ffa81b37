// How far the program's picture of an element is from the disc's: the mean
// absolute difference per channel and the PSNR, measured where the disc's
// chroma subsampling no longer shows.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRectF>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace parity {

struct Measure {
    double mad = 0;  // the largest of the three channels' mean absolute differences
    double psnr = 0; // over the three channels
};

// `a` and `b` of one size.
inline Measure Compare(const QImage& a0, const QImage& b0)
{
    const QImage a = a0.convertToFormat(QImage::Format_RGB32), b = b0.convertToFormat(QImage::Format_RGB32);
    double sum[3] = {0, 0, 0}, se = 0;
    const double n = double(a.width()) * a.height();
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int d[3] = {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)};
            for (int c = 0; c < 3; ++c) {
                sum[c] += std::abs(d[c]);
                se += d[c] * d[c];
            }
        }
    Measure m;
    m.mad = std::max({sum[0], sum[1], sum[2]}) / n;
    const double mse = se / (3 * n);
    m.psnr = mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99.0;
    return m;
}

// The program's picture of an element (`shown`, in its own pixels) against
// the disc's (`disc`, the same place in the disc's pixels): the disc's is
// brought to the program's size, as a player scales it to the screen.
inline Measure Parity(const QImage& program, const QRect& shown, const QImage& frame, const QRectF& disc)
{
    // Both drawn at the disc's size of the rectangle: the program's picture
    // scaled as the player scales the disc's rows, the disc's as it is.
    const QSize size = disc.size().toSize().expandedTo(QSize(2, 2));
    auto draw = [&](const QImage& source, const QRectF& from) {
        QImage out(size, QImage::Format_RGB32);
        out.fill(Qt::black);
        QPainter painter(&out);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), source, from);
        return out;
    };
    const QImage a = draw(program, QRectF(shown));
    const QImage b = draw(frame, disc);
    // The disc keeps colour at half resolution: both are held at half size,
    // where that no longer shows, while an element moved by a few pixels,
    // resized or missing still does.
    const QSize half = (size / 2).expandedTo(QSize(1, 1));
    return Compare(a.scaled(half, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                   b.scaled(half, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

inline void Report(const char* disc, const char* element, const Measure& m)
{
    std::printf("[parity] %-10s %-28s MAD %6.2f  PSNR %6.2f dB\n", disc, element, m.mad, m.psnr);
    std::fflush(stdout);
}

// The same picture within what the disc's encoding and row scaling leave:
// at most 4 levels apart on average in every channel, or 32 dB.
inline void ExpectSame(const Measure& m, const char* what)
{
    EXPECT_TRUE(m.mad <= 4.0 || m.psnr >= 32.0) << what << ": MAD " << m.mad << ", PSNR " << m.psnr << " dB";
}

} // namespace parity
