// A menu thumbnail drawn inside its frame picture shows its title through
// the window the record's shape gives, as the menu editor shows it.
#include "element_painter.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>

using namespace MediaCore;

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
