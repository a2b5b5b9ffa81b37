// A menu thumbnail drawn inside its frame picture shows its title through
// the window the record's shape gives, as the menu editor shows it; overlay
// pictures too big to hold are refused.
#include "base_exception.h"
#include "clip_source.h"
#include "element_painter.h"
#include "media_fixtures.h"
#include "seix_file.h"
#include "test_environment.h"
#include "thumbnail_share.h"
#include "timeline_renderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

#include <QColor>
#include <QImage>
#include <QPainter>

using namespace MediaCore;
using mediafixtures::ClipSpec;
using mediafixtures::MakeClip;
using mediafixtures::MakePicture;
using mediafixtures::SamePicture;

namespace {

// A 100 x 80 frame, yellow around a transparent 80 x 60 window at (10, 10).
std::string Frame(const std::string& folder)
{
    QImage frame(100, 80, QImage::Format_ARGB32);
    frame.fill(Qt::yellow);
    for (int y = 10; y < 70; ++y)
        for (int x = 10; x < 90; ++x)
            frame.setPixel(x, y, qRgba(0, 0, 0, 0));
    frame.save(QString::fromStdString(folder + "/frame.png"));
    return folder + "/frame.png";
}

QColor Painted(const SeixOverlay& overlay, int x, int y)
{
    SeixSegment segment;
    SeixElement element;
    element.kind = SeixElement::kOverlay;
    element.overlay = overlay;
    segment.elements.push_back(element);
    ElementPainter painter(segment, NestingChain{});
    QImage target(200, 160, QImage::Format_ARGB32_Premultiplied);
    target.fill(QColor(0, 0, 0));
    painter.DrawOverlays(target, 0);
    return QColor(target.pixel(x, y));
}

} // namespace

TEST(ThumbnailOverlay, TheTitleShowsThroughTheWindowShape)
{
    const std::string folder = testsupport::MakeTempDir("thumbnail overlay");
    QImage still(160, 120, QImage::Format_RGB32);
    still.fill(Qt::blue);
    still.save(QString::fromStdString(folder + "/still.png"));
    // The window's shape: its left half only.
    QImage shape(80, 60, QImage::Format_ARGB32);
    shape.fill(Qt::transparent);
    {
        QPainter p(&shape);
        p.fillRect(0, 0, 40, 60, Qt::white);
    }
    shape.save(QString::fromStdString(folder + "/shape.png"));

    SeixOverlay overlay;
    overlay.source = folder + "/still.png";
    overlay.x = 50;
    overlay.y = 40;
    overlay.width = 100;
    overlay.height = 80;
    overlay.extraPath1 = folder + "/shape.png?fx=0.1&fy=0.125&fw=0.8&fh=0.75";
    overlay.extraPath2 = Frame(folder);
    EXPECT_EQ(Painted(overlay, 52, 42), QColor(Qt::yellow));          // the frame
    EXPECT_EQ(Painted(overlay, 50 + 30, 40 + 40), QColor(Qt::blue));  // the window's left half
    EXPECT_EQ(Painted(overlay, 50 + 80, 40 + 40), QColor(0, 0, 0));   // outside the shape

    // Without a shape picture the frame itself masks, as before.
    overlay.extraPath1 = "?fx=0.1&fy=0.125&fw=0.8&fh=0.75";
    EXPECT_EQ(Painted(overlay, 50 + 50, 40 + 40), QColor(0, 0, 0));
}

// A logo, mask or frame picture too big to hold is refused from its header
// with its size, and the overlay skipped, before any memory is taken for it
// (Qt itself reads 12,000 x 9,000, 430 MB as drawn, and twice that once
// converted).
TEST(OverlayPictures, TooBigToHoldAreRefusedFromTheirHeader)
{
    const std::string folder = testsupport::MakeTempDir("huge overlay");
    QImage still(160, 120, QImage::Format_RGB32);
    still.fill(Qt::blue);
    still.save(QString::fromStdString(folder + "/still.png"));
    for (auto [width, height] : {std::pair{30000, 20000}, std::pair{12000, 9000}}) {
        const std::string size = std::to_string(width) + " x " + std::to_string(height);
        const std::string huge = mediafixtures::MakeHugePng(folder + "/" + size + ".png", width, height);
        try {
            ReadOverlayImage(huge);
            ADD_FAILURE() << "a " << size << " picture was read";
        } catch (const CBaseException& e) {
            EXPECT_NE(e.message().find("is " + size + " pixels"), std::string::npos) << e.message();
        }
        SeixOverlay logo;
        logo.source = huge;
        logo.width = 100;
        logo.height = 80;
        SeixOverlay framed = logo;   // a fitting picture in a huge frame
        framed.source = folder + "/still.png";
        framed.extraPath1 = "?fx=0&fy=0&fw=1&fh=1";
        framed.extraPath2 = huge;
        for (const SeixOverlay& overlay : {logo, framed})
            EXPECT_EQ(Painted(overlay, 50, 40), QColor(0, 0, 0)) << size << ": " << overlay.source;
    }
}

