// The chapter menus the disc gets, through the real main window: chapters
// one a clip, the Menu page opened, then an edit of the title (a clip
// deleted) or a clip too short for a chapter cell of its own. Each row ends
// on the disc: the output completes, lsdvd finds the title's chapters,
// the chapter pages have one button for each, and each button, pressed with
// libdvdnav as a remote does, plays its chapter.
#include "OutputRoad.h"

#include "VKMSourceDataItemWidget.h"
#include "VKMSourceDataWidgetItem.h"
#include "VKMSourceTreeWidget.h"
#include "ckmmenubutton.h"
#include "ckmmenucontentnode.h"
#include "ckmmenuitem.h"
#include "ckmmenumgr.h"
#include "ckmtitleitem.h"
#include "dvd_walk.h"

#include <QAction>

using namespace road;

class OutputMenuChaptersTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void chapterButtonsAreTheDiscsChapters_data();
    void chapterButtonsAreTheDiscsChapters();

private:
    QString Clip(double seconds);
    // Selects the title's clip in the source list and chooses Delete.
    bool DeleteClip(int clip);

    Program program_;
    QTemporaryDir media_;
    QMap<QString, QString> clips_;
};

void OutputMenuChaptersTest::initTestCase()
{
    QVERIFY(program_.Start({}));
    QVERIFY(media_.isValid());
}

QString OutputMenuChaptersTest::Clip(double seconds)
{
    const QString name = QString::number(seconds);
    if (!clips_.contains(name)) {
        const QString path = media_.filePath(QString("clip %1 s %2.mkv").arg(name).arg(clips_.size()));
        // Each clip its own pattern, so that a chapter's picture tells it.
        const QStringList patterns{"testsrc2", "smptebars", "rgbtestsrc", "testsrc"};
        if (!MakeClip(path, seconds, patterns[clips_.size() % patterns.size()] + "=size=320x240:rate=25"))
            return QString();
        clips_[name] = path;
    }
    return clips_[name];
}

bool OutputMenuChaptersTest::DeleteClip(int clip)
{
    QTest::mouseClick(program_.main->pageButton(0), Qt::LeftButton);
    CKMTitleItem* title = program_.main->projectData()->GetTitleAt(0);
    VKMSourceDataWidget* list = program_.main->sourcePage()->GetSourceDataWidget();
    VKMSourceTreeWidget* tree = list->treeWidget();
    VKMSourceDataWidgetItem* row = tree->findItemBySource(title->GetSource(clip));
    auto* remove = list->findChild<QAction*>("actDelete");
    if (!row || !remove)
        return false;
    const int before = title->GetSourceCount();
    tree->clearSelection();
    row->setSelected(true);
    remove->trigger();
    return QTest::qWaitFor([&] { return title->GetSourceCount() == before - 1; }, 30000);
}

namespace {
// The number the disc gives the button (1 first): the page's buttons in
// their order; 0 when the page has none with that function (or, function
// < 0, when the node has no button).
int ButtonNumber(CKMMenuItem* page, int function, CKMMenuContentNode* node = nullptr)
{
    int n = 0;
    for (CKMMenuVisibleElem* e : page->GetElements(KM_ELEM_ALL_BUTTONS)) {
        ++n;
        if (node ? e == node->GetButton() : static_cast<CKMMenuButton*>(e)->GetButtonFunction() == function)
            return n;
    }
    return 0;
}

int ChapterButtons(const std::vector<CKMMenuItem*>& pages)
{
    int n = 0;
    for (CKMMenuItem* page : pages)
        for (CKMMenuVisibleElem* e : page->GetElements(KM_ELEM_ALL_BUTTONS))
            n += static_cast<CKMMenuButton*>(e)->GetButtonFunction() == KM_BTN_CHAPTER_THUMBNAIL;
    return n;
}
} // namespace

void OutputMenuChaptersTest::chapterButtonsAreTheDiscsChapters_data()
{
    QTest::addColumn<QList<double>>("clips");
    QTest::addColumn<int>("deleted"); // the clip deleted after the Menu page was opened; -1 none
    QTest::addColumn<int>("chapters");
    const double frame = 0.04;
    QTest::newRow("three clips, the middle one deleted") << QList<double>{2, 2, 2} << 1 << 2;
    QTest::newRow("three clips, the last one deleted") << QList<double>{2, 2, 2} << 2 << 2;
    QTest::newRow("a one-frame clip after a clip") << QList<double>{3, frame} << -1 << 1;
    QTest::newRow("a one-frame clip between two clips") << QList<double>{3, frame, 3} << -1 << 2;
    QTest::newRow("a one-frame clip before a clip") << QList<double>{frame, 3} << -1 << 1;
    QTest::newRow("a clip of a third of a second between two") << QList<double>{2, 0.32, 2} << -1 << 2;
    QTest::newRow("a clip of half a second between two") << QList<double>{2, 0.52, 2} << -1 << 3;
}

