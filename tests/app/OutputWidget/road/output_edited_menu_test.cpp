// A title's clips edited through the real main window after its menu was
// made (the Menu page opened once): the clip deleted with the Delete key,
// a clip moved down into the next title. The Menu page's tree, the chapter
// pages' buttons and the disc then hold the titles' chapters as they are
// after the edit, and Start makes the disc.
#include "OutputRoad.h"

#include "VKMMenuStructWidget.h"
#include "VKMSourceDataItemWidget.h"
#include "VKMSourceDataWidgetItem.h"
#include "VKMSourceTreeWidget.h"
#include "ckmchapteritem.h"
#include "ckmmenucontentnode.h"
#include "ckmmenuitem.h"
#include "ckmmenumgr.h"
#include "ckmtitleitem.h"

#include <QTreeWidget>

using namespace road;

// Both data rows run against one Program started in initTestCase, so the second row finds the main
// window and project as the first row left them.
class OutputEditedMenuTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void theMenuFollowsTheEdit_data();
    void theMenuFollowsTheEdit();

private:
    // The Menu page's tree: each title page's titles with their chapters.
    QStringList MenuTree() const;
    // "Title1: Chapter1 Chapter2" for each title: its chapters, then what its
    // chapter pages' buttons stand for; each button's chapter must be one
    // the title has.
    QStringList ChaptersAndButtons() const;
    // Selects only the Source list row of source, clearing any other selection, so the Delete key
    // or Move Down acts on that clip alone; false when the tree has no row for it.
    bool Select(IKMSourceItem* source);

    Program program_;
    QTemporaryDir media_;
    // Four 3 s clips: the first three make the title that is edited, and the fourth makes the next
    // title in the move row.
    QStringList clips_;
};

void OutputEditedMenuTest::initTestCase()
{
    QVERIFY(program_.Start({}));
    for (const char* name : {"one", "two", "three", "four"}) {
        clips_ << media_.filePath(QString(name) + ".mkv");
        QVERIFY(MakeClip(clips_.last(), 3, "testsrc2=size=320x240:rate=25"));
    }
    // Chapters one a clip, as the preferences' default makes them.
    CAppSetting::instance()->chapterGeneratePolicy = 0;
    program_.main->projectData()->SetChapterMode(0);
}

QStringList OutputEditedMenuTest::MenuTree() const
{
    // Each item is indented two spaces per level, so chapter lines are the indented ones and can
    // be counted by that pattern after the edit.
    auto* tree = program_.main->menuEditPage()->GetMenuStructWidget()->findChild<QTreeWidget*>("wMenuStructTree");
    QStringList lines;
    // A std::function rather than auto, so the lambda can call itself for each child.
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
        lines << QString(depth * 2, ' ') + item->text(0);
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i), 0);
    return lines;
}

QStringList OutputEditedMenuTest::ChaptersAndButtons() const
{
    QStringList lines;
    // Each content node of a title page is one title; its Pages() are that title's chapter pages,
    // and each node on those pages is one chapter button.
    for (CKMMenuItem* page : program_.main->menuMgr()->GetTitlePages())
        for (int32_t n = 0; n < page->GetContentNodeCount(); ++n) {
            CKMMenuContentNode* node = page->GetContentNodeAt(n);
            CKMTitleItem* title = node->GetTitle();
            const CKMChapterItemList_t chapters = title->GetChapterList();
            QStringList has, buttons;
            for (CKMChapterItem* chapter : chapters)
                has << chapter->GetName();
            for (CKMMenuItem* chapterPage : node->Pages())
                for (int32_t b = 0; b < chapterPage->GetContentNodeCount(); ++b) {
                    CKMChapterItem* chapter = chapterPage->GetContentNodeAt(b)->GetChapter();
                    // Only pointers are compared, so a button still pointing at a chapter the edit
                    // took away is reported by the marker text without that chapter being read.
                    const bool held = std::find(chapters.begin(), chapters.end(), chapter) != chapters.end();
                    buttons << (held ? chapter->GetName() : QString("<a chapter the title does not have>"));
                }
            // For example "Title1: Chapter1 Chapter2 | buttons: Chapter1 Chapter2" when the title
            // and its buttons agree.
            lines << title->GetName() + ": " + has.join(' ') + " | buttons: " + buttons.join(' ');
        }
    return lines;
}

bool OutputEditedMenuTest::Select(IKMSourceItem* source)
{
    VKMSourceTreeWidget* tree = program_.main->sourcePage()->GetSourceDataWidget()->treeWidget();
    VKMSourceDataWidgetItem* row = tree->findItemBySource(source);
    if (!row)
        return false;
    tree->clearSelection();
    row->setSelected(true);
    return true;
}

