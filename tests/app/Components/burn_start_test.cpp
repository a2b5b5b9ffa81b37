// Starting a burn on drives that answer slowly, as a real drive spinning up
// does: the window goes on while the drive is checked and the job is made,
// a second click starts nothing more, and closing or deleting a dialog in
// the middle of it leaves nothing behind.
#include "BurnTestEngine.h"
#include "RecordingResponder.h"
#include "StallMeter.h"
#include "VKMBurnDiscFinishDlg.h"
#include "VKMBurnSettingDlg.h"
#include "VRichMessageBox.h"
#include "VWaitingBlockDlg.h"
#include "dvd_folder.h"
#include "dvd_titles.h"
#include "km_burn_setting_utility.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>

Q_DECLARE_METATYPE(AVBased::IBurnner*)

namespace {
enum Drive { BlankDvdR, BlankDvdR2, UsedDvdRw, BlankDvdR3, BlankDvdR4 };
// Each answer of every drive takes this long: a refresh alone then takes
// well over a second.
constexpr int kAnswerDelayMs = 40;

AVBased::IBurnner* JobOf(const QSignalSpy& spy)
{
    return spy.isEmpty() ? nullptr : spy.first().first().value<AVBased::IBurnner*>();
}
} // namespace

class BurnStartTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void quickBurnStartsWhileTheWindowGoesOn();
    void secondClickStartsOneJob();
    void closingOrDeletingWhileTheCheckRuns();
    void burnAgainStartsWhileTheWindowGoesOn();

private:
    void Choose(VKMBurnSettingDlg* dlg, const QString& label, int drive);
    QString Titles(int drive) const
    {
        return QString::fromStdString(
            testsupport::DvdTitlesOf((engine_.drives[drive] + "/medium.img").toStdString()));
    }

    BurnTestEngine engine_;
    QString folder_;
    RecordingResponder responder_;
    QStringList captions_;
    QList<int> answers_;
};

void BurnStartTest::initTestCase()
{
    qRegisterMetaType<AVBased::IBurnner*>();
    QVERIFY(engine_.Start({"dvd-r", "dvd-r", "dvd-rw-used", "dvd-r", "dvd-r"}, kAnswerDelayMs));
    const QString work = engine_.dir.path() + "/work";
    QVERIFY(QDir().mkpath(work));
    QCOMPARE(testsupport::AuthorNtscDvd(work.toStdString(), {{2, "0"}}), std::string());
    folder_ = work + "/dvd";
    responder_.onDialog = [this](QDialog* d) {
        if (!qobject_cast<VRichMessageBox*>(d))
            return -1;
        captions_ << d->findChild<QLabel*>("lblCaption")->text();
        return answers_.isEmpty() ? 0 : answers_.takeFirst();
    };
}

void BurnStartTest::init()
{
    captions_.clear();
    answers_.clear();
}

void BurnStartTest::Choose(VKMBurnSettingDlg* dlg, const QString& label, int drive)
{
    dlg->SetBurnnerMgr(engine_.manager);
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg));
    dlg->findChild<QRadioButton*>("rbtnDVDFloder")->setChecked(true);
    dlg->findChild<QLineEdit*>("edtDVDFloder")->setText(folder_);
    dlg->findChild<QLineEdit*>("edtDiscLabel")->setText(label);
    dlg->findChild<QComboBox*>("cbxBurner")->setCurrentIndex(drive);
}

void BurnStartTest::quickBurnStartsWhileTheWindowGoesOn()
{
    VKMBurnSettingDlg quick;
    Choose(&quick, "SLOW", BlankDvdR);
    QSignalSpy started(&quick, &VKMBurnSettingDlg::signal_StartBurnDisc);
    StallMeter meter;
    QElapsedTimer clock;
    meter.Start();
    clock.start();
    quick.findChild<QPushButton*>("btnBurn")->click();
    QVERIFY(quick.IsStarting());
    QTRY_VERIFY_WITH_TIMEOUT(!quick.IsStarting(), 300000);
    const qint64 stall = meter.Stop();
    const qint64 took = clock.elapsed();
    AVBased::IBurnner* job = JobOf(started);
    QVERIFY2(job, qPrintable(captions_.join('|')));
    QVERIFY(captions_.isEmpty());
    qInfo("quick burn started in %lld ms, longest stall %lld ms", took, stall);
    // The drive kept the start waiting for a good while; the window never.
    QVERIFY2(took > 20 * kAnswerDelayMs, qPrintable(QString::number(took)));
    QVERIFY2(stall < 100, qPrintable(QString("longest stall %1 ms of %2 ms").arg(stall).arg(took)));
    QCOMPARE(int(RunBurnJob(job).state), 5);
    QCOMPARE(Titles(BlankDvdR), QString::fromStdString(testsupport::DvdTitlesOf(folder_.toStdString())));
}

