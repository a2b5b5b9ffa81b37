// CCropRect: the crop rectangle the video editor drags over the picture.
// It knows the rectangle the frame is drawn in (the bounds) and a crop inside
// it, both in display pixels, turns pointer positions into hit codes and
// drags into a new crop that stays at least 10 x 10 and inside the bounds.
#pragma once

#include "kmplayertypes.h"

#include <cstdint>

class CCropRect {
public:
    // Hit codes: what lies under the pointer.
    enum HitCode : int16_t {
        kHitNone = 0,
        kHitLeft = 1,
        kHitTopLeft = 2,
        kHitTop = 3,
        kHitTopRight = 4,
        kHitRight = 5,
        kHitBottomLeft = 6,
        kHitBottom = 7,
        kHitBottomRight = 8,
        kHitInside = 9,
    };
    // The smallest crop side and the reach of an edge, in pixels.
    static constexpr float kMinSize = 10.0f;
    static constexpr float kEdgeReach = 6.0f;

    // The crop starts as the whole bounds.
    explicit CCropRect(const rect_t& bounds);
    virtual ~CCropRect();

    void SetEditable(bool on) { editable_ = on; }
    bool IsEditable() const { return editable_; }

    // x, y in the widget's pixels. Hovering hit-tests; while dragging each
    // call is one drag step from the crop at the press.
    void OnMouseMove(float x, float y, bool withEdges, bool keepAspect);
    // A press (pressed true) or a release (false) at x, y.
    void OnMousePress(bool pressed, float x, float y, bool withEdges, bool keepAspect);

    // The hit code; true when something is hit.
    bool GetHitCode(int32_t& code) const;
    bool IsHit() const { return hitCode_ != kHitNone; }

    // Without a target: the crop in display coordinates. With one: the crop
    // scaled from the bounds into the target.
    void MapToRect(rect_t& out, const rect_t* target) const;
    // The crop from a rectangle in source pixels (scaled from `source` into
    // the bounds) or, without a source, in display coordinates; then made at
    // least 10 x 10. Not clamped to the bounds.
    void SetRects(const rect_t& rect, const rect_t* source);
    // New bounds; the crop scales with them.
    void Rescale(const rect_t& newBounds);

    // The crop relative to the bounds' top-left corner, and the bounds.
    rect_t GetCrop() const { return crop_; }
    rect_t GetBounds() const { return bounds_; }
    bool IsDragging() const { return dragging_; }
    bool IsPressed() const { return pressed_; }

private:
    void HitTest(float px, float py, bool withEdges);
    void DragStep(float px, float py);
    void DragSide(int code, float dx, float dy);
    void DragCorner(int code, float dx, float dy);

    rect_t bounds_;
    rect_t crop_;
    bool editable_ = false;
    bool dragging_ = false;
    int16_t hitCode_ = kHitNone;
    bool pressed_ = false;
    bool keepAspect_ = false;
    rect_t startCrop_{0, 0, 0, 0};
    float startX_ = 0, startY_ = 0;
    float aspectWidth_ = 0, aspectHeight_ = 0;
};
