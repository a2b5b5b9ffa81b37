// The disc preview's navigation rules on pages made by hand: button order,
// remote-control arrows, highlight moves, point mapping and the step after
// a title ends.
#include "ckmmenubutton.h"
#include "ckmmenucontentnode.h"
#include "ckmmenuitem.h"
#include "ckmmenutextbutton.h"
#include "ckmmenuthumbnailbutton.h"
#include "kmdvdpreviewnavigation.h"

#include <QtTest>

using namespace KMDVDPreviewNavigation;

namespace {

// Adds a plain button with the given function to the page and returns it, so the test can compare
// the very pointers that BuildButtonList puts in its list.
CKMMenuButton* Plain(CKMMenuItem& page, int function)
{
    auto* b = new CKMMenuButton();
    b->SetButtonFunction(function);
    page.AddElement(b);
    return b;
}

// Same as Plain but makes a text button; once a page holds any text button, the list is built from
// those alone.
CKMMenuButton* Text(CKMMenuItem& page, int function)
{
    auto* b = new CKMMenuTextButton();
    b->SetButtonFunction(function);
    page.AddElement(b);
    return b;
}

// Links the thumbnail to its content node only when one is given, so a thumbnail without a node
// can be made and shown to stay out of the list.
CKMMenuButton* Thumbnail(CKMMenuItem& page, CKMMenuContentNode* node)
{
    auto* b = new CKMMenuThumbnailButton();
    b->SetButtonFunction(KM_BTN_TITLE_THUMBNAIL);
    page.AddElement(b);
    if (node)
        node->SetButton(b);
    return b;
}

} // namespace

class NavigationTest : public QObject {
    Q_OBJECT
private slots:
    void thumbnailsByContentIndexThenPlainButtonsByFunction();
    void textButtonsByFunction();
    void noPage();
    void remoteEnables_data();
    void remoteEnables();
    void moves_data();
    void moves();
    void pointsMapBetweenWidgetAndMenu();
    void afterTitle_data();
    void afterTitle();
};

// Thumbnails are added out of order and plain buttons shuffled, so the expected list shows the
// sorting rule and not the order of AddElement: thumbnails follow their content nodes (first, then
// second), then plain buttons go Back, Main menu, Previous, Next, with the two Back buttons kept
// in the order they were added.
void NavigationTest::thumbnailsByContentIndexThenPlainButtonsByFunction()
{
    CKMMenuItem page(KM_PAGE_TITLE, nullptr);
    auto* first = new CKMMenuContentNode(0, nullptr);
    auto* second = new CKMMenuContentNode(0, nullptr);
    page.AddContentNode(first);
    page.AddContentNode(second);
    CKMMenuButton* next = Plain(page, e_BtnNextPage);
    CKMMenuButton* two = Thumbnail(page, second);
    CKMMenuButton* back1 = Plain(page, e_BtnBack);
    CKMMenuButton* previous = Plain(page, e_BtnPreviousPage);
    Thumbnail(page, nullptr);          // no content node: left out
    CKMMenuButton* one = Thumbnail(page, first);
    CKMMenuButton* main = Plain(page, e_BtnMainMenu);
    CKMMenuButton* back2 = Plain(page, e_BtnBack);
    Plain(page, e_BtnPlayAll);         // no place among plain buttons
    KMPageButtons buttons = BuildButtonList(&page);
    QCOMPARE(buttons.list, (std::vector<CKMMenuButton*>{one, two, back1, back2, main, previous, next}));
    // Seven is the six plain and linked buttons kept plus nothing else: the unlinked thumbnail and
    // Play all are not counted in the list.
    QCOMPARE(buttons.Total(), 7);
    // Every thumbnail counts, as the page has them.
    QCOMPARE(buttons.contentCount, 3);
}

void NavigationTest::textButtonsByFunction()
{
    // The expected order is Play all, Title menu, Remark menu, whatever order they were added in;
    // the text Next page button has no place and is dropped.
    CKMMenuItem page(KM_PAGE_MAIN, nullptr);
    CKMMenuButton* remark = Text(page, e_BtnRemarkMenu);
    CKMMenuButton* titles = Text(page, e_BtnTitleMenu);
    Plain(page, e_BtnBack);            // a page with text buttons offers only those
    CKMMenuButton* play = Text(page, e_BtnPlayAll);
    Text(page, e_BtnNextPage);
    KMPageButtons buttons = BuildButtonList(&page);
    QCOMPARE(buttons.list, (std::vector<CKMMenuButton*>{play, titles, remark}));
    QCOMPARE(buttons.contentCount, 0);
}

void NavigationTest::noPage()
{
    KMPageButtons buttons = BuildButtonList(nullptr);
    QCOMPARE(buttons.Total(), 0);
    QCOMPARE(buttons.contentCount, 0);
    // With no buttons, any number is beyond the count, so MoveTarget gives 0 for no target.
    QCOMPARE(MoveTarget(KM_REMOTE_RIGHT, 1, 0), 0);
}

void NavigationTest::remoteEnables_data()
{
    QTest::addColumn<int>("count");
    // Each letter marks that arrow as enabled, a dot that it is off, in the order left, up, right,
    // down.
    QTest::addColumn<QString>("lurd");   // left, up, right, down
    QTest::newRow("no buttons") << 0 << "....";
    // One button has nowhere to move to, so all four arrows stay off; from two buttons on, all
    // four are on.
    QTest::newRow("one button") << 1 << "....";
    QTest::newRow("two buttons") << 2 << "LURD";
    QTest::newRow("seven buttons") << 7 << "LURD";
}

