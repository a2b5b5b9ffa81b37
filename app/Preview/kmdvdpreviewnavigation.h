// KMDVDPreviewNavigation: the rules of the disc preview's menu navigation
// that need no window: which buttons a page offers and in which order, the
// remote-control arrows a page enables, where an arrow moves the highlight
// (as on the disc), how points map between the widget and the menu canvas,
// and what follows the end of a title in each playback mode.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <vector>

class CKMMenuButton;
class CKMMenuItem;

// What the preview shows: 0 nothing, 1 main menu, 2 title menu, 3 chapter
// menu of a title, 4 remark menu, 5 a title playing.
enum KMPreviewMode { KM_PREVIEW_NONE = 0, KM_PREVIEW_MAIN = 1, KM_PREVIEW_TITLES = 2, KM_PREVIEW_CHAPTERS = 3,
                     KM_PREVIEW_REMARK = 4, KM_PREVIEW_TITLE = 5 };

// Remote-control arrows, as the highlight moves take them.
enum KMRemoteDirection { KM_REMOTE_LEFT = 1, KM_REMOTE_UP = 2, KM_REMOTE_RIGHT = 3, KM_REMOTE_DOWN = 4 };

struct KMRemoteEnables {
    bool left = false, up = false, right = false, down = false;
    bool operator==(const KMRemoteEnables& o) const
    {
        return left == o.left && up == o.up && right == o.right && down == o.down;
    }
};

struct KMPageButtons {
    std::vector<CKMMenuButton*> list;   // in navigation order
    int contentCount = 0;               // thumbnail buttons at the head of the list
    int Total() const { return static_cast<int>(list.size()); }
};

// What the end of a playing title leads to.
struct KMTitleEndStep {
    enum Action { ShowMainMenu, PlayTitle, PlayAll } action = ShowMainMenu;
    int titleIndex = 0;     // the title to play (PlayTitle) or the index kept
};

namespace KMDVDPreviewNavigation {

// Hit-test actions.
const int kMove = 1, kPress = 2;
// A slider drag seeks after this pause.
const int kSeekDelayMs = 100;

// The page's buttons in navigation order: thumbnails by their content
// node's index, then back, main menu, previous and next page; or, on a page
// with text buttons, the play-all, title-menu and remark-menu text buttons.
KMPageButtons BuildButtonList(CKMMenuItem* page);

// Button `number` (1 first) as the disc numbers the page's buttons; null
// when the page has fewer.
CKMMenuButton* DiscButton(CKMMenuItem* page, int number);

// Arrows enabled on a page of `count` disc buttons: every arrow moves round
// the disc's ring once the page has two.
KMRemoteEnables RemoteEnables(int count);

// The disc number (1 first) an arrow moves the highlight to from disc button
// `number` of `count`, by the neighbours the disc's menus are written with;
// 0 when it stays.
int MoveTarget(int direction, int number, int count);

// A widget point in menu canvas coordinates; `frame` is the drawn picture's
// rectangle in the widget (right and bottom inclusive).
QPoint WidgetToMenu(const QPoint& point, const QRect& frame, const QSize& menu);
// The centre of a menu rectangle in widget coordinates.
QPoint MenuCentreToWidget(const QRect& rect, const QRect& frame, const QSize& menu);

// What follows the end of title `index` of `count` in a playback mode:
// 0 single title, 1 all titles then the menu, 2 all titles in a loop,
// 3 the same title again.
KMTitleEndStep AfterTitle(int playbackMode, int index, int count);

} // namespace KMDVDPreviewNavigation
