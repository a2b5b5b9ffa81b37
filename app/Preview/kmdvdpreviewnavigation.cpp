/*
 * Window-free rules for the disc menu preview, each a stateless function. BuildButtonList groups a
 * page's buttons by class and orders them for navigation, while DiscButton indexes the page's
 * buttons in their stored order. RemoteEnables and MoveTarget work from the button count alone and
 * hand moves to AVBased::DiscButtonNeighbour. The point mappings scale between the drawn frame and
 * the menu canvas, and AfterTitle turns a playback mode into the next step.
 */
#include "kmdvdpreviewnavigation.h"

#include "ckmmenubutton.h"
#include "ckmmenuitem.h"
#include "disc_project.h"

#include <algorithm>
#include <cmath>

namespace KMDVDPreviewNavigation {

namespace {
// Button classes: text buttons, thumbnail buttons and plain switches.
const int kTextClass = 1, kThumbnailClass = 2, kPlainClass = 3;

// Keeps the input order, so each function's group lists buttons as the page stored them.
std::vector<CKMMenuButton*> WithFunction(const std::vector<CKMMenuButton*>& buttons, int function)
{
    std::vector<CKMMenuButton*> out;
    for (CKMMenuButton* b : buttons)
        if (b->GetButtonFunction() == function)
            out.push_back(b);
    return out;
}
} // namespace

KMPageButtons BuildButtonList(CKMMenuItem* page)
{
    KMPageButtons result;
    if (!page)
        return result;
    std::vector<CKMMenuButton*> thumbnails, texts, plain;
    for (CKMMenuVisibleElem* element : page->GetElements(KM_ELEM_ALL_BUTTONS)) {
        // Relies on every element fetched with KM_ELEM_ALL_BUTTONS being a CKMMenuButton; buttons
        // of any class other than the three are dropped.
        auto* button = static_cast<CKMMenuButton*>(element);
        switch (button->GetButtonClass()) {
        case kThumbnailClass: thumbnails.push_back(button); break;
        case kTextClass: texts.push_back(button); break;
        case kPlainClass: plain.push_back(button); break;
        default: break;
        }
    }
    result.contentCount = static_cast<int>(thumbnails.size());
    auto append = [&](const std::vector<CKMMenuButton*>& group) {
        result.list.insert(result.list.end(), group.begin(), group.end());
    };
    // A page with even one text button lists only its text buttons.
    if (texts.empty()) {
        // For each content index in turn, the first thumbnail whose node has that index is taken.
        // A thumbnail with no node, with an index past the thumbnail count, or sharing an earlier
        // index is left out.
        for (int index = 0; index < result.contentCount; ++index)
            for (CKMMenuButton* b : thumbnails) {
                CKMMenuContentNode* node = page->FindContentNode(b);
                if (node && page->IndexOfContentNode(node) == index) {
                    result.list.push_back(b);
                    break;
                }
            }
        // Plain buttons with any other function are left out.
        for (int function : {e_BtnBack, e_BtnMainMenu, e_BtnPreviousPage, e_BtnNextPage})
            append(WithFunction(plain, function));
    } else {
        for (int function : {e_BtnPlayAll, e_BtnTitleMenu, e_BtnRemarkMenu})
            append(WithFunction(texts, function));
    }
    // A thumbnail left out (no content node) is no content button either.
    result.contentCount = std::min(result.contentCount, result.Total());
    return result;
}

CKMMenuButton* DiscButton(CKMMenuItem* page, int number)
{
    if (!page || number < 1)
        return nullptr;
    const std::vector<CKMMenuVisibleElem*> buttons = page->GetElements(KM_ELEM_ALL_BUTTONS);
    // Uses the page's stored element order, not BuildButtonList's: number 3 is buttons[2].
    return number <= static_cast<int>(buttons.size()) ? static_cast<CKMMenuButton*>(buttons[size_t(number - 1)])
                                                      : nullptr;
}

KMRemoteEnables RemoteEnables(int count)
{
    KMRemoteEnables e;
    // Zero or one button enables no arrow; two or more enable all four.
    e.left = e.up = e.right = e.down = count > 1;
    return e;
}

int MoveTarget(int direction, int number, int count)
{
    // An empty page, an out-of-range number or an unknown direction gives 0. Left and up ask for
    // the neighbour with false, right and down with true.
    if (count <= 0 || number < 1 || number > count)
        return 0;
    switch (direction) {
    case KM_REMOTE_LEFT:
    case KM_REMOTE_UP: return AVBased::DiscButtonNeighbour(number, count, false);
    case KM_REMOTE_RIGHT:
    case KM_REMOTE_DOWN: return AVBased::DiscButtonNeighbour(number, count, true);
    default: return 0;
    }
}

QPoint WidgetToMenu(const QPoint& p, const QRect& frame, const QSize& menu)
{
    // Sizes include the right and bottom edges: a frame from 10 to 409 is 400 wide. With a
    // 720-wide menu, x 210 maps to 720/400*200 = 360; points outside the frame are not clamped.
    double w = frame.right() - frame.left() + 1, h = frame.bottom() - frame.top() + 1;
    if (w <= 0 || h <= 0)
        return QPoint(-1, -1);
    return QPoint(static_cast<int>(std::trunc(menu.width() / w * (p.x() - frame.left()))),
                  static_cast<int>(std::trunc(menu.height() / h * (p.y() - frame.top()))));
}

QPoint MenuCentreToWidget(const QRect& r, const QRect& frame, const QSize& menu)
{
    // Integer midpoint, then the ceiling of the scaled value: rect x 100..199 gives 149, which at
    // 400/720 is 82.8 and lands at frame left + 83.
    int cx = (r.left() + r.right()) / 2, cy = (r.top() + r.bottom()) / 2;
    if (menu.width() <= 0 || menu.height() <= 0)
        return frame.topLeft();
    double sx = double(frame.right() - frame.left() + 1) / menu.width();
    double sy = double(frame.bottom() - frame.top() + 1) / menu.height();
    // Rounded to the pixel whose menu point is the centre itself.
    return QPoint(frame.left() + static_cast<int>(std::ceil(cx * sx)),
                  frame.top() + static_cast<int>(std::ceil(cy * sy)));
}

KMTitleEndStep AfterTitle(int playbackMode, int index, int count)
{
    KMTitleEndStep step;
    step.titleIndex = index;
    // Keeps an index in 0..count-1; with count 0 it yields 0.
    auto clamp = [count](int v) { return std::max(0, std::min(v, count - 1)); };
    switch (playbackMode) {
    case 1:
    case 2:
        if (index + 1 < count) {
            step.action = KMTitleEndStep::PlayTitle;
            step.titleIndex = index + 1;
        } else {
            step.action = playbackMode == 1 ? KMTitleEndStep::ShowMainMenu : KMTitleEndStep::PlayAll;
            // After the last title: index 2 of 3 in mode 2 gives PlayAll with titleIndex clamp(3)
            // = 2.
            step.titleIndex = clamp(index + 1);
        }
        break;
    case 3:
        step.action = KMTitleEndStep::PlayTitle;
        break;
    // Mode 0 and unknown modes show the main menu and keep the index.
    default:
        step.action = KMTitleEndStep::ShowMainMenu;
        break;
    }
    return step;
}

} // namespace KMDVDPreviewNavigation
