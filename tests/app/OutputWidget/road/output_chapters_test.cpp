// Chapters as the preferences make them, through the real main window to a
// disc: by file and evenly with several counts, with two templates and with
// and without chapter menus. Each output starts as soon as the import has
// ended, while the chapter pictures are still being made (as a quick user or
// the headless road does); they once arrived during the output, rebuilt the
// chapter menus and took their button pictures away ("Create Menu error").
// Each chapter of the disc opens on its own picture: within one frame of
// where the title put it, in PAL and NTSC, evenly, by file and by hand.
#include "OutputRoad.h"

#include "ckmchapteritem.h"
#include "ckmtitleitem.h"
#include "dvd_probe.h"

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
    QString shortClips_[2];
    int raced_ = 0;
};

void OutputChaptersTest::initTestCase()
{
    QVERIFY(program_.Start({}));
    QVERIFY(media_.isValid());
    clip_ = media_.filePath("eight seconds.mkv");
    QVERIFY(MakeClip(clip_, 8, "testsrc2=size=320x240:rate=25"));
    // Lengths that end between the pictures of either standard.
    shortClips_[0] = media_.filePath("red.mkv");
    shortClips_[1] = media_.filePath("blue.mkv");
    QVERIFY(MakeClip(shortClips_[0], 3.3, "color=c=red:size=320x240:rate=30"));
    QVERIFY(MakeClip(shortClips_[1], 2.9, "color=c=blue:size=320x240:rate=30"));
}

void OutputChaptersTest::everyPolicyGivesADisc_data()
{
    QTest::addColumn<int>("policy");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("templateColumn");
    QTest::addColumn<bool>("chapterMenus");
    QTest::addColumn<int>("chapters");
    QTest::addColumn<bool>("ntsc");
    QTest::addColumn<bool>("twoFiles");
    // Chapter starts set by hand in seconds, as the chapter dialog sets them.
    QTest::addColumn<QList<double>>("byHand");
    const QList<double> none;
    QTest::newRow("evenly, 3, first template, chapter menus") << 2 << 3 << 0 << true << 3 << false << false << none;
    QTest::newRow("evenly, 6, second template, chapter menus") << 2 << 6 << 1 << true << 6 << false << false << none;
    QTest::newRow("evenly, 2, first template, no chapter menus") << 2 << 2 << 0 << false << 2 << false << false << none;
    QTest::newRow("by file, second template, chapter menus") << 0 << 3 << 1 << true << 1 << false << false << none;
    QTest::newRow("evenly, 4, NTSC") << 2 << 4 << 0 << false << 4 << true << false << none;
    QTest::newRow("by file, two files") << 0 << 3 << 0 << false << 2 << false << true << none;
    QTest::newRow("by file, two files, NTSC") << 0 << 3 << 0 << false << 2 << true << true << none;
    const QList<double> hand{0, 2.3, 4.6, 5.5};
    QTest::newRow("by hand") << 2 << 3 << 0 << false << 4 << false << false << hand;
    QTest::newRow("by hand, NTSC") << 2 << 3 << 0 << false << 4 << true << false << hand;
}

void OutputChaptersTest::everyPolicyGivesADisc()
{
    QFETCH(int, policy);
    QFETCH(int, count);
    QFETCH(int, templateColumn);
    QFETCH(bool, chapterMenus);
    QFETCH(int, chapters);
    QFETCH(bool, ntsc);
    QFETCH(bool, twoFiles);
    QFETCH(QList<double>, byHand);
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
    if (twoFiles)
        QVERIFY(program_.ImportTitle({shortClips_[0], shortClips_[1]}));
    else
        QVERIFY(program_.ImportTitles({clip_}));
    CKMTitleItem* title = program_.main->projectData()->GetTitleAt(0);
    if (!byHand.isEmpty()) {
        // As the chapter dialog's OK hands them over.
        std::vector<std::unique_ptr<CKMChapterItem>> made;
        CKMChapterItemList_t list;
        for (double start : byHand) {
            made.push_back(std::make_unique<CKMChapterItem>());
            made.back()->SetStartTime(CBaseTime(start));
            list.push_back(made.back().get());
        }
        title->MakeChaptersFromList(list);
    }
    QCOMPARE(title->GetChapterCount(), chapters);
    QList<double> expected;
    for (CKMChapterItem* chapter : title->GetChapterList())
        expected << chapter->GetStartTime().GetSeconds() * 1000.0;
    QVERIFY(program_.OpenBurnPage());
    QRadioButton* standard = program_.pageChild<QRadioButton>(ntsc ? "rbtnNTSC" : "rbtnPAL");
    QTest::mouseClick(standard, Qt::LeftButton);
    QVERIFY(standard->isChecked());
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
    // Each chapter's cell opens on the first picture at or after its time.
    const double frameMs = ntsc ? 1001.0 / 30.0 : 40.0;
    const std::vector<double> starts = dvdprobe::ChapterStartsMs((out + "/" + folders.first()).toStdString(), 1);
    QCOMPARE(int(starts.size()), chapters);
    for (int c = 0; c < chapters; ++c) {
        qInfo("chapter %d: asked %.2f ms, on the disc %.2f ms", c + 1, expected[c], starts[size_t(c)]);
        QVERIFY2(starts[size_t(c)] > expected[c] - 1.0 && starts[size_t(c)] < expected[c] + frameMs,
                 qPrintable(QString("chapter %1 asked at %2 ms starts at %3 ms")
                                .arg(c + 1)
                                .arg(expected[c])
                                .arg(starts[size_t(c)])));
    }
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
