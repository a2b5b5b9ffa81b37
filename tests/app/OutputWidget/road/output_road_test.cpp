// The whole road in the real main window: two clips imported on the source
// page, a template chosen on the menu page, then from the burn page a DVD
// folder and an ISO image in a folder named with blanks, a quote and
// non-Latin letters, burns onto a blank DVD-R and a used DVD-RW, and quick
// burns with "burn again" onto fresh discs inserted by another process.
#include "OutputRoad.h"

#include "VKMBurnDiscFinishDlg.h"
#include "VKMBurnSettingDlg.h"
#include "km_burn_setting_utility.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace road;

namespace {
enum Drive { BlankDvdR, UsedDvdRw };

// The one sub-folder and the one image an output leaves in `out`.
void OutputsIn(const QString& out, QString* folder, QString* image)
{
    const QFileInfoList entries =
        QDir(out).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& e : entries) {
        if (e.isDir())
            *folder = e.filePath();
        else if (e.suffix() == "iso")
            *image = e.filePath();
    }
}
} // namespace

class OutputRoadTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void folderAndImageInAnOddlyNamedFolder();
    void burnsOntoABlankAndAUsedDisc();
    void quickBurnsBurnAgainAndExit();

private:
    Program program_;
    QTemporaryDir media_;
    QString firstFolder_, firstImage_;
};

void OutputRoadTest::initTestCase()
{
    QVERIFY(program_.Start({"dvd-r", "dvd-rw-used"}));
    QVERIFY(media_.isValid());
    const QString first = media_.filePath("first.mkv"), second = media_.filePath("second clip.mkv");
    QVERIFY(MakeClip(first, 3, "testsrc2=size=320x240:rate=25"));
    QVERIFY(MakeClip(second, 4, "smptebars=size=320x240:rate=25"));
    QVERIFY(program_.ImportTitles({first, second}));
    QVERIFY(program_.ChooseTemplate(0));
    QVERIFY(program_.OpenBurnPage());
    program_.pageChild<QRadioButton>("rbtnPAL")->click();
    program_.pageChild<QRadioButton>("rbtnStereo")->click();
    auto* quality = program_.pageChild<QComboBox>("cbxOutputQuality");
    quality->setCurrentIndex(quality->findData(4));
    SaveScreenshot(program_.window, "output-page");
}

void OutputRoadTest::folderAndImageInAnOddlyNamedFolder()
{
    const QString out = program_.dir.path() + QString::fromUtf8("/Out put 'disc' Ünï 東京");
    QVERIFY(QDir().mkpath(out));
    QVERIFY(program_.SetOutput(out, false, true, true));
    program_.captions.clear();
    QVERIFY(program_.StartOutput());
    QCOMPARE(program_.captions, QStringList{"Output task complete"});
    QVERIFY(!program_.progress()->isVisible());

    // One DVD folder and one image, nothing else.
    OutputsIn(out, &firstFolder_, &firstImage_);
    QVERIFY(!firstFolder_.isEmpty() && !firstImage_.isEmpty());
    QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(), 2);
    const QMap<QString, qint64> files = FilesBelow(firstFolder_);
    for (const QString& name : files.keys())
        QVERIFY2(name.startsWith("VIDEO_TS/"), qPrintable(name));
    QVERIFY(files.contains("VIDEO_TS/VIDEO_TS.IFO"));

    // Two titles, the same on the folder and on the image.
    const QString titles = DvdTitles(firstFolder_);
    QCOMPARE(titles.count("Title:"), 2);
    QCOMPARE(DvdTitles(firstImage_), titles);

    // PAL MPEG-2 with AC-3 at 48 kHz in the titles, a subpicture in the menu.
    const QStringList title = Streams(firstFolder_ + "/VIDEO_TS/VTS_01_1.VOB");
    QVERIFY2(title.filter(QRegularExpression("^mpeg2video,720,576")).size() == 1 && title.contains("ac3,48000"),
             qPrintable(title.join(" | ")));
    QStringList menu = Streams(firstFolder_ + "/VIDEO_TS/VIDEO_TS.VOB");
    QVERIFY2(menu.filter(QRegularExpression("^dvd_subtitle")).size() >= 1, qPrintable(menu.join(" | ")));

    // The image reads as ISO 9660 and as UDF, with the folder's files.
    QString iso;
    QVERIFY2(Run("isoinfo", {"-f", "-i", firstImage_}, &iso), qPrintable(iso));
    QVERIFY2(iso.contains("/VIDEO_TS/VIDEO_TS.IFO"), qPrintable(iso));
    QVERIFY2(iso.contains("/VIDEO_TS/VTS_02_1.VOB"), qPrintable(iso));
    QString udf;
    QVERIFY2(Run("udfinfo", {firstImage_}, &udf), qPrintable(udf));
    QVERIFY2(udf.contains("label=MY DVD") || udf.contains("label=My DVD"), qPrintable(udf));
}

