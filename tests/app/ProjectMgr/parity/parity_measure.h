// How far the program's picture of an element is from the disc's: the mean
// absolute difference per channel and the PSNR, measured where the disc's
// chroma subsampling no longer shows.
#pragma once

#include <QImage>
#include <QRectF>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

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

// The picture's average over each cell of a `cells` grid laid on `from`
// (in the picture's pixels, fractions included), each pixel weighed by the
// part of it inside the cell; outside the picture counts as black.
inline QImage AreaAverage(const QImage& picture0, const QRectF& from, const QSize& cells)
{
    const QImage picture = picture0.convertToFormat(QImage::Format_RGB32);
    // The pixels a cell's span covers, with the covered part of each.
    auto spans = [](double start, double length, int count, int limit) {
        std::vector<std::vector<std::pair<int, double>>> out(count);
        const double step = length / count;
        for (int i = 0; i < count; ++i) {
            const double a = start + i * step, b = a + step;
            for (int p = int(std::floor(a)); p < int(std::ceil(b)); ++p) {
                const double w = std::min(b, p + 1.0) - std::max(a, double(p));
                if (w > 0 && p >= 0 && p < limit)
                    out[i].push_back({p, w / step});
            }
        }
        return out;
    };
    const auto xs = spans(from.x(), from.width(), cells.width(), picture.width());
    const auto ys = spans(from.y(), from.height(), cells.height(), picture.height());
    QImage out(cells, QImage::Format_RGB32);
    for (int j = 0; j < cells.height(); ++j)
        for (int i = 0; i < cells.width(); ++i) {
            double sum[3] = {0, 0, 0};
            for (const auto& [y, wy] : ys[j])
                for (const auto& [x, wx] : xs[i]) {
                    const QRgb p = picture.pixel(x, y);
                    sum[0] += qRed(p) * wx * wy;
                    sum[1] += qGreen(p) * wx * wy;
                    sum[2] += qBlue(p) * wx * wy;
                }
            out.setPixel(i, j, qRgb(int(std::lround(sum[0])), int(std::lround(sum[1])), int(std::lround(sum[2]))));
        }
    return out;
}

// The program's picture of an element (`shown`, in its own pixels) against
// the disc's (`disc`, the same place in the disc's pixels), both averaged
// over one grid of cells two disc pixels wide: the disc keeps colour at
// half resolution, which no longer shows there, while an element moved by a
// few pixels, resized or missing still does. Each side is averaged over
// exactly its own rectangle: resampling either at a fraction of a pixel
// first would blur and shift its thin strokes and count that as a fault.
inline Measure Parity(const QImage& program, const QRect& shown, const QImage& frame, const QRectF& disc)
{
    const QSize cells = (disc.size() / 2).toSize().expandedTo(QSize(1, 1));
    return Compare(AreaAverage(program, QRectF(shown), cells), AreaAverage(frame, disc, cells));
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
