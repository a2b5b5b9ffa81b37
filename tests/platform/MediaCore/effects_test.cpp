// Every named picture effect and every slideshow transition draws what its
// name promises.
#include "element_painter.h"
#include "media_fixtures.h"
#include "picture.h"
#include "video_effect.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <functional>
#include <vector>

using namespace MediaCore;

namespace {

const int kW = 160;
const int kH = 120;

uint32_t Pixel(const Picture& p, int x, int y)
{
    return reinterpret_cast<const uint32_t*>(p->data[0] + y * p->linesize[0])[x] & 0xFFFFFFu;
}

int Channel(uint32_t rgb, int shift)
{
    return int((rgb >> shift) & 0xFF);
}

bool Near(uint32_t rgb, uint32_t expected, int tolerance = 30)
{
    for (int shift : {0, 8, 16})
        if (std::abs(Channel(rgb, shift) - Channel(expected, shift)) > tolerance)
            return false;
    return true;
}

int Brightness(uint32_t rgb)
{
    return Channel(rgb, 0) + Channel(rgb, 8) + Channel(rgb, 16);
}

// Dull blue on the left, dull orange on the right, a white square up left:
// no symmetry, sharp edges, no pure colour.
Picture Sample()
{
    QImage image(kW, kH, QImage::Format_RGB32);
    image.fill(QColor(0x30, 0x50, 0x90));
    for (int y = 0; y < kH; ++y)
        for (int x = kW / 2; x < kW; ++x)
            image.setPixel(x, y, qRgb(0xB0, 0x70, 0x30));
    for (int y = 10; y < 40; ++y)
        for (int x = 10; x < 40; ++x)
            image.setPixel(x, y, qRgb(0xF0, 0xF0, 0xF0));
    return PictureFromImage(image);
}

Picture Plain(uint32_t rgb)
{
    QImage image(kW, kH, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(rgb));
    return PictureFromImage(image);
}

struct EffectRow {
    const char* name;
    EffectParams params;
    // Checks the effect's picture against the plain one at (x, y).
    std::function<bool(uint32_t plain, uint32_t out)> check;
    int x = 120;
    int y = 80;
};

} // namespace

TEST(Effects, EveryNamedEffectChangesThePictureAsItsNameSays)
{
    auto swapRedBlue = [](uint32_t c) { return (c & 0x00FF00) | ((c >> 16) & 0xFF) | ((c & 0xFF) << 16); };
    std::vector<EffectRow> rows = {
        {"brightness_contrast", {{"brightness", "40"}, {"contrast", "0"}, {"saturation", "0"}},
         [](uint32_t p, uint32_t o) { return Brightness(o) > Brightness(p) + 150; }},
        {"brightness_contrast", {{"brightness", "0"}, {"contrast", "0"}, {"saturation", "-100"}},
         [](uint32_t, uint32_t o) { return Near(o, (o & 0xFF) * 0x010101u, 6); }},
        {"gray", {}, [](uint32_t, uint32_t o) { return Near(o, (o & 0xFF) * 0x010101u, 6); }},
        {"invert", {}, [](uint32_t p, uint32_t o) { return Near(o, 0xFFFFFF - p, 6); }},
        {"flip_color", {}, [&](uint32_t p, uint32_t o) { return Near(o, swapRedBlue(p), 6); }},
        // Sepia: the blue half turns brownish.
        {"aged_film", {}, [](uint32_t, uint32_t o) { return Channel(o, 16) > Channel(o, 0) + 15; }, 40, 80},
        // Blur and sharpen act at edges: just left of the blue-orange border.
        {"simple_gauss_blur", {}, [](uint32_t p, uint32_t o) { return Channel(o, 16) > Channel(p, 16) + 10; }, 79, 80},
        {"simple_laplacian_sharpen", {}, [](uint32_t p, uint32_t o) { return Channel(o, 16) < Channel(p, 16) - 10; },
         79, 80},
    };
    Picture sample = Sample();
    for (const EffectRow& row : rows) {
        SCOPED_TRACE(row.name);
        auto effect = VideoEffect::Create(row.name, row.params);
        ASSERT_TRUE(effect);
        Picture out = effect->Apply(sample);
        ASSERT_EQ(out->width, kW);
        ASSERT_EQ(out->height, kH);
        uint32_t plain = Pixel(sample, row.x, row.y), got = Pixel(out, row.x, row.y);
        EXPECT_TRUE(row.check(plain, got)) << std::hex << plain << " -> " << got;
    }

    // Geometry: mirrors and quarter turns move the white square.
    struct Move {
        const char* name;
        EffectParams params;
        int width, height, x, y;   // where the square's middle (25, 25) goes
    };
    for (const Move& m : {Move{"reverse", {{"mirror", "1"}, {"vertical", "0"}}, kW, kH, kW - 1 - 25, 25},
                          Move{"reverse", {{"mirror", "0"}, {"vertical", "1"}}, kW, kH, 25, kH - 1 - 25},
                          Move{"reverse", {{"mirror", "1"}, {"vertical", "1"}}, kW, kH, kW - 1 - 25, kH - 1 - 25},
                          Move{"EffectNameRotate90X", {{"Rotate90XDerection", "2"}}, kH, kW, kH - 1 - 25, 25},
                          Move{"EffectNameRotate90X", {{"Rotate90XDerection", "1"}}, kH, kW, 25, kW - 1 - 25}}) {
        SCOPED_TRACE(VideoEffect::ChainFor(m.name, m.params));
        Picture out = VideoEffect::Create(m.name, m.params)->Apply(sample);
        ASSERT_EQ(out->width, m.width);
        ASSERT_EQ(out->height, m.height);
        EXPECT_TRUE(Near(Pixel(out, m.x, m.y), 0xF0F0F0));
        EXPECT_FALSE(Near(Pixel(out, 25, 25), 0xF0F0F0));
    }
    EXPECT_FALSE(VideoEffect::Create("no_such_effect", {}));
}

