/*
 * Keeps an element's current, template and start rectangles, its children and its intro-effect
 * records in step. SetRect clamps the size to the template's scale limits, then places each child
 * at its template offset scaled to the new size, recursively. Every rectangle change ends in
 * UpdateAppearance, which rewrites the start rectangle and the motion or fade record for the
 * current alpha mode. SetMotionEffect and SetFadeEffect load a record, derive the rectangles from
 * it and keep a copy for ResetToDefault.
 */
#include "ckmmenuvisibleelem.h"

#include <algorithm>

CKMMenuVisibleElem::~CKMMenuVisibleElem()
{
    // The element deletes its children: AddChildElem hands their ownership to it.
    for (CKMMenuVisibleElem* child : children_)
        delete child;
    children_.clear();
}

void CKMMenuVisibleElem::ResetToDefault()
{
    rect_ = template_;
    start_ = templateStart_;
    // Only the record of the current mode comes back: motion for mode 1, fade for mode 2.
    if (alphaMode_ == 1)
        motion_ = savedMotion_;
    else if (alphaMode_ == 2)
        fade_ = savedFade_;
}

void CKMMenuVisibleElem::AddChildElem(CKMMenuVisibleElem* child)
{
    if (!child)
        return;
    children_.push_back(child);
    child->parent_ = this;
}

void CKMMenuVisibleElem::RemoveChild(CKMMenuVisibleElem* child)
{
    // Drops every occurrence of the pointer without deleting the child or clearing its parent.
    children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
}

namespace {
// One axis of the clamp: the new extent within min and max times the
// template's; a template without extent does not limit or scale.
int ClampExtent(int extent, int templateExtent, double minScale, double maxScale)
{
    // The maximum is applied first and truncated, then the minimum: with template 100, max 4 and
    // min 0.25, extent 500 gives 400 and extent 20 gives 25.
    if (templateExtent <= 0)
        return extent;
    double w = extent;
    if (w / templateExtent > maxScale)
        w = templateExtent * maxScale;
    w = static_cast<int>(w);
    if (w / templateExtent < minScale)
        w = templateExtent * minScale;
    return static_cast<int>(w);
}
} // namespace

void CKMMenuVisibleElem::SetRect(const QRect& r)
{
    int w0 = template_.width();
    int h0 = template_.height();
    // QRect's right and bottom are inclusive, hence the +1 and the -1 below.
    int w = ClampExtent(r.right() - r.left() + 1, w0, minScale_, maxScale_);
    int h = ClampExtent(r.bottom() - r.top() + 1, h0, minScale_, maxScale_);
    rect_ = QRect(QPoint(r.left(), r.top()), QPoint(r.left() + w - 1, r.top() + h - 1));
    UpdateAppearance();
    // Without a template extent the children are not laid out.
    if (w0 <= 0 || h0 <= 0)
        return;
    // Child sizes use the horizontal factor on both axes, keeping their shape, while positions use
    // each axis's own factor: template 200x100 at (0,0) set to 400x100 at (50,0) puts a child
    // templated at (20,10) size 40x20 at (90,10) size 80x40.
    double f = static_cast<double>(w) / w0;
    for (CKMMenuVisibleElem* child : children_) {
        QRect c = child->template_;
        int left = static_cast<int>(static_cast<double>(c.left() - template_.left()) / w0 * w + rect_.left());
        int top = static_cast<int>(static_cast<double>(c.top() - template_.top()) / h0 * h + rect_.top());
        int cw = static_cast<int>(c.width() * f);
        int ch = static_cast<int>(c.height() * f);
        child->SetRect(QRect(left, top, cw, ch));
    }
}

void CKMMenuVisibleElem::MoveTo(const QPoint& point)
{
    QRect moved = rect_;
    moved.moveTopLeft(point);
    SetRect(moved);
}

void CKMMenuVisibleElem::SetAllRects(const QRect& rect)
{
    template_ = rect;
    templateStart_ = rect;
    start_ = rect;
    SetRect(rect);
}

namespace {
void PutCorners(int32_t* words, const QRect& r)
{
    // The records hold exclusive right and bottom corners, one past QRect's.
    words[0] = r.left();
    words[1] = r.top();
    words[2] = r.right() + 1;
    words[3] = r.bottom() + 1;
}
} // namespace

void CKMMenuVisibleElem::UpdateAppearance()
{
    if (alphaMode_ == 3) {
        start_ = rect_;
    } else if (alphaMode_ == 2) {
        start_ = rect_;
        PutCorners(fade_.data(), start_);
    } else if (alphaMode_ == 1) {
        // Mode 1 keeps the start rectangle's offset from the template while following the current
        // rectangle's size.
        start_ = QRect(templateStart_.left() - template_.left() + rect_.left(),
                       templateStart_.top() - template_.top() + rect_.top(), rect_.width(), rect_.height());
        PutCorners(motion_.data(), start_);
        PutCorners(motion_.data() + 4, rect_);
        // Entries 20 to 23 are the per-frame step from start to end corners, in integer division;
        // a span of zero or less gives 0.
        int span = lastFrame_ - firstFrame_;
        for (int i = 0; i < 4; ++i)
            motion_[20 + i] = span > 0 ? (motion_[4 + i] - motion_[i]) / span : 0;
    }
}

void CKMMenuVisibleElem::SetMotionEffect(const MotionRecord& a)
{
    motion_ = a;
    // The record's corners are exclusive, so 1 is taken off to get a QRect.
    start_ = QRect(QPoint(a[0], a[1]), QPoint(a[2] - 1, a[3] - 1));
    templateStart_ = start_;
    template_ = QRect(QPoint(a[4], a[5]), QPoint(a[6] - 1, a[7] - 1));
    // The template is set first, so SetRect applies the template's own size without clamping.
    SetRect(template_);
    savedMotion_ = a;
}

void CKMMenuVisibleElem::SetFadeEffect(const FadeRecord& a)
{
    fade_ = a;
    QRect r(QPoint(a[0], a[1]), QPoint(a[2] - 1, a[3] - 1));
    template_ = r;
    start_ = r;
    templateStart_ = r;
    SetRect(r);
    savedFade_ = a;
}
