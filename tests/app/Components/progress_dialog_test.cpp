// The progress dialog running a burn job of the engine on a simulated drive,
// its result boxes, its error texts and its refused starts.
#include "BurnTestEngine.h"
#include "ModalKeys.h"
#include "RecordingResponder.h"
#include "VKMBurnDiscFinishDlg.h"
#include "VKMOutputCompleteDlg.h"
#include "CKMFailureWords.h"
#include "VKMOutputProgressDlg.h"
#include "VRichMessageBox.h"
#include "brio.h"
#include "cappsetting.h"
#include "dvd_folder.h"
#include "dvd_titles.h"
#include "km_burn_setting_utility.h"
#include "tessar.h"

#include <QCheckBox>
#include <QProcess>
#include <QProgressBar>
#include <QResource>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QtMath>
#include <QToolButton>

#include <chrono>
#include <functional>
#include <thread>

namespace {
// A folder burn job onto the drive, as the quick-burn dialog makes it.
AVBased::IBurnner* FolderJob(AVBased::IBurnnerMgr* manager, const QString& drive, const QString& folder)
{
    const QByteArray d = drive.toUtf8(), f = folder.toUtf8();
    AVBased::IBurnner* job = manager->CreateBurnner(d.constData());
    AVBased::IDevice* device = manager->GetDeviceByPath(d.constData());
    if (!job || !device)
        return nullptr;
    const AVBased::BurnTaskParam task{AVBased::BURN_FOLDER,
                                      f.constData(),
                                      "",
                                      "PROGRESS",
                                      static_cast<uint32_t>(GetBurnEraseMode(device)),
                                      static_cast<uint32_t>(GetDeviceRecordMode(device)),
                                      static_cast<uint32_t>(GetDeviceWriteSpeed(device))};
    if (!job->SetTask(&task)) {
        job->Release();
        return nullptr;
    }
    return job;
}

// The tray as the simulated drive keeps it: "open" or "closed".
QString Tray(const QString& drive)
{
    QFile state(drive + "/drive.conf");
    if (!state.open(QIODevice::ReadOnly))
        return QString();
    const QRegularExpressionMatch m = QRegularExpression("^tray=(\\w+)$", QRegularExpression::MultilineOption)
                                          .match(QString::fromUtf8(state.readAll()));
    return m.captured(1);
}
} // namespace

class ProgressDialogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void errorTexts();
    void burnRunsToTheEndAndEjects();
    void burnWithShutDownShowsNoBox();
    void burnFailureGivesTheDrivesAnswer();
    void burnAgainAfterAFailure();
    void outputBurnFailureGivesTheDrivesAnswer();
    void outputEndedBeforeTheBurnLeavesTheDiscIn_data();
    void outputEndedBeforeTheBurnLeavesTheDiscIn();
    void refusedStartsSayWhy();
    void outputCompleteSlots();
    void outputRunsToAVideoFolder();
    void failedOutputNamesTheReasonAndTheLog();
    void cancelDuringTitles();
    void cancelAfterTheOutputFinished();

private:
    BurnTestEngine engine_;
    IAVConverter* converter_ = nullptr;
    IProfile* profile_ = nullptr;
    QString folder_;
    KMBurnTaskInfo info_;
    VKMOutputProgressDlg* dlg_ = nullptr;
    RecordingResponder responder_;
    QStringList captions_;
    QList<int> cancelAnswers_;
    bool failureFits_ = false;
    int failureBlank_ = -1;
    QString endButton_;
    QStringList markedStages_;
    int spinnersAtResult_ = -1;
    int progressAtResult_ = -1;
    // When set, answers the question whether to cancel the output.
    std::function<int()> cancelAnswer_;
    int jobs_ = 0;
    // A prepared project of the demo job (media, timelines, project file).
    QString PrepareProject(const QString& options);
};