void OutputMenuChaptersTest::chapterButtonsAreTheDiscsChapters()
{
    QFETCH(QList<double>, clips);
    QFETCH(int, deleted);
    QFETCH(int, chapters);
    // Chapters one a clip, the preferences' default.
    CAppSetting::instance()->chapterGeneratePolicy = 0;
    program_.main->projectData()->SetChapterMode(0);
    QStringList files;
    for (double seconds : clips) {
        files << Clip(seconds);
        QVERIFY(!files.last().isEmpty());
    }
    QVERIFY(program_.ImportTitle(files));
    // The Menu page opened with chapter menus: the pages are made now.
    QVERIFY(program_.ChooseTemplate(0));
    auto* chapterMenus = program_.main->findChild<QToolButton*>("btnEnableChapter");
    QVERIFY(chapterMenus);
    if (!chapterMenus->isChecked())
        QTest::mouseClick(chapterMenus, Qt::LeftButton);
    QVERIFY(chapterMenus->isChecked());
    if (deleted >= 0)
        QVERIFY(DeleteClip(deleted));
    QTRY_VERIFY(!program_.main->mediaSrcMgr()->IsMakingChapterPictures());

    CKMTitleItem* title = program_.main->projectData()->GetTitleAt(0);
    QCOMPARE(title->GetChapterCount(), chapters);
    QVERIFY(program_.OpenBurnPage());
    QTest::mouseClick(program_.pageChild<QRadioButton>("rbtnPAL"), Qt::LeftButton);
    const QString disc = program_.MakeFolderDisc(QTest::currentDataTag());
    QVERIFY2(!disc.isEmpty(), qPrintable(program_.captions.join("; ")));

    // The chapter pages the output used: one button for each chapter.
    CKMMenuMgr* menus = program_.main->menuMgr();
    CKMMenuItem* titlePage = menus->GetTitlePages().at(0);
    CKMMenuContentNode* node = titlePage->GetContentNodeAt(0);
    QVERIFY(node && node->GetTitle() == title);
    const std::vector<CKMMenuItem*> pages = node->Pages();
    QCOMPARE(ChapterButtons(pages), chapters);
    const QString titles = DvdTitles(disc);
    qInfo("%s", qPrintable(titles));
    QCOMPARE(titles.count("Title:"), 1);
    QCOMPARE(titles.count("Chapter:"), chapters);

    // Every chapter button plays its chapter; a title of one chapter has no
    // chapter menu, its button plays it.
    const std::string toTitles = "play press:" + std::to_string(ButtonNumber(menus->GetMainMenu(), e_BtnTitleMenu)) +
                                 " press:" + std::to_string(ButtonNumber(titlePage, -1, node));
    if (chapters == 1) {
        const std::string walk = testsupport::WalkDisc(disc.toStdString(), toTitles);
        QVERIFY2(QString::fromStdString(walk).trimmed().endsWith("title 1 chapter 1"), walk.c_str());
        return;
    }
    int c = 0;
    for (CKMMenuItem* page : pages)
        for (int32_t i = 0; i < page->GetContentNodeCount(); ++i) {
            ++c;
            std::string steps = toTitles;
            for (int p = 0; pages[size_t(p)] != page; ++p)
                steps += " press:" + std::to_string(ButtonNumber(pages[size_t(p)], e_BtnNextPage));
            steps += " press:" + std::to_string(ButtonNumber(page, -1, page->GetContentNodeAt(i)));
            const QString walk = QString::fromStdString(testsupport::WalkDisc(disc.toStdString(), steps)).trimmed();
            QVERIFY2(walk.endsWith(QString("title 1 chapter %1").arg(c)), qPrintable(walk));
        }
    QCOMPARE(c, chapters);
}

int main(int argc, char** argv)
{
    QtSingleApplication app(argc, argv, true);
    OutputMenuChaptersTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "output_menu_chapters_test.moc"
