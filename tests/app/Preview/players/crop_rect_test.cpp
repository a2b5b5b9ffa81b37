// The crop rectangle's hit codes and drags, as the frame widget feeds them.
#include "ccroprect.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

rect_t R(float l, float t, float r, float b)
{
    return rect_t{l, t, r, b};
}

::testing::AssertionResult Same(const rect_t& want, const rect_t& got)
{
    const float eps = 0.01f;
    if (std::fabs(want.left - got.left) < eps && std::fabs(want.top - got.top) < eps &&
        std::fabs(want.right - got.right) < eps && std::fabs(want.bottom - got.bottom) < eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "want (" << want.left << ", " << want.top << ", " << want.right << ", "
                                         << want.bottom << ") got (" << got.left << ", " << got.top << ", "
                                         << got.right << ", " << got.bottom << ")";
}

// A crop over bounds 200 x 100 placed at (10, 5) in the widget.
struct Crop {
    CCropRect crop{R(10, 5, 210, 105)};
    explicit Crop(const rect_t& c, bool editable = true)
    {
        crop.SetEditable(editable);
        crop.SetRects(R(c.left + 10, c.top + 5, c.right + 10, c.bottom + 5), nullptr);
    }
    // Widget coordinates from bounds-relative ones.
    void Drag(float x0, float y0, float x1, float y1, bool keep = false)
    {
        crop.OnMousePress(true, x0 + 10, y0 + 5, true, keep);
        crop.OnMouseMove(x1 + 10, y1 + 5, true, keep);
        crop.OnMousePress(false, x1 + 10, y1 + 5, true, keep);
    }
    int Hit(float x, float y, bool edges = true)
    {
        crop.OnMouseMove(x + 10, y + 5, edges, false);
        int32_t code = -1;
        const bool hit = crop.GetHitCode(code);
        EXPECT_EQ(hit, code != 0);
        EXPECT_EQ(crop.IsHit(), code != 0);
        return code;
    }
};

} // namespace

TEST(CropRect, ANewRectangleCoversTheBounds)
{
    CCropRect crop(R(10, 5, 210, 105));
    EXPECT_TRUE(Same(R(0, 0, 200, 100), crop.GetCrop()));
    rect_t shown{};
    crop.MapToRect(shown, nullptr);
    EXPECT_TRUE(Same(R(10, 5, 210, 105), shown));
}

TEST(CropRect, HitCodes)
{
    struct Case {
        rect_t crop;
        float x, y;
        bool edges;
        int code;
    } cases[] = {
        {R(50, 20, 150, 80), 55.9f, 50, true, 1},    // 5.9 from the left edge
        {R(50, 20, 150, 80), 56, 50, true, 9},       // 6 inside: the inside
        {R(50, 20, 150, 80), 44, 50, true, 0},       // 6 outside: nothing
        {R(50, 20, 150, 80), 52, 22, true, 2},
        {R(50, 20, 150, 80), 148, 22, true, 4},
        {R(50, 20, 150, 80), 52, 78, true, 6},
        {R(50, 20, 150, 80), 148, 78, true, 8},
        {R(50, 20, 150, 80), 100, 22, true, 3},
        {R(50, 20, 150, 80), 100, 80, true, 7},      // on the bottom line
        {R(50, 20, 150, 80), 153, 50, true, 5},      // 3 outside the right edge
        {R(50, 20, 150, 80), 153, 10, true, 0},      // beyond both rows and columns
        {R(50, 20, 60, 80), 55, 22, true, 2},        // narrow: top-left beats top-right
        {R(50, 20, 60, 80), 55, 50, true, 1},        // and left beats right
        {R(50, 20, 150, 80), 52, 50, false, 9},      // without edges: inside
        {R(50, 20, 150, 80), 48, 50, false, 0},
    };
    for (const Case& c : cases) {
        Crop crop(c.crop);
        EXPECT_EQ(crop.Hit(c.x, c.y, c.edges), c.code) << "at " << c.x << ", " << c.y;
    }
}