void OutputEditedMenuTest::theMenuFollowsTheEdit_data()
{
    // The delete row removes the middle clip and leaves one title; the move row sends the last
    // clip into the added title, leaving two titles of two clips each.
    QTest::addColumn<bool>("move");
    QTest::addColumn<int>("titles");
    QTest::newRow("the middle clip of three deleted") << false << 1;
    QTest::newRow("the last clip of three moved down into the next title") << true << 2;
}

void OutputEditedMenuTest::theMenuFollowsTheEdit()
{
    QFETCH(bool, move);
    QFETCH(int, titles);
    QVERIFY(program_.ImportTitle(clips_.mid(0, 3)));
    if (move) {
        // The spy exists before the click, so an import that ends quickly is still seen; the wait
        // also needs the Source page to have stopped importing.
        QSignalSpy ended(program_.main->mediaSrcMgr(), &CKMMediaSrcMgr::signal_OnAllFilesImportFinished);
        // The responder answers the Add Title file dialog with the fourth clip; it is cleared
        // afterwards so later dialogs get no files.
        program_.responder->files = clips_.mid(3, 1);
        program_.main->sourcePage()->GetSourceDataWidget()->findChild<QToolButton*>("btnAddTitle")->click();
        QVERIFY(QTest::qWaitFor(
            [&] { return ended.count() > 0 && !program_.main->sourcePage()->isImporting(); }, 300000));
        program_.responder->files.clear();
        QCOMPARE(program_.main->projectData()->GetTitleCount(), 2);
    }
    // The Menu page opened once: the menu is made.
    QTest::mouseClick(program_.main->pageButton(1), Qt::LeftButton);
    QVERIFY(QTest::qWaitForWindowExposed(program_.main->menuEditPage()));
    qInfo("menu before the edit:\n%s", qPrintable(MenuTree().join('\n')));

    QTest::mouseClick(program_.main->pageButton(0), Qt::LeftButton);
    CKMTitleItem* first = program_.main->projectData()->GetTitleAt(0);
    // Index 2 is the last of the three clips, which is moved; index 1 is the middle one, which is
    // deleted.
    QVERIFY(Select(first->GetSource(move ? 2 : 1)));
    VKMSourceDataWidget* list = program_.main->sourcePage()->GetSourceDataWidget();
    if (move) {
        QTest::mouseClick(list->findChild<QToolButton*>("btnMoveDown"), Qt::LeftButton);
    } else {
        // The key only reaches the list when its window is active and the list has focus.
        QApplication::setActiveWindow(program_.window);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Delete);
    }
    // Either edit leaves two clips in the first title; QTRY waits while the change is still being
    // applied.
    QTRY_COMPARE(first->GetSourceCount(), 2);
    // The chapter pictures must be finished before the menu is read or the disc is made.
    QTRY_VERIFY(!program_.main->mediaSrcMgr()->IsMakingChapterPictures());

    QTest::mouseClick(program_.main->pageButton(1), Qt::LeftButton);
    const QStringList tree = MenuTree();
    qInfo("menu after the edit:\n%s", qPrintable(tree.join('\n')));
    const QStringList held = ChaptersAndButtons();
    qInfo("chapters and chapter buttons:\n%s", qPrintable(held.join('\n')));
    QVERIFY(program_.OpenBurnPage());
    QTest::mouseClick(program_.pageChild<QRadioButton>("rbtnPAL"), Qt::LeftButton);
    const QString disc = program_.MakeFolderDisc(move ? "moved" : "deleted");
    qInfo("output said: %s", qPrintable(program_.captions.join(" / ")));
    const QString lsdvd = disc.isEmpty() ? QString() : DvdTitles(disc);
    qInfo("%s", qPrintable(lsdvd));
    // Two clips in each title: two chapters, one a clip.
    QStringList expected;
    // Each title is expected to have two chapters, one per clip, and two buttons that point at
    // them.
    for (int t = 0; t < titles; ++t)
        expected << program_.main->projectData()->GetTitleAt(t)->GetName() +
                        ": Chapter1 Chapter2 | buttons: Chapter1 Chapter2";
    QCOMPARE(held, expected);
    // Counts indented lines that are only a chapter name; in the move row that is 2 titles × 2 =
    // 4.
    QCOMPARE(tree.filter(QRegularExpression("^ +Chapter\\d+$")).size(), 2 * titles);
    // An empty path means the output made no disc; the captions say why.
    QVERIFY2(!disc.isEmpty(), qPrintable(program_.captions.join("; ")));
    QCOMPARE(lsdvd.count("Chapter:"), 2 * titles);
    // Returns to the Source page so the next row starts where this one did.
    QTest::mouseClick(program_.main->pageButton(0), Qt::LeftButton);
}

int main(int argc, char** argv)
{
    QtSingleApplication app(argc, argv, true);
    OutputEditedMenuTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "output_edited_menu_test.moc"