void NavigationTest::remoteEnables()
{
    QFETCH(int, count);
    QFETCH(QString, lurd);
    KMRemoteEnables e = RemoteEnables(count);
    QString got = QString(e.left ? "L" : ".") + (e.up ? "U" : ".") + (e.right ? "R" : ".") + (e.down ? "D" : ".");
    QCOMPARE(got, lurd);
}

// The disc's ring: Up and Left the button before, Down and Right the one
// after, wrapping at both ends.
void NavigationTest::moves_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("target");
    // Ring of four: Down from button 1 goes to button 2.
    QTest::newRow("down") << int(KM_REMOTE_DOWN) << 1 << 4 << 2;
    QTest::newRow("down from the last wraps") << int(KM_REMOTE_DOWN) << 4 << 4 << 1;
    QTest::newRow("right from the last wraps") << int(KM_REMOTE_RIGHT) << 4 << 4 << 1;
    QTest::newRow("up") << int(KM_REMOTE_UP) << 3 << 4 << 2;
    QTest::newRow("up from the first wraps") << int(KM_REMOTE_UP) << 1 << 4 << 4;
    QTest::newRow("left from the first wraps") << int(KM_REMOTE_LEFT) << 1 << 4 << 4;
    // With one button the ring wraps onto itself, so the target is the button already highlighted.
    QTest::newRow("one button stays on it") << int(KM_REMOTE_DOWN) << 1 << 1 << 1;
    // Button 5 on a four-button page is out of range; 0 means no move.
    QTest::newRow("a number the page lacks") << int(KM_REMOTE_DOWN) << 5 << 4 << 0;
    // 7 is none of the remote directions, so it also yields 0.
    QTest::newRow("unknown direction") << 7 << 1 << 4 << 0;
}

void NavigationTest::moves()
{
    QFETCH(int, direction);
    QFETCH(int, number);
    QFETCH(int, count);
    QFETCH(int, target);
    QCOMPARE(MoveTarget(direction, number, count), target);
}

void NavigationTest::pointsMapBetweenWidgetAndMenu()
{
    const QSize menu(720, 540);
    // Three frames: one the same size as the menu but offset, one scaled down, one scaled up, so
    // the mapping is checked at scales of 1, below 1 and above 1.
    for (QRect frame : {QRect(10, 5, 720, 540), QRect(40, 0, 400, 300), QRect(0, 30, 1200, 900)}) {
        QCOMPARE(WidgetToMenu(frame.topLeft(), frame, menu), QPoint(0, 0));
        // A wide button and a small one near the bottom-right corner; mapping each centre to the
        // widget and back must land inside the button again, so rounding may not push it out.
        for (QRect button : {QRect(QPoint(100, 200), QPoint(219, 259)), QRect(QPoint(600, 480), QPoint(611, 489))}) {
            QPoint at = MenuCentreToWidget(button, frame, menu);
            QVERIFY2(frame.contains(at), qPrintable(QString("%1,%2").arg(at.x()).arg(at.y())));
            QVERIFY(button.contains(WidgetToMenu(at, frame, menu)));
        }
    }
    // Outside the picture: outside the canvas.
    QRect frame(40, 0, 400, 300);
    // x = 20 is left of the frame's left edge at 40, so it maps to a negative menu x.
    QVERIFY(WidgetToMenu(QPoint(20, 10), frame, menu).x() < 0);
    // x = 450 is past the frame's right edge at 440, so it maps to 720 or beyond.
    QVERIFY(WidgetToMenu(QPoint(450, 10), frame, menu).x() >= 720);
}

void NavigationTest::afterTitle_data()
{
    QTest::addColumn<int>("playbackMode");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("next");
    // Rows follow the three-title setup of afterTitle: mode 1 moves on to the next title until the
    // last (index 2), then shows the main menu; mode 2 starts all over from the last title; mode 3
    // plays the same title again.
    QTest::newRow("single title") << 0 << 0 << int(KMTitleEndStep::ShowMainMenu) << 0;
    QTest::newRow("sequence goes on") << 1 << 0 << int(KMTitleEndStep::PlayTitle) << 1;
    QTest::newRow("sequence ends in the menu") << 1 << 2 << int(KMTitleEndStep::ShowMainMenu) << 2;
    QTest::newRow("loop goes on") << 2 << 1 << int(KMTitleEndStep::PlayTitle) << 2;
    QTest::newRow("loop starts over") << 2 << 2 << int(KMTitleEndStep::PlayAll) << 2;
    QTest::newRow("one title again") << 3 << 1 << int(KMTitleEndStep::PlayTitle) << 1;
}

void NavigationTest::afterTitle()
{
    QFETCH(int, playbackMode);
    QFETCH(int, index);
    QFETCH(int, action);
    QFETCH(int, next);
    // Three titles, so index 2 is the last one.
    KMTitleEndStep step = AfterTitle(playbackMode, index, 3);
    QCOMPARE(int(step.action), action);
    QCOMPARE(step.titleIndex, next);
}

QTEST_MAIN(NavigationTest)
#include "navigation_test.moc"