TEST(CropRect, DragsKeepTheMinimumAndTheBounds)
{
    struct Case {
        const char* what;
        rect_t start;
        float x0, y0, x1, y1;
        rect_t want;
    } cases[] = {
        {"left edge past the right", R(50, 20, 150, 80), 50, 50, 190, 50, R(140, 20, 150, 80)},
        {"left edge beyond the bounds", R(50, 20, 150, 80), 50, 50, -30, 50, R(0, 20, 150, 80)},
        {"right edge beyond the bounds", R(50, 20, 150, 80), 150, 50, 260, 50, R(50, 20, 200, 80)},
        {"top edge past the bottom", R(50, 20, 150, 80), 100, 20, 100, 95, R(50, 70, 150, 80)},
        {"bottom edge beyond the bounds", R(50, 20, 150, 80), 100, 80, 100, 140, R(50, 20, 150, 100)},
        {"move beyond the left", R(50, 20, 150, 80), 100, 50, 40, 50, R(0, 20, 100, 80)},
        {"move beyond right and bottom", R(50, 20, 150, 80), 100, 50, 200, 100, R(100, 40, 200, 100)},
        {"bottom-right beyond the bounds", R(50, 20, 150, 80), 150, 80, 300, 300, R(50, 20, 200, 100)},
        {"top-left past the other corner", R(50, 20, 150, 80), 50, 20, 190, 95, R(140, 70, 150, 80)},
        {"top-right to the outside", R(50, 20, 150, 80), 150, 20, 250, -40, R(50, 0, 200, 80)},
        {"bottom-left to the outside", R(50, 20, 150, 80), 50, 80, -20, 130, R(0, 20, 150, 100)},
        // A side already outside (as SetRects may leave it) is not pulled in.
        {"move with the left already outside", R(-20, 20, 80, 80), 30, 50, 25, 50, R(-25, 20, 75, 80)},
    };
    for (const Case& c : cases) {
        Crop crop(c.start);
        crop.Drag(c.x0, c.y0, c.x1, c.y1);
        EXPECT_TRUE(Same(c.want, crop.crop.GetCrop())) << c.what;
    }
}

TEST(CropRect, KeepAspectFollowsTheRatio)
{
    // Outward by 10: the height grows by 10 x 60 / 100, half on each side.
    Crop grow(R(50, 20, 150, 80));
    grow.Drag(50, 50, 40, 50, true);
    EXPECT_TRUE(Same(R(40, 17, 150, 83), grow.crop.GetCrop()));

    // The grown height slides back inside.
    Crop slide(R(50, 0, 150, 60));
    slide.Drag(50, 30, 40, 30, true);
    EXPECT_TRUE(Same(R(40, 0, 150, 66), slide.crop.GetCrop()));

    // Taller than the bounds: full height, the dragged edge set back.
    Crop tall(R(100, 10, 150, 90));
    tall.Drag(100, 50, 0, 50, true);
    EXPECT_TRUE(Same(R(87.5f, 0, 150, 100), tall.crop.GetCrop()));

    // A corner: the axis that grows more leads, the other follows the ratio.
    Crop corner(R(50, 20, 150, 80));
    corner.Drag(150, 80, 170, 82, true);
    EXPECT_TRUE(Same(R(50, 20, 170, 92), corner.crop.GetCrop()));
}

TEST(CropRect, WithoutEditingAPressNeverDrags)
{
    Crop crop(R(50, 20, 150, 80), false);
    crop.crop.OnMousePress(true, 60, 55, true, false);
    EXPECT_TRUE(crop.crop.IsPressed());
    EXPECT_FALSE(crop.crop.IsDragging());
    crop.crop.OnMouseMove(60 + 10, 30, true, false);   // hit testing goes on
    EXPECT_TRUE(Same(R(50, 20, 150, 80), crop.crop.GetCrop()));
    EXPECT_EQ(crop.Hit(100, 80), 7);
}

TEST(CropRect, SetRectsRescaleAndMapping)
{
    CCropRect crop(R(10, 5, 210, 105));
    crop.SetRects(R(30, 25, 35, 65), nullptr);     // 5 wide: widened to the right
    EXPECT_TRUE(Same(R(20, 20, 30, 60), crop.GetCrop()));
    crop.SetRects(R(-10, 5, 60, 55), nullptr);     // not clamped
    EXPECT_TRUE(Same(R(-20, 0, 50, 50), crop.GetCrop()));

    // Source pixels of a 720 x 576 source into the 200 x 100 bounds, and back.
    const rect_t source = R(0, 0, 720, 576);
    crop.SetRects(R(72, 57.6f, 360, 288), &source);
    EXPECT_TRUE(Same(R(20, 10, 100, 50), crop.GetCrop()));
    rect_t back{};
    crop.MapToRect(back, &source);
    EXPECT_TRUE(Same(R(72, 57.6f, 360, 288), back));
    rect_t shown{};
    crop.MapToRect(shown, nullptr);
    EXPECT_TRUE(Same(R(30, 15, 110, 55), shown));

    crop.Rescale(R(0, 0, 400, 200));
    EXPECT_TRUE(Same(R(40, 20, 200, 100), crop.GetCrop()));
    EXPECT_TRUE(Same(R(0, 0, 400, 200), crop.GetBounds()));
}