TEST(Effects, EveryTransitionMovesFromTheFirstPictureToTheSecond)
{
    const uint32_t red = 0xFF0000, blue = 0x0000FF, black = 0x000000;
    struct Spot {
        double x, y;   // fractions of the picture
        uint32_t rgb;
    };
    struct Row {
        const char* name;
        double progress;
        std::vector<Spot> spots;
    };
    std::vector<Row> rows = {
        {"EffectNameMkFade", 0.5, {{0.5, 0.5, 0x800080}}},
        {"EffectNameMkLeftRightMove", 0.5, {{0.25, 0.5, red}, {0.75, 0.5, blue}}},
        {"EffectNameMkRoll", 0.5, {{0.5, 0.25, blue}, {0.5, 0.75, red}}},
        {"EffectNameMkClock", 0.25, {{0.75, 0.25, blue}, {0.25, 0.25, red}, {0.75, 0.75, red}}},
        {"EffectNameMkTurn", 0.25, {{0.02, 0.5, black}, {0.5, 0.5, red}}},
        {"EffectNameMkTurn", 0.75, {{0.02, 0.5, black}, {0.5, 0.5, blue}}},
        {"EffectNameMkCloseDoor", 0.25, {{0.1, 0.5, black}, {0.9, 0.5, black}, {0.5, 0.5, red}}},
        {"EffectNameMkCloseDoor", 0.75, {{0.1, 0.5, black}, {0.5, 0.5, blue}}},
        {"EffectNameMkShutter", 0.5, {{0.5, 0.025, blue}, {0.5, 0.075, red}, {0.5, 0.525, blue}, {0.5, 0.575, red}}},
    };
    Picture from = Plain(red), to = Plain(blue);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name + std::string(" at ") + std::to_string(row.progress));
        Picture mixed = MixTransition(row.name, from, to, row.progress);
        ASSERT_EQ(mixed->width, kW);
        ASSERT_EQ(mixed->height, kH);
        for (const Spot& s : row.spots) {
            uint32_t got = Pixel(mixed, static_cast<int>(s.x * kW), static_cast<int>(s.y * kH));
            EXPECT_TRUE(Near(got, s.rgb, 20)) << s.x << "," << s.y << ": " << std::hex << got;
        }
        // Every kind starts at the first picture and ends at the second.
        EXPECT_TRUE(Near(Pixel(MixTransition(row.name, from, to, 0.0), kW / 3, kH / 3), red, 5));
        EXPECT_TRUE(Near(Pixel(MixTransition(row.name, from, to, 1.0), kW / 3, kH / 3), blue, 5));
    }
}

// A colour effect gives the same colours whether it meets a YUV picture (the
// live preview's cut) or the BGRA picture made from it (the timeline's cut
// off the colour grid, or its canvas), for SD and HD matrices, limited and
// full range.
TEST(Effects, ColourEffectsAgreeOnAYuvPictureAndOnItsBgra)
{
    struct Source {
        const char* name;
        int width, height;
        AVColorSpace matrix;
        AVColorRange range;
    } sources[] = {{"HD BT.709 limited", 1280, 720, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG},
                   {"HD BT.709 full", 1280, 720, AVCOL_SPC_BT709, AVCOL_RANGE_JPEG},
                   {"HD, no matrix named", 1280, 720, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_MPEG},
                   {"SD BT.601 limited", 720, 576, AVCOL_SPC_SMPTE170M, AVCOL_RANGE_MPEG}};
    struct Row {
        const char* name;
        EffectParams params;
    } rows[] = {{"gray", {}},
                {"brightness_contrast", {{"brightness", "20"}, {"contrast", "40"}, {"saturation", "0"}}},
                {"brightness_contrast", {{"brightness", "-30"}, {"contrast", "0"}, {"saturation", "50"}}},
                {"invert", {}}};
    // Four flat blocks of colour that every matrix keeps inside RGB, so the
    // BGRA picture is the YUV one without clipping.
    const uint8_t blocks[4][3] = {{100, 150, 160}, {60, 170, 110}, {180, 100, 140}, {140, 110, 90}};
    for (const Source& s : sources) {
        Picture yuv = mediafixtures::YuvPicture(s.width, s.height, [&](int p, int x, int) {
            return blocks[std::min(3, (p ? 2 * x : x) * 4 / s.width)][p];
        });
        ASSERT_TRUE(yuv);
        yuv->colorspace = s.matrix;
        yuv->color_range = s.range;
        Scaler scaler;
        const Picture bgra = scaler.ToBgra(yuv);
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(s.name) + ", " + VideoEffect::ChainFor(row.name, row.params));
            Picture fromYuv = scaler.ToBgra(VideoEffect::Create(row.name, row.params)->Apply(yuv));
            Picture fromBgra = VideoEffect::Create(row.name, row.params)->Apply(bgra);
            ASSERT_EQ(fromBgra->format, AV_PIX_FMT_BGRA);
            for (int block = 0; block < 4; ++block) {
                const int x = s.width * block / 4 + s.width / 8, y = s.height / 2;
                // The conversions each way round to a level or two; a wrong
                // matrix or range moves these colours by ten and more.
                EXPECT_TRUE(Near(Pixel(fromYuv, x, y), Pixel(fromBgra, x, y), 5))
                    << "block " << block << std::hex << ": " << Pixel(fromYuv, x, y) << " from YUV, "
                    << Pixel(fromBgra, x, y) << " from BGRA";
            }
        }
    }
}
