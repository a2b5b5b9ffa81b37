// A source cut in place while the program's second output runs, in the real
// main window: the first output is a whole disc; the second fails, its box
// naming the file and what to do, and leaves no disc called done.
#include "OutputRoad.h"
#include "VKMSourceDataItemWidget.h"
#include "VKMSourceDataWidgetItem.h"
#include "VKMSourceTreeWidget.h"
#include "ckmvideoitem.h"

#include <QDirIterator>
#include <QTimer>

#include <unistd.h>

using namespace road;

class OutputCutSourceTest : public QObject {
    Q_OBJECT
private slots:
    void aSourceCutDuringTheSecondOutputFailsIt();

private:
    Program program_;
};

namespace {
// The title is being encoded and has read `path` past `bytes`: a descriptor
// of this process (the engine runs in it) reads it there, and the engine's
// job folder holds no title stream yet (it is written whole at the end).
bool ReadPast(const QString& path, qint64 bytes, const QString& jobs)
{
    QDirIterator streams(jobs, {"*.mpg"}, QDir::Files, QDirIterator::Subdirectories);
    while (streams.hasNext())
        if (QFileInfo(streams.next()).size() > 0)
            return false;
    const QFileInfoList descriptors = QDir("/proc/self/fd").entryInfoList(QDir::System | QDir::Files);
    for (const QFileInfo& fd : descriptors) {
        if (fd.symLinkTarget() != path)
            continue;
        QFile info("/proc/self/fdinfo/" + fd.fileName());
        if (!info.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = info.readAll();
        const int at = text.indexOf("pos:");
        if (at >= 0 && text.mid(at + 4, text.indexOf('\n', at) - at - 4).trimmed().toLongLong() > bytes)
            return true;
    }
    return false;
}

bool HoldsADisc(const QString& folder)
{
    QDirIterator it(folder, {"VIDEO_TS.IFO"}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext();
}
} // namespace

void OutputCutSourceTest::aSourceCutDuringTheSecondOutputFailsIt()
{
    // The engine's job folder where the test can watch it.
    const QString jobs = program_.dir.path() + "/jobs";
    QVERIFY(QDir().mkpath(jobs));
    qputenv("TMPDIR", jobs.toUtf8());
    QVERIFY(program_.Start({"dvd-r"}));
    const QString clip = program_.dir.path() + "/clip.mp4", lp = program_.dir.path() + "/lp.mp4";
    QVERIFY(MakeClip(clip, 3, "testsrc2=size=320x240:rate=25"));
    QVERIFY(MakeClip(lp, 12, "testsrc2=size=720x1280:rate=30"));
    QVERIFY(program_.ImportTitle({clip, lp}));
    QVERIFY(program_.ChooseTemplate(0));
    QVERIFY(program_.OpenBurnPage());

    QVERIFY(HoldsADisc(program_.MakeFolderDisc("first")));

    const QString out = program_.dir.path() + "/second";
    QVERIFY(QDir().mkpath(out));
    QVERIFY(program_.SetOutput(out, false, false, true));
    program_.captions.clear();
    bool cut = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, [&] {
        if (!cut && ReadPast(lp, 1500000, jobs)) {
            cut = truncate(lp.toLocal8Bit().constData(), 300000) == 0;
            qInfo("cut %s", cut ? "done" : "failed");
        }
        // The failure box was read: the user closes the progress dialog.
        if (!program_.captions.isEmpty() && program_.progress() && program_.progress()->isVisible())
            program_.progress()->reject();
    });
    watch.start(50);
    QVERIFY(program_.StartOutput());
    watch.stop();
    QVERIFY(cut);
    QCOMPARE(program_.captions.size(), 1);
    const QString box = program_.captions.first();
    QVERIFY2(box.contains("The file lp.mp4 was cut short or changed while the disc was being made.\n"
                          "Put the whole file back in "),
             qPrintable(box));
    QVERIFY2(box.contains("Failed at: Creating Titles"), qPrintable(box));
    QVERIFY2(!box.contains("Output task complete"), qPrintable(box));
    QVERIFY(!HoldsADisc(out));

    // The Source list marks the cut clip's row as soon as the output has
    // failed on it, not only once a Preview has read it again.
    IKMSourceItem* cutClip = nullptr;
    for (CKMTitleItem* title : program_.main->projectData()->GetTitleList())
        for (IKMSourceItem* source : title->GetSourceList())
            if (auto* video = dynamic_cast<CKMVideoItem*>(source); video && video->GetFilePath() == lp)
                cutClip = source;
    QVERIFY(cutClip);
    VKMSourceDataWidgetItem* row =
        program_.main->sourcePage()->GetSourceDataWidget()->treeWidget()->findItemBySource(cutClip);
    QVERIFY(row && row->itemWidget());
    QTRY_COMPARE_WITH_TIMEOUT(row->itemWidget()->durationLabel()->text(), QString("Unreadable"), 30000);
}

QTEST_MAIN(OutputCutSourceTest)
#include "output_cut_source_test.moc"
