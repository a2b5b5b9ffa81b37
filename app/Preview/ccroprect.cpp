/*
 * Keeps a crop rectangle in coordinates relative to the top-left of a bounds rectangle and edits
 * it with the mouse. A press hit-tests the corners, sides and inside and saves the press point and
 * crop. Later moves work from that saved state: the inside moves the whole rectangle, while sides
 * and corners resize it with a minimum size and bounds clamping, optionally keeping the
 * width:height ratio captured at press. `MapToRect` and `SetRects` convert to and from a caller's
 * rectangle, and `Rescale` follows a resize of the bounds.
 */
#include "ccroprect.h"

#include <cmath>

namespace {
float Width(const rect_t& r)
{
    return r.right - r.left;
}
float Height(const rect_t& r)
{
    return r.bottom - r.top;
}
} // namespace

// The crop starts as the whole bounds, relative to their top-left corner.
CCropRect::CCropRect(const rect_t& bounds) : bounds_(bounds), crop_{0, 0, Width(bounds), Height(bounds)} {}

CCropRect::~CCropRect() = default;

void CCropRect::OnMouseMove(float x, float y, bool withEdges, bool keepAspect)
{
    // All hit testing and dragging work in coordinates relative to the top-left of `bounds_`.
    const float px = x - bounds_.left;
    const float py = y - bounds_.top;
    if (pressed_ && dragging_) {
        // Taken on each move, so keeping the ratio can be switched on or off mid-drag; the ratio
        // itself stays the one captured at press.
        keepAspect_ = keepAspect;
        DragStep(px, py);
    } else {
        HitTest(px, py, withEdges);
    }
}

void CCropRect::OnMousePress(bool pressed, float x, float y, bool withEdges, bool keepAspect)
{
    if (pressed) {
        // The button is not down yet: this is a hit test at the press point,
        // which also records where the drag starts.
        pressed_ = false;
        // With `pressed_` cleared, this call hit-tests, setting `hitCode_` and saving the start
        // point and `startCrop_` for the drag.
        OnMouseMove(x, y, withEdges, keepAspect);
        // `keepAspect_` here still holds the last drag's value, or false after `SetRects` or
        // `Rescale`. A fresh ratio is captured only when it is false.
        if (!keepAspect_) {
            aspectWidth_ = Width(crop_);
            aspectHeight_ = Height(crop_);
        }
        pressed_ = true;
        // A drag starts only on a hit while `editable_` is set; otherwise moves with the button
        // down keep hit-testing.
        dragging_ = hitCode_ != kHitNone && editable_;
    } else {
        // The release point is applied as a last drag step before the drag ends.
        OnMouseMove(x, y, withEdges, keepAspect);
        pressed_ = false;
    }
}

bool CCropRect::GetHitCode(int32_t& code) const
{
    code = hitCode_;
    return hitCode_ != kHitNone;
}

void CCropRect::MapToRect(rect_t& out, const rect_t* target) const
{
    if (!target) {
        // With no target, the crop is returned in the coordinates of `bounds_` itself.
        out = {crop_.left + bounds_.left, crop_.top + bounds_.top, crop_.right + bounds_.left,
               crop_.bottom + bounds_.top};
        return;
    }
    // Scaled by target size over bounds size: with bounds 720 wide and target 360 wide, crop left
    // 100 maps to `target->left` + 50.
    const float sx = Width(*target) / Width(bounds_);
    const float sy = Height(*target) / Height(bounds_);
    out.left = target->left + crop_.left * sx;
    out.right = target->left + crop_.right * sx;
    out.top = target->top + crop_.top * sy;
    out.bottom = target->top + crop_.bottom * sy;
}

void CCropRect::SetRects(const rect_t& rect, const rect_t* source)
{
    if (source) {
        // The inverse of `MapToRect`: with source 360 wide and bounds 720, a left 50 past
        // `source->left` gives crop left 100.
        const float sx = Width(bounds_) / Width(*source);
        const float sy = Height(bounds_) / Height(*source);
        crop_.left = (rect.left - source->left) * sx;
        crop_.right = (rect.right - source->left) * sx;
        crop_.top = (rect.top - source->top) * sy;
        crop_.bottom = (rect.bottom - source->top) * sy;
    } else {
        crop_ = {rect.left - bounds_.left, rect.top - bounds_.top, rect.right - bounds_.left,
                 rect.bottom - bounds_.top};
    }
    // The minimum size is enforced by growing bottom and right; the rectangle is not clamped to
    // the bounds here.
    if (crop_.bottom < crop_.top + kMinSize)
        crop_.bottom = crop_.top + kMinSize;
    if (crop_.right < crop_.left + kMinSize)
        crop_.right = crop_.left + kMinSize;
    // The next press then captures the ratio from this new rectangle.
    keepAspect_ = false;
}