QString ProgressDialogTest::PrepareProject(const QString& options)
{
    const QString out = engine_.dir.path() + "/job " + QString::number(++jobs_);
    QProcess p;
    p.start("bash", QStringList{QString(DVDSTUDIO_SOURCE_DIR) + "/tools/demo/dvd-job.sh", out, "--prepare-only",
                                "--bin", QCoreApplication::applicationDirPath()} +
                        options.split(' ', Qt::SkipEmptyParts));
    if (!p.waitForFinished(300000) || p.exitCode() != 0) {
        qWarning() << p.readAllStandardError();
        return QString();
    }
    return out;
}

void ProgressDialogTest::initTestCase()
{
    // The boxes are measured in the skin's own fonts, which the install
    // brings, as the user sees them; Qt's default font is whatever the
    // machine happens to have.
    const QString rcc = QString::fromStdString(testsupport::ProgramFolder()) + "/skin.rcc";
    QVERIFY2(QResource::registerResource(rcc), qPrintable(rcc));
    QFile css(":/skin.css");
    QVERIFY(css.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(css.readAll()));
    QVERIFY(engine_.Start({"dvd-r", "dvd-r", "dvd-r", "dvd-r", "dvd-r", "dvd-r"}));
    const QString work = engine_.dir.path() + "/work";
    QVERIFY(QDir().mkpath(work));
    QCOMPARE(testsupport::AuthorNtscDvd(work.toStdString(), {{2, "0"}}), std::string());
    folder_ = work + "/dvd";
    converter_ = CreateAVConverter(engine_.mediaManager);
    QVERIFY(converter_);
    profile_ = CreateProfile();
    responder_.onDialog = [this](QDialog* d) {
        auto* box = qobject_cast<VRichMessageBox*>(d);
        if (!box)
            return -1;
        const QString caption = box->findChild<QLabel*>("lblCaption")->text();
        captions_ << (caption.isEmpty() ? box->findChild<QTextBrowser*>()->toPlainText() : caption);
        // What the step rows show behind the result.
        spinnersAtResult_ = 0;
        progressAtResult_ = dlg_->findChild<QProgressBar*>("pbProgress")->value();
        for (QLabel* icon : dlg_->findChildren<QLabel*>(QRegularExpression("^lblState")))
            spinnersAtResult_ += icon->movie() != nullptr;
        if (caption == "Do you want to cancel output?" && cancelAnswer_)
            return cancelAnswer_();
        if (caption == "Do you want to cancel output?")
            return cancelAnswers_.isEmpty() ? 0 : cancelAnswers_.takeFirst();
        if (!box->findChild<QTextBrowser*>()->isHidden()) { // a failure: the user closes the dialog next
            // Everything it says shows at its size, without scrolling.
            box->show();
            const bool exposed = QTest::qWaitForWindowExposed(box);
            QTextBrowser* text = box->findChild<QTextBrowser*>();
            failureFits_ = exposed && text->horizontalScrollBar()->maximum() == 0 &&
                           text->verticalScrollBar()->maximum() == 0;
            // And the box is as tall as its text: no blank under it.
            failureBlank_ = text->viewport()->height() - qCeil(text->document()->size().height());
            SaveScreenshot(box, "progress-failure-box");
            box->hide();
            // What the dialog shows once the box is answered, then the user closes it.
            QTimer::singleShot(0, dlg_, [this] {
                SaveScreenshot(dlg_, "progress-after-failure");
                endButton_ = dlg_->findChild<QDialogButtonBox*>("btnBox")->buttons().value(0)->text();
                markedStages_.clear();
                for (QLabel* icon : dlg_->findChildren<QLabel*>(QRegularExpression("^lblState"))) {
                    const QPixmap mark = icon->pixmap(Qt::ReturnByValue);
                    if (!mark.isNull())
                        markedStages_ << icon->objectName() +
                                             (mark.cacheKey() == dlg_->pixmapError().cacheKey() ? ":error" : ":done");
                }
                dlg_->reject();
            });
        }
        return 1;
    };
    dlg_ = new VKMOutputProgressDlg;
    // The stage marks the skin gives.
    QPixmap done(16, 16), error(16, 16);
    done.fill(Qt::green);
    error.fill(Qt::red);
    dlg_->setPixmapFinish(done);
    dlg_->setPixmapError(error);
    dlg_->SetAVManager(engine_.mediaManager);
    dlg_->SetBurnnerMgr(engine_.manager);
    dlg_->SetConverter(converter_);
    dlg_->SetBurnTaskInfo(&info_);
}