void BurnStartTest::secondClickStartsOneJob()
{
    VKMBurnSettingDlg quick;
    Choose(&quick, "ONCE", BlankDvdR2);
    QSignalSpy started(&quick, &VKMBurnSettingDlg::signal_StartBurnDisc);
    auto* burn = quick.findChild<QPushButton*>("btnBurn");
    burn->click();
    // Busy: the button is off and the cursor says so; a click that still
    // gets through does nothing.
    QVERIFY(!burn->isEnabled());
    QCOMPARE(quick.cursor().shape(), Qt::BusyCursor);
    burn->click();
    quick.on_btnBurn_clicked();
    QTRY_VERIFY_WITH_TIMEOUT(!quick.IsStarting(), 300000);
    QCOMPARE(started.size(), 1);
    QVERIFY(captions_.isEmpty());
    QVERIFY(burn->isEnabled());
    QCOMPARE(int(RunBurnJob(JobOf(started)).state), 5);
}

void BurnStartTest::closingOrDeletingWhileTheCheckRuns()
{
    // Closed while the used disc is asked about: no erase question, no job,
    // ever; the dialog can start again afterwards.
    VKMBurnSettingDlg quick;
    Choose(&quick, "GONE", UsedDvdRw);
    QSignalSpy started(&quick, &VKMBurnSettingDlg::signal_StartBurnDisc);
    answers_ = {1};
    quick.findChild<QPushButton*>("btnBurn")->click();
    QTRY_VERIFY(quick.findChild<VWaitingBlockDlg*>() && quick.findChild<VWaitingBlockDlg*>()->isVisible());
    quick.close();
    QVERIFY(!quick.IsStarting());
    QTest::qWait(60 * kAnswerDelayMs);
    QVERIFY(started.isEmpty());
    QVERIFY(captions_.isEmpty());
    QVERIFY(quick.findChild<QPushButton*>("btnBurn")->isEnabled());

    // Deleted in the middle of the check, and of the job's making.
    for (int wait : {0, 30 * kAnswerDelayMs}) {
        auto* doomed = new VKMBurnSettingDlg;
        Choose(doomed, "GONE", BlankDvdR3);
        doomed->findChild<QPushButton*>("btnBurn")->click();
        QTest::qWait(wait);
        delete doomed;
    }
    auto* finish = new VKMBurnDiscFinishDlg;
    KMBurnTaskInfo info{folder_, QString(), "GONE", engine_.drives[BlankDvdR3], 2, 1, 4, 0};
    finish->SetBurnnerMgr(engine_.manager);
    finish->SetBurnTaskInfo(&info);
    finish->show();
    finish->findChild<QPushButton*>("btnBurnAgain")->click();
    QVERIFY(finish->IsStarting());
    QTest::qWait(5 * kAnswerDelayMs);
    delete finish;
    QTest::qWait(60 * kAnswerDelayMs);
    QVERIFY(captions_.isEmpty());
    // The drive is free again: nothing left it locked.
    AVBased::IDeviceLock* lock = engine_.manager->GetDeviceLock();
    QVERIFY(lock->Lock(0));
    lock->Unlock();
}

void BurnStartTest::burnAgainStartsWhileTheWindowGoesOn()
{
    KMBurnTaskInfo info{folder_, QString(), "AGAIN", engine_.drives[BlankDvdR4], 2, 1, 4, 0};
    VKMBurnDiscFinishDlg finish;
    finish.SetBurnnerMgr(engine_.manager);
    finish.SetBurnTaskInfo(&info);
    QSignalSpy started(&finish, &VKMBurnDiscFinishDlg::signal_StartBurnDisc);
    finish.show();
    QVERIFY(QTest::qWaitForWindowExposed(&finish));
    StallMeter meter;
    meter.Start();
    auto* again = finish.findChild<QPushButton*>("btnBurnAgain");
    again->click();
    QVERIFY(!again->isEnabled());
    finish.on_btnBurnAgain_clicked(); // a second click does nothing
    QTRY_COMPARE_WITH_TIMEOUT(started.size(), 1, 300000);
    const qint64 stall = meter.Stop();
    qInfo("burn again started, longest stall %lld ms", stall);
    QVERIFY2(captions_.isEmpty(), qPrintable(captions_.join('|')));
    QVERIFY2(stall < 100, qPrintable(QString("longest stall %1 ms").arg(stall)));
    QTest::qWait(200);
    QCOMPARE(started.size(), 1);
    QCOMPARE(int(RunBurnJob(JobOf(started)).state), 5);
    QCOMPARE(Titles(BlankDvdR4), QString::fromStdString(testsupport::DvdTitlesOf(folder_.toStdString())));
}

QTEST_MAIN(BurnStartTest)
#include "burn_start_test.moc"