void CCropRect::Rescale(const rect_t& newBounds)
{
    const float sx = Width(newBounds) / Width(bounds_);
    const float sy = Height(newBounds) / Height(bounds_);
    crop_.left *= sx;
    crop_.right *= sx;
    crop_.top *= sy;
    crop_.bottom *= sy;
    bounds_ = newBounds;
    // As in `SetRects`, the crop scales with the bounds and the ratio is captured afresh at the
    // next press.
    keepAspect_ = false;
}

void CCropRect::HitTest(float px, float py, bool withEdges)
{
    startX_ = px;
    startY_ = py;
    startCrop_ = crop_;
    // The distances to the top and bottom sum to exactly the height only when `py` lies between
    // them. With top 10 and bottom 110, `py` 50 gives 40 + 60 = 100 (inside), while `py` 120 gives
    // 110 + 10 = 120 (outside).
    const float dTop = std::fabs(py - crop_.top);
    const float dBottom = std::fabs(py - crop_.bottom);
    const float dLeft = std::fabs(px - crop_.left);
    const float dRight = std::fabs(px - crop_.right);
    const bool inRows = dTop + dBottom <= Height(crop_);
    const bool inColumns = dLeft + dRight <= Width(crop_);
    if (!withEdges) {
        // Without edges, only a move of the whole rectangle can be hit.
        hitCode_ = inRows && inColumns ? kHitInside : kHitNone;
        return;
    }
    const float r = kEdgeReach;
    // Corners are tested first, so a point within `kEdgeReach` of two sides is a corner hit. A
    // side hit also needs the other coordinate within the rectangle's span.
    if (dTop < r && dLeft < r)
        hitCode_ = kHitTopLeft;
    else if (dTop < r && dRight < r)
        hitCode_ = kHitTopRight;
    else if (dBottom < r && dLeft < r)
        hitCode_ = kHitBottomLeft;
    else if (dBottom < r && dRight < r)
        hitCode_ = kHitBottomRight;
    else if (dLeft < r && inRows)
        hitCode_ = kHitLeft;
    else if (dRight < r && inRows)
        hitCode_ = kHitRight;
    else if (dTop < r && inColumns)
        hitCode_ = kHitTop;
    else if (dBottom < r && inColumns)
        hitCode_ = kHitBottom;
    else if (inRows && inColumns)
        hitCode_ = kHitInside;
    else
        hitCode_ = kHitNone;
}

void CCropRect::DragStep(float px, float py)
{
    // Offsets are measured from the press point and applied to `startCrop_`, so small steps do not
    // add up rounding.
    const float dx = px - startX_;
    const float dy = py - startY_;
    switch (hitCode_) {
    case kHitInside: {
        const float FW = Width(bounds_), FH = Height(bounds_);
        const rect_t old = crop_;
        const float W = Width(old), H = Height(old);
        crop_ = {startCrop_.left + dx, startCrop_.top + dy, startCrop_.right + dx, startCrop_.bottom + dy};
        // A side is snapped flush when this step crosses it while the previous step was still
        // within it, and the old size W×H is kept. For example, with FW 720 and W 200, a right
        // edge at 760 becomes right 720 and left 520.
        if (crop_.left < 0 && !(old.left < 0)) {
            crop_.left = 0;
            crop_.right = W;
        }
        if (crop_.top < 0 && !(old.top < 0)) {
            crop_.top = 0;
            crop_.bottom = H;
        }
        if (crop_.right > FW && !(old.right > FW)) {
            crop_.right = FW;
            crop_.left = FW - W;
        }
        if (crop_.bottom > FH && !(old.bottom > FH)) {
            crop_.bottom = FH;
            crop_.top = FH - H;
        }
        break;
    }
    case kHitLeft:
    case kHitRight:
    case kHitTop:
    case kHitBottom:
        DragSide(hitCode_, dx, dy);
        break;
    case kHitTopLeft:
    case kHitTopRight:
    case kHitBottomLeft:
    case kHitBottomRight:
        DragCorner(hitCode_, dx, dy);
        break;
    default:
        break;
    }
}