void ProgressDialogTest::cleanupTestCase()
{
    delete dlg_;
    if (profile_)
        profile_->Release();
    if (converter_)
        converter_->Release();
}

void ProgressDialogTest::init() { captions_.clear(); }

void ProgressDialogTest::errorTexts()
{
    QCOMPARE(VKMOutputProgressDlg::ErrorText(3), QString("Video Convertion error"));
    QCOMPARE(VKMOutputProgressDlg::ErrorText(8), QString("Burn disc error"));
    QCOMPARE(VKMOutputProgressDlg::ErrorText(9), QString("err no9"));
    QCOMPARE(VKMOutputProgressDlg::ErrorText(0), QString("err no0"));

    // The engine's reasons as the failure box words them: what happened
    // first, then the engine's lines without function names, working files,
    // "error 0" or an unset errno's "Success".
    const struct {
        const char* reason;
        bool burn;
        const char* what;
        const char* engine;
    } reasons[] = {
        {"Err: Burn Disc Failed\nCQuillon_DiskFile::RealRead(): '/home/me/g.iso' ends at byte 1000000, 923072 bytes "
         "short of the 1923072 it held when it was taken!!!",
         true, "The file g.iso was cut short or changed while the disc was being burnt.",
         "'/home/me/g.iso' ends at byte 1000000, 923072 bytes short of the 1923072 it held when it was taken"},
        {"CQuillon_ScsiTransportSPTI::ExecuteCDB(): DeviceIoControl() failed, status 19 ( 0x13 ): No such device", true,
         "The drive could not be reached: No such device.",
         "DeviceIoControl() failed, status 19 ( 0x13 ): No such device"},
        {"Err: Vantor video-converter moudle task error\nErr: Video Converter 0 tasked error\nthe converter could not "
         "convert /w/dvdstudio/kmKSoJCz.seix (converter error 0)\nCannot open media file /home/me/portrait.mp4: Invalid "
         "data found when processing input",
         false, "The file portrait.mp4 was cut short or changed while the disc was being made.",
         "Vantor video-converter moudle task error\nVideo Converter 0 tasked error\nCannot open media file "
         "/home/me/portrait.mp4: Invalid data found when processing input"},
        {"Err: Author 0 sub process error\ndvdauthor: ERR: Error 0 -- Success -- writing data", false,
         "Making the DVD failed at the step \u201CCreating DVD Structure\u201D.",
         "Author 0 sub process error\ndvdauthor: ERR: writing data"},
        {"WRITE(10) failed: MEDIUM ERROR, write error (sense 3/0C/00)", true,
         "The drive reported a write error on the disc (MEDIUM ERROR, write error).",
         "WRITE(10) failed: MEDIUM ERROR, write error (sense 3/0C/00)"},
        {"Err: Author 1: dvdauthor was killed by signal 9", false,
         "The helper program dvdauthor was killed (signal 9) while it built the DVD structure.",
         "Author 1: dvdauthor was killed by signal 9"},
    };
    for (const auto& row : reasons) {
        const CKMFailureWords words(QString::fromUtf8(row.reason), "Creating DVD Structure", row.burn, QString(),
                                    "/w/dvdstudio");
        QCOMPARE(words.What(), QString::fromUtf8(row.what));
        QVERIFY(!words.ToDo().isEmpty());
        QCOMPARE(words.EngineLines().join('\n'), QString::fromUtf8(row.engine));
    }
}