// Two menu pages three times as long as the title their thumbnails play:
// a framed thumbnail on each, a window of the same size and a smaller one
// on the second. The title's pictures are made once for both pages, every
// pass of its loop and both sizes, and are the very pictures drawn where
// nothing is shared (a timeline that is not a menu's); the smaller ones,
// shrunk from the bigger, differ from those made straight from the title
// by no more than the averaging of a second scaling.
TEST(ThumbnailOverlay, PagesAndLoopsShowingOneTitleMakeItsPicturesOnce)
{
    mediafixtures::EnsureGuiApplication();
    const std::string folder = testsupport::MakeTempDir("shared thumbnails");
    ClipSpec spec;
    spec.seconds = 1;
    spec.sampleRate = 0;
    SeixTimeline title;
    SeixSegment clip;
    clip.clip.source = MakeClip(folder + "/clip.mp4", spec);
    clip.clip.endMs = 1000;
    title.segments = {clip};
    SaveSeixFile(title, folder + "/title.seix");
    const std::string canvas = MakePicture(folder + "/canvas.png", 200, 160, 0xFF204060);

    SeixOverlay framed;
    framed.source = folder + "/title.seix";
    framed.width = 100;
    framed.height = 80;
    framed.extraPath1 = "?fx=0.1&fy=0.125&fw=0.8&fh=0.75";
    framed.extraPath2 = Frame(folder);
    SeixOverlay window = framed;   // 80 x 60, as the framed one's inside
    window.x = 110;
    window.y = 90;
    window.width = 80;
    window.height = 60;
    window.extraPath1.clear();
    window.extraPath2.clear();
    auto page = [&](int type, const std::vector<SeixOverlay>& overlays) {
        SeixTimeline t;
        t.type = type;
        SeixSegment s;
        s.clip.source = canvas;
        s.clip.importer = std::string("ImageImporter");
        s.clip.endMs = 3000;
        s.hasMediaFormat = true;
        s.mediaFormat[0] = 3000;
        s.mediaFormat[1] = 200;
        s.mediaFormat[2] = 160;
        for (const SeixOverlay& o : overlays) {
            SeixElement element;
            element.kind = SeixElement::kOverlay;
            element.overlay = o;
            s.elements.push_back(element);
        }
        t.segments = {s};
        return std::make_unique<TimelineRenderer>(t, NestingChain{});
    };
    SeixOverlay moved = framed;
    moved.x = 60;
    SeixOverlay small = window;   // 40 x 30, a chapter page's size
    small.x = 4;
    small.y = 110;
    small.width = 40;
    small.height = 30;
    const std::vector<std::vector<SeixOverlay>> pages = {{framed}, {moved, window, small}};

    // As the converter of the menu stage does, one page after the other.
    ThumbnailShare::Token stage = ThumbnailShare::Hold();
    const int64_t before = ThumbnailShare::Made();
    for (size_t p = 0; p < pages.size(); ++p) {
        auto shared = page(1, pages[p]);
        auto alone = page(0, pages[p]);
        for (int i = 0; i < 75; ++i) {
            const int64_t us = i * 40000;
            const Picture a = shared->VideoAt(us), b = alone->VideoAt(us);
            if (p == 0) {
                ASSERT_TRUE(SamePicture(a, b)) << "picture " << i;
                continue;
            }
            ASSERT_EQ(a->width, b->width);
            // Mean difference inside the small window; the rest must match.
            auto inSmall = [&](const Picture& x, const Picture& y, bool* restSame) {
                int64_t sum = 0;
                *restSame = true;
                for (int row = 0; row < x->height; ++row)
                    for (int byte = 0; byte < x->width * 4; ++byte) {
                        const int d = std::abs(x->data[0][row * x->linesize[0] + byte] -
                                               y->data[0][row * y->linesize[0] + byte]);
                        const int column = byte / 4;
                        if (column >= small.x && column < small.x + small.width && row >= small.y &&
                            row < small.y + small.height)
                            sum += d;
                        else if (d != 0)
                            *restSame = false;
                    }
                return double(sum) / (small.width * small.height * 4);
            };
            bool restSame = false;
            const double same = inSmall(a, b, &restSame);
            ASSERT_TRUE(restSame) << "picture " << i;
            // On this pattern of sharp, saturated bars the two scalings
            // differ a little (the straight one blurs the bars' edges
            // more), less than from the title's picture half a second on.
            const double later = inSmall(a, alone->VideoAt((i + 12) % 75 * 40000), &restSame);
            EXPECT_LE(same, 12.0) << "picture " << i;
            EXPECT_LT(same, later) << "picture " << i;
        }
    }
    // One second of 25 pictures a second, made once.
    EXPECT_EQ(ThumbnailShare::Made() - before, 25);
}
