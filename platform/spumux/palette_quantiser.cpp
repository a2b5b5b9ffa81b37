/*
 * Reduces a set of pictures to one shared palette: a first pass counts every opaque-enough colour
 * across all of them, the three most frequent become the palette, and a second pass turns each
 * pixel transparent or into its nearest palette colour.
 */
#include "palette_quantiser.h"

#include <algorithm>
#include <map>

namespace {

constexpr int kOpaqueColours = 3;

int Distance(QRgb a, QRgb b)
{
    int dr = qRed(a) - qRed(b);
    int dg = qGreen(a) - qGreen(b);
    int db = qBlue(a) - qBlue(b);
    return dr * dr + dg * dg + db * db;
}

} // namespace

void QuantiseSubpictureLayers(std::vector<QImage*> layers)
{
    std::map<QRgb, long> counts;
    for (QImage* image : layers) {
        if (!image || image->isNull())
            continue;
        *image = image->convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image->height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(image->constScanLine(y));
            for (int x = 0; x < image->width(); ++x) {
                // Alpha of 128 or more counts as opaque; the colour is counted with full alpha so
                // half-transparent pixels of one colour join its opaque ones.
                if (qAlpha(line[x]) >= 128)
                    counts[line[x] | 0xFF000000u]++;
            }
        }
    }
    std::vector<std::pair<long, QRgb>> byCount;
    for (const auto& entry : counts)
        byCount.emplace_back(entry.second, entry.first);
    // Ties in count go to the lower QRgb value, so the order does not depend on the map: with
    // counts blue 50, red 50, white 10, grey 5, blue (0xFF0000FF) sorts before red (0xFFFF0000)
    // and grey is left out.
    std::sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    std::vector<QRgb> palette;
    for (size_t i = 0; i < byCount.size() && palette.size() < kOpaqueColours; ++i)
        palette.push_back(byCount[i].second);

    for (QImage* image : layers) {
        if (!image || image->isNull())
            continue;
        for (int y = 0; y < image->height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(image->scanLine(y));
            for (int x = 0; x < image->width(); ++x) {
                if (qAlpha(line[x]) < 128) {
                    line[x] = 0;
                    continue;
                }
                QRgb opaque = line[x] | 0xFF000000u;
                // A pixel reaching here was counted in the first pass, so the palette is not
                // empty; with strict less-than, equal distances keep the more frequent colour.
                QRgb best = palette.front();
                for (QRgb candidate : palette) {
                    if (Distance(opaque, candidate) < Distance(opaque, best))
                        best = candidate;
                }
                line[x] = best;
            }
        }
    }
}