void ProgressDialogTest::burnRunsToTheEndAndEjects()
{
    info_.burnerPath = engine_.drives[0];
    AVBased::IBurnner* job = FolderJob(engine_.manager, engine_.drives[0], folder_);
    QVERIFY(job);
    QSignalSpy finished(dlg_, &VKMOutputProgressDlg::signal_burnDiscTaskFinished);
    // What the window shows while the burn runs.
    bool sawRunning = false, abortEverEnabled = false, otherRowsShown = false;
    QTimer sampler;
    connect(&sampler, &QTimer::timeout, this, [&] {
        if (!dlg_->isVisible() || !captions_.isEmpty()) // running, before the result
            return;
        if (!sawRunning)
            SaveScreenshot(dlg_, "progress-burning");
        sawRunning = true;
        abortEverEnabled |= dlg_->findChild<QDialogButtonBox*>("btnBox")->button(QDialogButtonBox::Abort)->isEnabled();
        otherRowsShown |= dlg_->findChild<QFrame*>("frameCreateTitle")->isVisible() ||
                          dlg_->findChild<QFrame*>("frameISO")->isVisible();
    });
    sampler.start(10);
    dlg_->slot_StartBurnDisc(job); // returns when the dialog has closed
    sampler.stop();
    QVERIFY(sawRunning);
    QVERIFY(!abortEverEnabled);
    QVERIFY(!otherRowsShown);
    QCOMPARE(captions_, QStringList{"Output task complete"});
    QCOMPARE(spinnersAtResult_, 0); // the Burning step stopped spinning
    QCOMPARE(finished.size(), 1);
    QVERIFY(!dlg_->isVisible());
    QVERIFY(dlg_->findChild<QFrame*>("frameCreateTitle")->isVisibleTo(dlg_)); // the view is reset
    QVERIFY(!dlg_->IsSleepBlocked());
    QCOMPARE(testsupport::DvdTitlesOf((engine_.drives[0] + "/medium.img").toStdString()),
             testsupport::DvdTitlesOf(folder_.toStdString()));
    // The tray opened with the finished disc.
    QVERIFY(QTest::qWaitFor([] { return KMEjectsRunning() == 0; }, 30000));
    AVBased::IDevice* drive = engine_.manager->RefreshDevice(engine_.drives[0].toUtf8().constData());
    QVERIFY(drive);
    QCOMPARE(int(drive->GetDiscType()), int(AVBased::kDiscNone));
}

void ProgressDialogTest::burnWithShutDownShowsNoBox()
{
    info_.burnerPath = engine_.drives[1];
    AVBased::IBurnner* job = FolderJob(engine_.manager, engine_.drives[1], folder_);
    QVERIFY(job);
    QSignalSpy shutdown(dlg_, &VKMOutputProgressDlg::signal_shutdownAfterComplete);
    QSignalSpy finished(dlg_, &VKMOutputProgressDlg::signal_burnDiscTaskFinished);
    QTimer::singleShot(0, this, [this] { dlg_->findChild<QCheckBox*>("cbxShutDown")->setChecked(true); });
    dlg_->slot_StartBurnDisc(job);
    QVERIFY(captions_.isEmpty());
    QCOMPARE(shutdown.size(), 1);
    QCOMPARE(finished.size(), 1);
    QVERIFY(!dlg_->findChild<QCheckBox*>("cbxShutDown")->isChecked());
}

// The drive's answer to a write failing a few hundred blocks in, and how far
// the bar came before it, as each road that burns shows them.
const char* const kWriteError = "WRITE(10) failed: MEDIUM ERROR, write error (sense 3/0C/00)";