void CCropRect::DragSide(int code, float dx, float dy)
{
    const float FW = Width(bounds_), FH = Height(bounds_);
    const float sL = startCrop_.left, sT = startCrop_.top, sR = startCrop_.right, sB = startCrop_.bottom;
    const float aW = aspectWidth_, aH = aspectHeight_;
    const bool horizontalEdge = code == kHitLeft || code == kHitRight;
    if (code == kHitLeft) {
        // The dragged side is clamped first to stay `kMinSize` from its opposite and then to the
        // bounds. A bounds clamp rewrites `dx` or `dy` to the distance actually travelled, so the
        // ratio follows the real change.
        crop_.left = sL + dx;
        if (crop_.left > crop_.right - kMinSize)
            crop_.left = crop_.right - kMinSize;
        if (crop_.left < 0) {
            crop_.left = 0;
            dx = -sL;
        }
    } else if (code == kHitRight) {
        crop_.right = sR + dx;
        if (crop_.right < crop_.left + kMinSize)
            crop_.right = crop_.left + kMinSize;
        if (crop_.right > FW) {
            crop_.right = FW;
            dx = FW - sR;
        }
    } else if (code == kHitTop) {
        crop_.top = sT + dy;
        if (crop_.top > crop_.bottom - kMinSize)
            crop_.top = crop_.bottom - kMinSize;
        if (crop_.top < 0) {
            crop_.top = 0;
            dy = -sT;
        }
    } else {
        crop_.bottom = sB + dy;
        if (crop_.bottom < crop_.top + kMinSize)
            crop_.bottom = crop_.top + kMinSize;
        if (crop_.bottom > FH) {
            crop_.bottom = FH;
            dy = FH - sB;
        }
    }
    // Without the ratio, only the dragged side moves.
    if (!keepAspect_)
        return;

    // The other pair follows the ratio, centred, and is fitted back inside.
    float* lo;
    float* hi;
    float limit, sLo, sHi;
    // Used when the other pair fills the whole bounds. The dragged side moves out from its start
    // by the growth of that pair (limit minus start span) times the ratio. For example, with a
    // 16:9 ratio, FH 576 and start height 288, the left edge goes 512 left of `sL`.
    auto recompute = [&] {
        switch (code) {
        case kHitLeft: crop_.left = sL - (FH - sB + sT) * aW / aH; break;
        case kHitRight: crop_.right = sR + (FH - sB + sT) * aW / aH; break;
        case kHitTop: crop_.top = sT - (FW - sR + sL) * aH / aW; break;
        default: crop_.bottom = sB + (FW - sR + sL) * aH / aW; break;
        }
    };
    if (horizontalEdge) {
        // The other pair grows by `dx`·aH/aW, half at each end. With a 16:9 ratio and the left
        // edge dragged by -32, half is -9, so top rises 9 and bottom falls 9, adding 18 to the
        // height.
        const float half = dx * aH / (2 * aW);
        if (code == kHitLeft) {
            crop_.top = sT + half;
            crop_.bottom = sB - half;
        } else {
            crop_.bottom = sB + half;
            crop_.top = sT - half;
        }
        lo = &crop_.top;
        hi = &crop_.bottom;
        limit = FH;
        sLo = sT;
        sHi = sB;
    } else {
        const float half = dy * aW / (2 * aH);
        if (code == kHitTop) {
            crop_.left = sL + half;
            crop_.right = sR - half;
        } else {
            crop_.right = sR + half;
            crop_.left = sL - half;
        }
        lo = &crop_.left;
        hi = &crop_.right;
        limit = FW;
        sLo = sL;
        sHi = sR;
    }
    // An overflow at one end shifts the pair inside, keeping its span. If the span is wider than
    // the bounds, or overflows both ends, it is set to 0..limit and the dragged side is recomputed
    // from that full span.
    if (*lo >= 0) {
        if (*hi > limit) {
            *lo = limit - (*hi - *lo);
            *hi = limit;
            if (*lo < 0) {
                *lo = 0;
                recompute();
            }
        }
    } else if (*hi <= limit) {
        *hi = *hi - *lo;
        *lo = 0;
        if (*hi > limit) {
            *hi = limit;
            recompute();
        }
    } else {
        *lo = 0;
        *hi = limit;
        recompute();
    }
    // A span below `kMinSize` is reset to `kMinSize` centred on the middle of the start span, then
    // shifted back inside the bounds.
    if (*hi - *lo < kMinSize) {
        *lo = (sLo + sHi - kMinSize) * 0.5f;
        *hi = (sLo + sHi + kMinSize) * 0.5f;
        if (*hi > limit) {
            *hi = limit;
            *lo = limit - kMinSize;
        }
        if (*lo < 0) {
            *lo = 0;
            *hi = kMinSize;
        }
    }
}