void OutputRoadTest::burnsOntoABlankAndAUsedDisc()
{
    QVERIFY(!firstFolder_.isEmpty());
    const QString out = program_.dir.path() + "/burnt";
    QVERIFY(QDir().mkpath(out));

    // The blank DVD-R, with a folder beside: no question, the burn cannot
    // be aborted, and the tray opens with the disc the folder's equal.
    for (int drive : {int(BlankDvdR), int(UsedDvdRw)}) {
        const QString target = out + "/" + QString::number(drive);
        QVERIFY(QDir().mkpath(target));
        QVERIFY(program_.SetOutput(target, true, false, drive == BlankDvdR));
        QVERIFY(program_.ChooseBurner(drive));
        program_.captions.clear();
        program_.answers[KMBurnStateText(3)] = {1};
        DialogScript script;
        ProgressWatch watch;
        watch.Attach(script, program_);
        bool shot = false;
        script.Watch([&] {
            if (!shot && program_.progress()->isVisible() && watch.steps.contains("Burning disc")) {
                shot = true;
                SaveScreenshot(program_.progress(), "progress-burning-" + QString::number(drive));
            }
        });
        // On virtual time an erase ends within a sample. The drive's folder
        // held locked from the DVD structure stage on stands for a slow one:
        // the erase waits to record its result until the dialog has shown it.
        int held = -1;
        QElapsedTimer holding;
        script.Watch([&] {
            if (drive != UsedDvdRw)
                return;
            if (held < 0 && !holding.isValid() && watch.steps.contains("Creating DVD Structure")) {
                held = ::open(QFile::encodeName(program_.drives[drive]).constData(), O_RDONLY | O_DIRECTORY);
                ::flock(held, LOCK_EX);
                holding.start();
            } else if (held >= 0 && (watch.steps.contains("Erasing disc") || holding.elapsed() > 20000)) {
                ::close(held);
                held = -1;
            }
        });
        QVERIFY(program_.StartOutput());
        script.ClearWatchers();
        if (held >= 0)
            ::close(held);
        const QStringList expected = drive == BlankDvdR
                                         ? QStringList{"Output task complete"}
                                         : QStringList{KMBurnStateText(3), "Output task complete"};
        QCOMPARE(program_.captions, expected);
        // Nothing of the last output's end shows at the start.
        QCOMPARE(watch.steps.value(0), QString("Creating Titles"));
        QVERIFY2(watch.steps.contains("Burning disc"), qPrintable(watch.steps.join('|')));
        if (drive == UsedDvdRw)
            QVERIFY2(watch.steps.contains("Erasing disc"), qPrintable(watch.steps.join('|')));
        QVERIFY(!watch.abortEnabledWhileBurning);
        QVERIFY(QTest::qWaitFor([] { return KMEjectsRunning() == 0; }, 60000));
        QVERIFY(program_.TrayOpen(drive));
        QString folder, image;
        OutputsIn(target, &folder, &image);
        QCOMPARE(DvdTitles(program_.Medium(drive)), DvdTitles(drive == BlankDvdR ? folder : firstFolder_));
    }
}