// A fault armed with quillon-tool, as a user tries a failing burn: the
// program's burn meets it, and the failure box gives the drive's answer.
void ProgressDialogTest::burnFailureGivesTheDrivesAnswer()
{
    const QString drive = engine_.drives[2];
    QVERIFY(BurnTestEngine::Tool({"sim-fault", drive, "write-error", "--lba", "300"}));
    info_ = KMBurnTaskInfo{folder_, QString(), "PROGRESS", drive, 2, 2, 4, 0};
    AVBased::IBurnner* job = FolderJob(engine_.manager, drive, folder_);
    QVERIFY(job);
    QSignalSpy finished(dlg_, &VKMOutputProgressDlg::signal_burnDiscTaskFinished);
    dlg_->slot_StartBurnDisc(job);
    QCOMPARE(captions_.size(), 1);
    QVERIFY2(captions_[0].contains("Burn disc error"), qPrintable(captions_[0]));
    QVERIFY2(captions_[0].contains(kWriteError), qPrintable(captions_[0]));
    QVERIFY(failureFits_);
    // The bar moved with the 300 blocks written before the failure: the disc
    // holds the folder's files and less than 1000 blocks of file systems.
    const qint64 blocks = KMBurnSourceSize(0, folder_, QString()) / 2048;
    const int least = static_cast<int>(300 * 100 / (blocks + 1000)), most = 99;
    QVERIFY2(progressAtResult_ >= least && progressAtResult_ <= most,
             qPrintable(QString("%1 not in %2..%3").arg(progressAtResult_).arg(least).arg(most)));
    // The finish dialog hears that the disc was not burnt.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toBool(), false);
}

// "Burn again" after the failure, with a fresh disc and the same fault: the
// finish dialog says the burn failed, and the repeated burn fails with the
// drive's answer too.
void ProgressDialogTest::burnAgainAfterAFailure()
{
    const QString drive = engine_.drives[2];
    QVERIFY(QTest::qWaitFor([] { return KMEjectsRunning() == 0; }, 30000));
    QVERIFY(engine_.Insert(2, "dvd-r"));
    QVERIFY(BurnTestEngine::Tool({"sim-fault", drive, "write-error", "--lba", "300"}));
    info_ = KMBurnTaskInfo{folder_, QString(), "PROGRESS", drive, 2, 2, 4, 0};
    VKMBurnDiscFinishDlg finish;
    finish.SetBurnnerMgr(engine_.manager);
    finish.SetBurnTaskInfo(&info_);
    finish.SetBurnt(false);
    QCOMPARE(finish.windowTitle(), QString("Disc burning failed"));
    connect(&finish, &VKMBurnDiscFinishDlg::signal_StartBurnDisc, dlg_, &VKMOutputProgressDlg::slot_StartBurnDisc);
    finish.show();
    SaveScreenshot(&finish, "burn-failed-finish");
    finish.findChild<QPushButton*>("btnBurnAgain")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!captions_.isEmpty(), 240000);
    QVERIFY2(captions_[0].contains("Burn disc error"), qPrintable(captions_.join('|')));
    QVERIFY2(captions_[0].contains(kWriteError), qPrintable(captions_[0]));
    QVERIFY(!captions_[0].contains("cancel failed"));
    finish.SetBurnt(true);
    QCOMPARE(finish.windowTitle(), QString("Disc burning finished"));
}

// An output from the burn page whose burn stage fails, by a write error or
// by the disc taken out while it is written: the reason is the drive's
// answer, not what releasing the failed job says.
void ProgressDialogTest::outputBurnFailureGivesTheDrivesAnswer()
{
    const QString out = PrepareProject("--menu-mode 0 --create-mode 3");
    QVERIFY(!out.isEmpty());
    const struct {
        int drive;
        QStringList fault;
        QString answer;
    } faults[] = {{3, {"write-error", "--lba", "300"}, kWriteError},
                  {4, {"medium-removed", "--op", "2A", "--skip", "500"}, "NOT READY, medium not present"}};
    QFile project(out + "/project.xml");
    QVERIFY(project.open(QIODevice::ReadOnly));
    const QByteArray xml = project.readAll();
    project.close();
    for (const auto& f : faults) {
        const QString drive = engine_.drives[f.drive];
        QByteArray named = xml;
        named.replace("cdRomName=\"\"", "cdRomName=\"" + drive.toUtf8() + "\"");
        QVERIFY(project.open(QIODevice::WriteOnly | QIODevice::Truncate) && project.write(named) == named.size());
        project.close();
        QVERIFY(BurnTestEngine::Tool(QStringList{"sim-fault", drive} + f.fault));
        captions_.clear();
        dlg_->slot_StartOutputProject(out + "/project.xml", profile_, true, false, drive);
        QCOMPARE(captions_.size(), 1);
        QVERIFY2(captions_[0].contains("Burn disc error"), qPrintable(captions_[0]));
        QVERIFY2(captions_[0].contains(f.answer), qPrintable(captions_[0]));
        QVERIFY2(!captions_[0].contains("cancel failed"), qPrintable(captions_[0]));
        QVERIFY2(progressAtResult_ > 0 && progressAtResult_ < 100, qPrintable(QString::number(progressAtResult_)));
        QVERIFY(QTest::qWaitFor([] { return KMEjectsRunning() == 0; }, 30000));
        // The disc the failed burn wrote to comes out.
        QCOMPARE(Tray(drive), QString("open"));
    }
}