void CCropRect::DragCorner(int code, float dx, float dy)
{
    const float FW = Width(bounds_), FH = Height(bounds_);
    const float sL = startCrop_.left, sT = startCrop_.top, sR = startCrop_.right, sB = startCrop_.bottom;
    const float aW = aspectWidth_, aH = aspectHeight_;
    const bool keep = keepAspect_;
    // `dx` and `dy` are tied to the ratio through whichever axis grows the rectangle more. For
    // bottom-right with a 16:9 ratio, `dx` 32 and `dy` 9, aH·dx = 288 exceeds aW·dy = 144, so `dy`
    // becomes 18.
    if (keep) {
        // The axis that grows the rectangle more leads; the other follows.
        switch (code) {
        case kHitTopLeft:
            if (aW * dy <= aH * dx)
                dx = aW * dy / aH;
            else
                dy = aH * dx / aW;
            break;
        case kHitTopRight:
            if (aW * dy <= -aH * dx)
                dx = -aW * dy / aH;
            else
                dy = -aH * dx / aW;
            break;
        case kHitBottomLeft:
            if (-aW * dy <= aH * dx)
                dx = -aW * dy / aH;
            else
                dy = -aH * dx / aW;
            break;
        default:
            if (aH * dx <= aW * dy)
                dx = aW * dy / aH;
            else
                dy = aH * dx / aW;
            break;
        }
    }
    rect_t& c = crop_;
    switch (code) {
    case kHitTopLeft:
        c.top = sT + dy;
        c.left = sL + dx;
        // For each corner, the minimum-size clamps come first, then the bounds. With the ratio
        // kept, a bounds hit re-derives the corner's other coordinate from the fixed opposite
        // corner.
        if (c.top > c.bottom - kMinSize)
            c.top = c.bottom - kMinSize;
        if (c.left > c.right - kMinSize)
            c.left = c.right - kMinSize;
        if (c.top < 0) {
            c.top = 0;
            // With top at 0 the height equals bottom, so the width becomes bottom·aW/aH, measured
            // left from right.
            if (keep)
                c.left = c.right - aW * c.bottom / aH;
        }
        if (c.left < 0) {
            c.left = 0;
            if (keep)
                c.top = c.bottom - aH * c.right / aW;
        }
        break;
    case kHitTopRight:
        c.top = sT + dy;
        c.right = sR + dx;
        if (c.top > c.bottom - kMinSize)
            c.top = c.bottom - kMinSize;
        if (c.right < c.left + kMinSize)
            c.right = c.left + kMinSize;
        if (c.top < 0) {
            c.top = 0;
            if (keep)
                c.right = c.left + aW * c.bottom / aH;
        }
        // The width becomes FW minus left, and top is set so the height matches it at the ratio.
        if (c.right > FW) {
            c.right = FW;
            if (keep)
                c.top = c.bottom - aH * (FW - c.left) / aW;
        }
        break;
    case kHitBottomLeft:
        c.bottom = sB + dy;
        c.left = sL + dx;
        if (c.bottom < c.top + kMinSize)
            c.bottom = c.top + kMinSize;
        if (c.left > c.right - kMinSize)
            c.left = c.right - kMinSize;
        if (c.bottom > FH) {
            c.bottom = FH;
            if (keep)
                c.left = c.right - aW * (FH - c.top) / aH;
        }
        // With left at 0 the width equals right, so the bottom is placed right·aH/aW below top.
        if (c.left < 0) {
            c.left = 0;
            if (keep)
                c.bottom = c.top + aH * c.right / aW;
        }
        break;
    default:
        c.bottom = sB + dy;
        c.right = sR + dx;
        if (c.bottom < c.top + kMinSize)
            c.bottom = c.top + kMinSize;
        if (c.right < c.left + kMinSize)
            c.right = c.left + kMinSize;
        // Right is clamped before bottom; a later bottom clamp re-derives right, so the last clamp
        // decides the size.
        if (c.right > FW) {
            c.right = FW;
            if (keep)
                c.bottom = c.top + (FW - c.left) * aH / aW;
        }
        if (c.bottom > FH) {
            c.bottom = FH;
            if (keep)
                c.right = c.left + (FH - c.top) * aW / aH;
        }
        break;
    }
}
