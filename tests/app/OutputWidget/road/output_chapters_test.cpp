// Chapters as the preferences make them, through the real main window to a
// disc: by file and evenly with several counts, with two templates and with
// and without chapter menus. Each output starts as soon as the import has
// ended, while the chapter pictures are still being made (as a quick user or
// the headless road does); they once arrived during the output, rebuilt the
// chapter menus and took their button pictures away ("Create Menu error").
#include "OutputRoad.h"

#include "ckmtitleitem.h"

#include <QRegularExpression>

using namespace road;

class OutputChaptersTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyPolicyGivesADisc_data();
    void everyPolicyGivesADisc();
    void cleanupTestCase();

private:
    Program program_;
    QTemporaryDir media_;
    QString clip_;
    int raced_ = 0;
};

void OutputChaptersTest::initTestCase()
{
    QVERIFY(program_.Start({}));
    QVERIFY(media_.isValid());
    clip_ = media_.filePath("eight seconds.mkv");
    QVERIFY(MakeClip(clip_, 8, "testsrc2=size=320x240:rate=25"));
}

void OutputChaptersTest::everyPolicyGivesADisc_data()
{
    QTest::addColumn<int>("policy");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("templateColumn");
    QTest::addColumn<bool>("chapterMenus");
    QTest::addColumn<int>("chapters");
    QTest::newRow("evenly, 3, first template, chapter menus") << 2 << 3 << 0 << true << 3;
    QTest::newRow("evenly, 6, second template, chapter menus") << 2 << 6 << 1 << true << 6;
    QTest::newRow("evenly, 2, first template, no chapter menus") << 2 << 2 << 0 << false << 2;
    QTest::newRow("by file, second template, chapter menus") << 0 << 3 << 1 << true << 1;
}

void OutputChaptersTest::everyPolicyGivesADisc()
{
    QFETCH(int, policy);
    QFETCH(int, count);
    QFETCH(int, templateColumn);
    QFETCH(bool, chapterMenus);
    QFETCH(int, chapters);
    // As the preferences' OK applies them.
    CAppSetting::instance()->chapterGeneratePolicy = policy;
    CAppSetting::instance()->chapterGenerateCount = count;
    program_.main->projectData()->SetChapterCount(count);
    program_.main->projectData()->SetChapterMode(policy);

    // The gallery takes a template once there is a title.
    QVERIFY(program_.ImportTitles({clip_}));
    QVERIFY(program_.ChooseTemplate(templateColumn));
    auto* menuMode = program_.main->findChild<QToolButton*>(chapterMenus ? "btnEnableChapter" : "btnDisableChapter");
    QVERIFY(menuMode);
    if (!menuMode->isChecked())
        QTest::mouseClick(menuMode, Qt::LeftButton);
    QVERIFY(menuMode->isChecked());

    // The title the disc gets, imported just before the output.
    QVERIFY(program_.ImportTitles({clip_}));
    QCOMPARE(program_.main->projectData()->GetTitleAt(0)->GetChapterCount(), chapters);
    QVERIFY(program_.OpenBurnPage());
    const QString out = program_.dir.path() + "/" + QTest::currentDataTag();
    QVERIFY(QDir().mkpath(out));
    QVERIFY(program_.SetOutput(out, false, false, true));
    raced_ += program_.main->mediaSrcMgr()->IsMakingChapterPictures();
    program_.captions.clear();
    QVERIFY(program_.StartOutput());
    QCOMPARE(program_.captions, QStringList{"Output task complete"});

    const QStringList folders = QDir(out).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(folders.size(), 1);
    const QString titles = DvdTitles(out + "/" + folders.first());
    QCOMPARE(titles.count("Title:"), 1);
    QCOMPARE(titles.count("Chapter:"), chapters);
    // A chapter menu is a title-set menu with a subpicture.
    const QStringList menu = Streams(out + "/" + folders.first() + "/VIDEO_TS/VTS_01_0.VOB");
    QCOMPARE(!menu.filter(QRegularExpression("^dvd_subtitle")).isEmpty(), chapterMenus && chapters > 1);
}

void OutputChaptersTest::cleanupTestCase()
{
    // Whether an output met the chapter pictures still being made depends
    // on the machine's speed; said so that a run can be judged.
    qInfo("outputs started while chapter pictures were made: %d", raced_);
}

int main(int argc, char** argv)
{
    QtSingleApplication app(argc, argv, true);
    OutputChaptersTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "output_chapters_test.moc"