// "Burn to disc" ticked, and the output ends before anything is written to
// the disc: the tray stays shut with the blank disc in, and the next Start
// finds it.
void ProgressDialogTest::outputEndedBeforeTheBurnLeavesTheDiscIn_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("a title fails") << "fail";
    QTest::newRow("cancelled while titles are made") << "cancel";
}

void ProgressDialogTest::outputEndedBeforeTheBurnLeavesTheDiscIn()
{
    QFETCH(QString, how);
    const QString drive = engine_.drives[5];
    const QString out = PrepareProject(how == "cancel" ? "--menu-mode 1 --create-mode 3 --title-seconds 120"
                                                       : "--menu-mode 0 --create-mode 3");
    QVERIFY(!out.isEmpty());
    QFile project(out + "/project.xml");
    QVERIFY(project.open(QIODevice::ReadOnly));
    QByteArray xml = project.readAll();
    project.close();
    xml.replace("cdRomName=\"\"", "cdRomName=\"" + drive.toUtf8() + "\"");
    QVERIFY(project.open(QIODevice::WriteOnly | QIODevice::Truncate) && project.write(xml) == xml.size());
    project.close();
    QTimer aborter;
    if (how == "fail") {
        QVERIFY(QFile::remove(out + "/media/title2.seix"));
    } else {
        cancelAnswers_ = {1};
        connect(&aborter, &QTimer::timeout, this, [&] {
            if (dlg_->isVisible() && QApplication::activeModalWidget() == dlg_ &&
                dlg_->findChild<QLabel*>("lblProcessInfo")->text() == "Creating Titles" && !cancelAnswers_.isEmpty())
                dlg_->findChild<QDialogButtonBox*>("btnBox")->button(QDialogButtonBox::Abort)->click();
        });
        aborter.start(300);
    }
    markedStages_.clear();
    dlg_->slot_StartOutputProject(out + "/project.xml", profile_, true, false, drive);
    aborter.stop();
    if (how == "fail")
        QCOMPARE(markedStages_, QStringList{"lblStateTitle:error"});
    else
        QCOMPARE(captions_.value(captions_.size() - 1), QString("Output task canceled"));
    QVERIFY(QTest::qWaitFor([] { return KMEjectsRunning() == 0; }, 30000));
    QCOMPARE(Tray(drive), QString("closed"));
    AVBased::IDevice* device = engine_.manager->RefreshDevice(drive.toUtf8().constData());
    QVERIFY(device);
    QCOMPARE(int(device->GetDiscType()), int(AVBased::kDiscDvdR));
}

void ProgressDialogTest::refusedStartsSayWhy()
{
    QSignalSpy outputDone(dlg_, &VKMOutputProgressDlg::signal_outputProjectFinished);
    dlg_->slot_StartOutputProject(engine_.dir.path() + "/project.xml", nullptr, false, true, QString());
    dlg_->slot_StartOutputProject(engine_.dir.path() + "/no such project.xml", profile_, false, true, QString());
    dlg_->slot_StartBurnDisc(nullptr);
    QCOMPARE(captions_.size(), 3);
    QCOMPARE(captions_[0], QString("The output could not start: no encoding profile."));
    QVERIFY(captions_[1].contains("no such project.xml"));
    QCOMPARE(captions_[2], QString("The burn could not start: Bad pointer"));
    QVERIFY(!converter_->GetTaskInfo(0)); // nothing left in the converter
    QVERIFY(outputDone.isEmpty());
    QVERIFY(!dlg_->isVisible());
}

