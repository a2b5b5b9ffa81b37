// A remote's roads through the project's menus: the presses that reach a
// page, walked on the made disc with dvdnav-walk and on the Preview page
// with the pointer, so that both are asked the same.
#pragma once

#include "VKMDVDPreviewPageWidget.h"
#include "ckmmenubutton.h"
#include "ckmmenucontentnode.h"
#include "ckmmenuitem.h"
#include "ckmmenumgr.h"
#include "disc_road.h"
#include "kmdvdpreviewnavigation.h"
#include "vkmdvdpreviewplayer.h"
#include "vkmframeplayer.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace remote {

// The number the disc gives a page's button (1 first): the button with that
// function, or with function < 0 the button of content node `node`; 0 when none.
inline int No(CKMMenuItem* page, int function, int node = 0)
{
    if (!page)
        return 0;
    CKMMenuVisibleElem* wanted = nullptr;
    if (function < 0 && node < page->GetContentNodeCount())
        wanted = page->GetContentNodeAt(node)->GetButton();
    int n = 0;
    for (CKMMenuVisibleElem* e : page->GetElements(KM_ELEM_ALL_BUTTONS)) {
        ++n;
        if (function < 0 ? e == wanted : static_cast<CKMMenuButton*>(e)->GetButtonFunction() == function)
            return n;
    }
    return 0;
}

// One step of a road: button `number` of the page on screen, or a key
// ("end", "menu", "top") during a title.
struct Move {
    CKMMenuItem* page = nullptr;
    int number = 0;
    const char* key = nullptr;
};

inline Move Press(CKMMenuItem* page, int function, int node = 0)
{
    return Move{page, No(page, function, node), nullptr};
}

inline Move Key(const char* key)
{
    return Move{nullptr, 0, key};
}

// The road as dvdnav-walk's steps, from first play.
inline std::string Steps(const std::vector<Move>& moves)
{
    std::string steps = "play";
    for (const Move& m : moves)
        steps += m.key ? std::string(" ") + m.key : " press:" + std::to_string(m.number);
    return steps;
}

// The Preview page on the project, its menus and the output's settings, as
// the main window shows it, driven with the pointer as a user drives it.
class PreviewRemote {
public:
    PreviewRemote(CKMProjectData* project, CKMMenuMgr* menus, IAVManager* media, CKMOutputMgr* output)
    {
        preview_.resize(760, 560);
        preview_.SetAVManager(media);
        preview_.SetProject(project);
        preview_.SetMenuMgr(menus);
        preview_.SetOutputMgr(output);
        QObject::connect(&preview_, &VKMDVDPreviewPageWidget::signal_BeforeHideShowEvent,
                         [](bool& allowed) { allowed = true; });
        preview_.show();
        exposed_ = QTest::qWaitForWindowExposed(&preview_);
    }
    ~PreviewRemote() { Player()->slot_StopPlay(); }

    bool Exposed() const { return exposed_; }
    VKMDVDPreviewPlayer* Player() { return preview_.Player(); }
    bool Arrived() { return Player()->IsInMenu() && Player()->GetHighlighted() != nullptr; }
    bool WaitArrived(int ms = 60000)
    {
        return parity::WaitFor([&] { return Arrived(); }, ms);
    }
    bool WaitTitle(int ms = 10000)
    {
        return parity::WaitFor([&] { return Player()->GetMode() == KM_PREVIEW_TITLE; }, ms);
    }

    // The lit button's number on the page on screen, 0 when none.
    int Lit()
    {
        CKMMenuItem* page = Player()->GetCurrentPage();
        const std::vector<CKMMenuVisibleElem*> buttons = page->GetElements(KM_ELEM_ALL_BUTTONS);
        auto at = std::find(buttons.begin(), buttons.end(), Player()->GetHighlighted());
        return at == buttons.end() ? 0 : int(at - buttons.begin()) + 1;
    }

    // The pointer on button `number` of the page on screen: moved there, or
    // with `press` clicked.
    void Point(int number, bool press)
    {
        VKMFramePlayer* screen = Player()->FramePlayer();
        CKMMenuItem* page = Player()->GetCurrentPage();
        CKMMenuVisibleElem* button = page->GetElements(KM_ELEM_ALL_BUTTONS).at(size_t(number - 1));
        const QPoint at = KMDVDPreviewNavigation::MenuCentreToWidget(button->GetRect(), screen->GetFrameRect(),
                                                                     QSize(720, page->GetCanvasHeight()));
        for (QEvent::Type type : {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            if (type != QEvent::MouseMove && !press)
                break;
            QMouseEvent event(type, at, screen->mapToGlobal(at),
                              type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                              type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(screen, &event);
        }
    }

    // The Preview from its start, the road's presses clicked one by one,
    // each on the page it names.
    void Road(const std::vector<Move>& moves, const std::string& steps)
    {
        Player()->slot_StopPlay();
        Player()->slot_StartPreview();
        for (const Move& m : moves) {
            if (m.key) {
                ASSERT_TRUE(WaitTitle()) << steps;
                if (std::string(m.key) != "end")
                    Player()->on_btnMenu_clicked();
                continue;
            }
            ASSERT_TRUE(WaitArrived()) << steps;
            ASSERT_EQ(Player()->GetCurrentPage(), m.page) << steps;
            Point(m.number, true);
        }
    }

private:
    VKMDVDPreviewPageWidget preview_;
    bool exposed_ = false;
};

} // namespace remote
