// Chapters placed by hand through the real main window, then the clips
// edited in the video editor: a grey picture (no length changes) keeps
// every chapter, a trim keeps the ones its clip still reaches and says how
// many went; the disc made afterwards has those chapters' cells, not one
// per file.
#include "OutputRoad.h"

#include "VKMSourceDataItemWidget.h"
#include "VKMSourceDataWidgetItem.h"
#include "VKMSourceTreeWidget.h"
#include "VKMVideoEditorDlg.h"
#include "ckmchapteritem.h"
#include "ckmtitleitem.h"
#include "ckmvideoitem.h"
#include "dvd_probe.h"

#include <QComboBox>

using namespace road;

class OutputKeptChaptersTest : public QObject {
    Q_OBJECT
private slots:
    void handChaptersReachTheDisc();

private:
    // Opens the video editor on the title's clip through its row's edit
    // button, lets `edit` work in it, and presses OK.
    bool EditClip(int clip, const std::function<void(VKMVideoEditorDlg*)>& edit);
    QList<double> Starts() const;

    Program program_;
};

bool OutputKeptChaptersTest::EditClip(int clip, const std::function<void(VKMVideoEditorDlg*)>& edit)
{
    CKMTitleItem* title = program_.main->projectData()->GetTitleAt(0);
    VKMSourceTreeWidget* tree = program_.main->sourcePage()->GetSourceDataWidget()->treeWidget();
    VKMSourceDataWidgetItem* row = tree->findItemBySource(title->GetSource(clip));
    auto* editor = program_.main->findChild<VKMVideoEditorDlg*>();
    if (!row || !editor)
        return false;
    tree->clearSelection();
    row->setSelected(true);
    QTest::mouseClick(row->itemWidget()->editButton(), Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return editor->isVisible(); }, 30000))
        return false;
    edit(editor);
    QDialogButtonBox* finish = editor->findChild<QDialogButtonBox*>("btnBoxFinish");
    QTest::mouseClick(finish->button(QDialogButtonBox::Ok), Qt::LeftButton);
    return QTest::qWaitFor([&] { return !editor->isVisible(); }, 30000);
}

QList<double> OutputKeptChaptersTest::Starts() const
{
    QList<double> starts;
    for (CKMChapterItem* chapter : program_.main->projectData()->GetTitleAt(0)->GetChapterList())
        starts << std::round(chapter->GetStartTime().GetSeconds() * 100.0) / 100.0;
    return starts;
}

void OutputKeptChaptersTest::handChaptersReachTheDisc()
{
    QVERIFY(program_.Start({}));
    QTemporaryDir media;
    const QString first = media.filePath("eight.mkv"), second = media.filePath("ten.mkv");
    QVERIFY(MakeClip(first, 8, "testsrc2=size=320x240:rate=25"));
    QVERIFY(MakeClip(second, 10, "testsrc2=size=320x240:rate=25"));
    // Chapters one per file, as the preferences' default makes them.
    CAppSetting::instance()->chapterGeneratePolicy = 0;
    program_.main->projectData()->SetChapterMode(0);
    QVERIFY(program_.ImportTitle({first, second}));
    QVERIFY(program_.ChooseTemplate(-1));
    CKMTitleItem* title = program_.main->projectData()->GetTitleAt(0);
    const double firstLength = title->GetSource(0)->GetDuration()->GetSeconds();
    QVERIFY(std::fabs(firstLength - 8.0) < 0.1);
    QCOMPARE(Starts(), (QList<double>{0, std::round(firstLength * 100.0) / 100.0}));

    // As the Create Chapter dialog's OK hands them over.
    std::vector<std::unique_ptr<CKMChapterItem>> placed;
    CKMChapterItemList_t list;
    for (double at : {0.0, 4.0, 12.0, 15.0}) {
        placed.push_back(std::make_unique<CKMChapterItem>());
        placed.back()->SetStartTime(at);
        list.push_back(placed.back().get());
    }
    program_.main->mediaSrcMgr()->slot_setTitleChapters(title, list);
    QCOMPARE(Starts(), (QList<double>{0, 4, 12, 15}));

    // The first clip turned grey: no length changes, every chapter stays.
    program_.captions.clear();
    QVERIFY(EditClip(0, [](VKMVideoEditorDlg* editor) {
        auto* effect = editor->findChild<QComboBox*>("cbbxEffectSelect");
        QVERIFY(effect);
        effect->setCurrentIndex(3);   // Gray
    }));
    QTRY_VERIFY(!program_.main->mediaSrcMgr()->IsMakingChapterPictures());
    QCOMPARE(Starts(), (QList<double>{0, 4, 12, 15}));
    QVERIFY(program_.captions.isEmpty());

    // The second clip's end trimmed to 6 s: the chapter 7 s into it is past
    // its end and goes, and the user is told.
    QVERIFY(EditClip(1, [](VKMVideoEditorDlg* editor) {
        auto* tabs = editor->findChild<QTabWidget*>("tabVideoEdit");
        tabs->setCurrentIndex(0);
        auto* end = editor->findChild<QLineEdit*>("edtTrimEnd");
        QVERIFY(end);
        QTest::mouseClick(end, Qt::LeftButton);
        end->selectAll();
        QTest::keyClicks(end, "000006000");
        QTest::keyClick(end, Qt::Key_Return);
        auto* video = editor->GetEditedItem();
        QVERIFY(video);
        QTRY_COMPARE(std::round(video->GetTrimEnd()->GetSeconds() * 10.0), 60.0);
    }));
    QCOMPARE(Starts(), (QList<double>{0, 4, 12}));
    QTRY_COMPARE(program_.captions.size(), 1);
    QVERIFY2(program_.captions.first().contains("1 chapter you placed was removed, because its clip no longer reaches it."),
             qPrintable(program_.captions.first()));
    QTRY_VERIFY(!program_.main->mediaSrcMgr()->IsMakingChapterPictures());

    // The disc has those three chapters, each cell where its chapter is.
    QVERIFY(program_.OpenBurnPage());
    QTest::mouseClick(program_.pageChild<QRadioButton>("rbtnPAL"), Qt::LeftButton);
    const QString disc = program_.MakeFolderDisc("kept");
    QVERIFY2(!disc.isEmpty(), qPrintable(program_.captions.join("; ")));
    const QString titles = DvdTitles(disc);
    qInfo("%s", qPrintable(titles));
    QCOMPARE(titles.count("Chapter:"), 3);
    const std::vector<double> cells = dvdprobe::ChapterStartsMs(disc.toStdString(), 1);
    QCOMPARE(int(cells.size()), 3);
    const double asked[] = {0, 4000, 12000};
    for (int c = 0; c < 3; ++c)
        QVERIFY2(cells[size_t(c)] > asked[c] - 1.0 && cells[size_t(c)] < asked[c] + 40.0,
                 qPrintable(QString("chapter %1 asked at %2 ms starts at %3 ms").arg(c + 1).arg(asked[c]).arg(cells[size_t(c)])));
}

int main(int argc, char** argv)
{
    QtSingleApplication app(argc, argv, true);
    OutputKeptChaptersTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "output_kept_chapters_test.moc"