void ProgressDialogTest::outputCompleteSlots()
{
    // Never shown by the program; its slots still do what they say.
    VKMOutputCompleteDlg dlg;
    QSignalSpy load(&dlg, &VKMOutputCompleteDlg::signal_LoadProject);
    QSignalSpy save(&dlg, &VKMOutputCompleteDlg::signal_SaveProject);
    responder_.files.clear();
    dlg.show();
    dlg.on_btnLoadProject_clicked(); // cancelled: closed, nothing emitted
    QVERIFY(!dlg.isVisible());
    QVERIFY(load.isEmpty());
    QCOMPARE(responder_.asked.last(), QString("open-file:Load Project"));
    responder_.files = QStringList{"/p/a.pkm"};
    dlg.on_btnLoadProject_clicked();
    QCOMPARE(load.size(), 1);
    QCOMPARE(load.first().first().toString(), QString("/p/a.pkm"));
    dlg.on_btnSaveProject_clicked();
    QCOMPARE(save.size(), 1);
    dlg.on_btnOpenPath_clicked(); // the empty output path opens nothing
    responder_.files.clear();
}

void ProgressDialogTest::outputRunsToAVideoFolder()
{
    const QString out = PrepareProject("--menu-mode 1");
    QVERIFY(!out.isEmpty());
    QSignalSpy done(dlg_, &VKMOutputProgressDlg::signal_outputProjectFinished);
    dlg_->slot_StartOutputProject(out + "/project.xml", profile_, false, false, QString());
    QCOMPARE(captions_, QStringList{"Output task complete"});
    QCOMPARE(done.size(), 1);
    QVERIFY(!dlg_->isVisible());
    QVERIFY(!QDir(out + "/disc").entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    QVERIFY(!converter_->GetTaskInfo(0)); // the converter is empty for the next output
}

void ProgressDialogTest::failedOutputNamesTheReasonAndTheLog()
{
    const QString out = PrepareProject("--menu-mode 0");
    QVERIFY(!out.isEmpty());
    QVERIFY(QFile::remove(out + "/media/title2.seix")); // a title that cannot be converted
    QSignalSpy done(dlg_, &VKMOutputProgressDlg::signal_outputProjectFinished);
    dlg_->slot_StartOutputProject(out + "/project.xml", profile_, false, true, QString());
    QCOMPARE(captions_.size(), 1);
    // What happened and what to do, then what failed, at which step, the
    // engine's reason, and the whole log path.
    const QStringList lines = captions_[0].split('\n');
    QVERIFY2(lines.value(0) == QString::fromUtf8("Making the DVD failed at the step \u201CCreating Titles\u201D."),
             qPrintable(captions_[0]));
    QVERIFY2(lines.value(1).startsWith("Start the output again"), qPrintable(captions_[0]));
    QVERIFY2(lines.value(3) == "Video Convertion error", qPrintable(captions_[0]));
    QVERIFY2(lines.value(4) == "Failed at: Creating Titles", qPrintable(captions_[0]));
    QVERIFY2(lines.value(5).startsWith("Reason: ") && lines.value(5).size() > 12, qPrintable(captions_[0]));
    QVERIFY(captions_[0].contains(CAppSetting::instance()->getLogFileName()));
    QVERIFY(failureFits_);
    QVERIFY2(failureBlank_ >= 0 && failureBlank_ <= 12, qPrintable(QString::number(failureBlank_)));
    // Behind the box: the failed stage keeps its mark, and the button closes.
    QCOMPARE(markedStages_, QStringList{"lblStateTitle:error"});
    QCOMPARE(endButton_, QString("Close"));
    QVERIFY(done.isEmpty()); // closed after a failure: no "finished"
    QVERIFY(!dlg_->isVisible());
}

void ProgressDialogTest::cancelDuringTitles()
{
    // A long title: it converts on every free core, and must still be
    // converting when the second Abort comes, however fast the machine.
    const QString out = PrepareProject("--menu-mode 1 --title-seconds 120");
    QVERIFY(!out.isEmpty());
    // While titles are made: Abort answered on the real box by Return, then
    // by Space, then by Escape (it runs on each time), then Abort and Yes.
    cancelAnswers_ = {-1, -1, -1, 1};
    QList<int> keys{Qt::Key_Return, Qt::Key_Space, Qt::Key_Escape};
    QList<std::shared_ptr<modalkeys::Seen>> seen;
    QTimer aborter;
    connect(&aborter, &QTimer::timeout, this, [&] {
        if (dlg_->isVisible() && QApplication::activeModalWidget() == dlg_ &&
            dlg_->findChild<QLabel*>("lblProcessInfo")->text() == "Creating Titles" && !cancelAnswers_.isEmpty()) {
            if (cancelAnswers_.first() < 0 && !keys.isEmpty())
                seen << modalkeys::PressWhenShown(keys.takeFirst());
            dlg_->findChild<QDialogButtonBox*>("btnBox")->button(QDialogButtonBox::Abort)->click();
        }
    });
    aborter.start(300);
    dlg_->slot_StartOutputProject(out + "/project.xml", profile_, false, false, QString());
    aborter.stop();
    QCOMPARE(captions_, (QStringList{"Do you want to cancel output?", "Do you want to cancel output?",
                                     "Do you want to cancel output?", "Do you want to cancel output?",
                                     "Output task canceled"}));
    QCOMPARE(seen.size(), 3);
    for (const auto& box : seen) {
        QVERIFY(box->pressed);
        QVERIFY2(!box->leftOpen, "the key answered nothing");
        QCOMPARE(box->focused.remove(QLatin1Char('&')), QString("No"));
    }
    QVERIFY(!dlg_->isVisible());
    QCOMPARE(QDir(out + "/disc").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    QVERIFY(!converter_->GetTaskInfo(0));
}

// Abort answered only once the output had finished: what was made stands,
// and the dialog says the output is complete.
void ProgressDialogTest::cancelAfterTheOutputFinished()
{
    const QString out = PrepareProject("--menu-mode 0");
    QVERIFY(!out.isEmpty());
    bool asked = false;
    cancelAnswer_ = [&] {
        asked = true;
        // The window does not run while the user thinks: the output ends meanwhile.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(4);
        for (;;) {
            const ConverterTaskInfo* record = converter_->GetTaskInfo(0);
            if (!record || record->state >= kTaskAborted || std::chrono::steady_clock::now() > deadline)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return 1;
    };
    QTimer aborter;
    connect(&aborter, &QTimer::timeout, this, [&] {
        if (!asked && dlg_->isVisible() && QApplication::activeModalWidget() == dlg_)
            dlg_->findChild<QDialogButtonBox*>("btnBox")->button(QDialogButtonBox::Abort)->click();
    });
    aborter.start(50);
    QSignalSpy done(dlg_, &VKMOutputProgressDlg::signal_outputProjectFinished);
    dlg_->slot_StartOutputProject(out + "/project.xml", profile_, false, false, QString());
    aborter.stop();
    cancelAnswer_ = nullptr;
    QVERIFY(asked);
    QCOMPARE(captions_, (QStringList{"Do you want to cancel output?", "Output task complete"}));
    QCOMPARE(done.size(), 1);
    const QStringList discs = QDir(out + "/disc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(discs.size(), 1);
    QVERIFY(QFile::exists(out + "/disc/" + discs[0] + "/VIDEO_TS/VIDEO_TS.IFO"));
}

QTEST_MAIN(ProgressDialogTest)
#include "progress_dialog_test.moc"
