// CKMMenuVisibleElem: everything drawn on a menu page above its background:
// geometry in the page canvas, the template's geometry and scale limits,
// edit permissions, layer, intro appearance, and child elements.
#pragma once

#include <QPoint>
#include <QRect>

#include <array>
#include <cstdint>
#include <vector>

// Element type flags, single bits so that a page selects kinds by mask.
enum KMMenuElemType {
    KM_ELEM_TEXT = 1,
    KM_ELEM_BUTTON = 2,
    KM_ELEM_THUMBNAIL_BUTTON = 4,
    KM_ELEM_TEXT_BUTTON = 8,
    KM_ELEM_DECORATION_VIDEO = 16,
    KM_ELEM_DECORATION_PIC = 32,
    KM_ELEM_THUMBNAIL = 64,
    KM_ELEM_ALL_BUTTONS = 14,
    KM_ELEM_ALL = 65535
};

class CKMMenuVisibleElem {
public:
    typedef std::array<int32_t, 24> MotionRecord;
    typedef std::array<int32_t, 7> FadeRecord;

    CKMMenuVisibleElem() = default;
    CKMMenuVisibleElem(const CKMMenuVisibleElem&) = delete;
    CKMMenuVisibleElem& operator=(const CKMMenuVisibleElem&) = delete;
    virtual ~CKMMenuVisibleElem();                              // slot 0
    virtual int32_t GetElemType() const { return type_; }       // slot 1
    virtual void SetZOrder(int32_t layer) { layer_ = layer; }   // slot 2
    virtual void ResetToDefault();                              // slot 3
    virtual void AddChildElem(CKMMenuVisibleElem* child);       // slot 4
    virtual std::vector<CKMMenuVisibleElem*> GetChildElems() const { return children_; }  // slot 5
    virtual void SetAlphaMode(int32_t mode) { alphaMode_ = mode; }  // slot 6

    QRect GetRect() const { return rect_; }
    QRect GetDefaultRect() const { return template_; }
    QPoint GetPosition() const { return rect_.topLeft(); }
    int GetWidth() const { return rect_.right() - rect_.left() + 1; }
    int GetHeight() const { return rect_.bottom() - rect_.top() + 1; }
    QRect GetStartRect() const { return start_; }
    void SetDefaultRect(int l, int t, int r, int b) { template_ = QRect(QPoint(l, t), QPoint(r, b)); }
    void SetStartRect(int l, int t, int r, int b) { start_ = QRect(QPoint(l, t), QPoint(r, b)); }
    void SetTemplateStartRect(int l, int t, int r, int b) { templateStart_ = QRect(QPoint(l, t), QPoint(r, b)); }
    // Sets the current rectangle within the scale limits of the template
    // rectangle and lays out the children.
    void SetRect(const QRect& rect);
    // The current rectangle exactly as given: past the scale limits and
    // without laying out the children, for a frame that must hold them.
    void SetRectAsIs(const QRect& rect)
    {
        rect_ = rect;
        UpdateAppearance();
    }
    void MoveTo(const QPoint& point);
    // All four rectangles at once, as a fixed-position template element has them.
    void SetAllRects(const QRect& rect);

    void SetMovable(bool on) { movable_ = on; }
    bool IsMovable() const { return movable_; }
    void SetSecondFlag(bool on) { second_ = on; }
    void SetSelectable(bool on) { selectable_ = on; }
    bool IsSelectable() const { return selectable_; }
    void SetEditable(bool on) { editable_ = on; }
    bool IsEditable() const { return editable_; }
    void SetStyleChangeable(bool on) { styleChangeable_ = on; }
    bool IsStyleChangeable() const { return styleChangeable_; }
    double GetMaxScale() const { return maxScale_; }
    double GetMinScale() const { return minScale_; }

    int32_t GetAlphaMode() const { return alphaMode_; }
    void SetMotionEffect(const MotionRecord& values);
    void SetFadeEffect(const FadeRecord& values);
    MotionRecord GetMotionRecord() const { return motion_; }
    FadeRecord GetFadeRecord() const { return fade_; }
    void SetFirstMotionFrame(int32_t f) { firstFrame_ = f; }
    int32_t GetFirstMotionFrame() const { return firstFrame_; }
    void SetLastMotionFrame(int32_t f) { lastFrame_ = f; }
    int32_t GetLastMotionFrame() const { return lastFrame_; }
    int32_t GetZOrder() const { return layer_; }
    CKMMenuVisibleElem* GetParentElem() const { return parent_; }
    void SetBuilderValues(int32_t a, int32_t b) { builder_[0] = a; builder_[1] = b; }

protected:
    explicit CKMMenuVisibleElem(int32_t type) : type_(type) {}
    void RemoveChild(CKMMenuVisibleElem* child);

private:
    void UpdateAppearance();

    int32_t type_ = 0;
    QRect rect_;
    QRect template_;
    QRect start_;
    QRect templateStart_;
    bool movable_ = true;
    bool second_ = true;
    bool selectable_ = true;
    bool editable_ = true;
    bool styleChangeable_ = true;
    double maxScale_ = 4.0;
    double minScale_ = 0.25;
    std::vector<CKMMenuVisibleElem*> children_;
    CKMMenuVisibleElem* parent_ = nullptr;
    int32_t layer_ = -1;
    int32_t alphaMode_ = 0;
    MotionRecord motion_{};
    MotionRecord savedMotion_{};
    FadeRecord fade_{};
    FadeRecord savedFade_{};
    int32_t firstFrame_ = 0;
    int32_t lastFrame_ = 0;
    int32_t builder_[2] = {0, 0};
};