void OutputRoadTest::quickBurnsBurnAgainAndExit()
{
    QVERIFY(!firstFolder_.isEmpty() && !firstImage_.isEmpty());
    VKMBurnSettingDlg* quick = program_.main->burnSettingDialog();
    auto* finish = program_.main->findChild<VKMBurnDiscFinishDlg*>();
    QVERIFY(quick && finish);
    const QString folderTitles = DvdTitles(firstFolder_);
    QStringList burnt;
    auto insert = [this](int drive, const QString& medium) {
        // The last burn's tray opening has ended before the new disc goes in.
        QVERIFY(QTest::qWaitFor([] { return KMEjectsRunning() == 0; }, 60000));
        QVERIFY(Tool({"sim-insert", program_.drives[drive], medium}));
    };
    auto choose = [quick](bool folder, const QString& path, int drive) {
        quick->findChild<QRadioButton*>(folder ? "rbtnDVDFloder" : "rbtnISO")->setChecked(true);
        quick->findChild<QLineEdit*>(folder ? "edtDVDFloder" : "edtISO")->setText(path);
        quick->findChild<QLineEdit*>("edtDiscLabel")->setText("ROAD");
        auto* burners = quick->findChild<QComboBox*>("cbxBurner");
        QVERIFY(QTest::qWaitFor([burners] { return burners->count() == 2; }, 30000));
        burners->setCurrentIndex(drive);
    };

    insert(BlankDvdR, "dvd-r");
    program_.captions.clear();
    program_.answers[KMBurnStateText(3)] = {1};
    program_.answers["Are you sure you want to exit?"] = {0};
    DialogScript script;
    ProgressWatch watch;
    watch.Attach(script, program_);
    // 1: the folder onto the new blank DVD-R.
    script.Then("quick burn of the folder", [quick] { return quick; }, [&] {
        choose(true, firstFolder_, BlankDvdR);
        SaveScreenshot(quick, "quick-burn");
        quick->findChild<QPushButton*>("btnBurn")->click();
    });
    // 2: finished; a fresh disc goes in and the same burn runs again.
    script.Then("burn again", [finish] { return finish; }, [&] {
        SaveScreenshot(finish, "burn-finished");
        burnt << DvdTitles(program_.Medium(BlankDvdR));
        insert(BlankDvdR, "dvd-r");
        finish->findChild<QPushButton*>("btnBurnAgain")->click();
    });
    // 3: finished again; another burn, of the image onto a used DVD-RW.
    script.Then("burn another", [finish] { return finish; }, [&] {
        burnt << DvdTitles(program_.Medium(BlankDvdR));
        insert(UsedDvdRw, "dvd-rw-used");
        finish->findChild<QPushButton*>("btnBurnAnother")->click();
    });
    script.Then("quick burn of the image", [quick] { return quick; }, [&] {
        choose(false, firstImage_, UsedDvdRw);
        quick->findChild<QPushButton*>("btnBurn")->click();
    });
    // 4: Exit, answered No, keeps the program; Return closes the dialog.
    script.Then("exit, then return", [finish] { return finish; }, [&] {
        burnt << DvdTitles(program_.Medium(UsedDvdRw));
        QSignalSpy exited(finish, &VKMBurnDiscFinishDlg::signal_Exit);
        finish->findChild<QPushButton*>("btnExit")->click();
        QVERIFY(finish->isVisible());
        QVERIFY(exited.isEmpty());
        finish->findChild<QPushButton*>("btnReturn")->click();
    });
    program_.main->slot_ActBurnDisc();
    QTRY_VERIFY_WITH_TIMEOUT(script.Idle() && !finish->isVisible() && !program_.progress()->isVisible(), 600000);
    QCOMPARE(script.done.size(), 5);
    QCOMPARE(program_.captions, (QStringList{"Output task complete", "Output task complete", KMBurnStateText(3),
                                             "Output task complete", "Are you sure you want to exit?"}));
    QCOMPARE(burnt, (QStringList{folderTitles, folderTitles, folderTitles}));
    QVERIFY(!watch.abortEnabledWhileBurning);
    QVERIFY(program_.window->isVisible());
    QVERIFY(QTest::qWaitFor([] { return KMEjectsRunning() == 0; }, 60000));
}

int main(int argc, char** argv)
{
    QtSingleApplication app(argc, argv, true);
    app.sendMessage("Are you there?", 1000);
    OutputRoadTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "output_road_test.moc"
