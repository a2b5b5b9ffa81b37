// A slow drive (seconds an answer) beside a fast one, on a real X server:
// the fast drive is chosen with the mouse while the slow one is still read
// for the first time, and the real program, closed while it reads the slow
// drive, keeps its settings and ends at once; a start meanwhile comes up.
#include "BurnTestEngine.h"
#include "CKMBurnerListLoader.h"
#include "ProgramProcess.h"
#include "VKMBurnSettingDlg.h"
#include "XServerInput.h"

#include <QAbstractItemView>
#include <QComboBox>

class ScreenSlowDriveTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void fastDriveChosenWhileTheSlowOneIsFirstRead();
    void quitWhileTheSlowDriveIsReadEndsAtOnce();

private:
    XServerInput x_;
};

void ScreenSlowDriveTest::initTestCase()
{
    QString why;
    QVERIFY2(x_.Open(&why), qPrintable(why));
}

void ScreenSlowDriveTest::fastDriveChosenWhileTheSlowOneIsFirstRead()
{
    // The slow drive is found first, as /dev/sr0 before a USB drive.
    BurnTestEngine engine;
    QVERIFY(engine.Start({"dvd-r", "dvd-r"}, {500, 0}, false));
    QElapsedTimer clock;
    clock.start();
    const auto quick = ShowBurningPlace<VKMBurnSettingDlg>(engine.manager);
    QVERIFY(quick);
    auto* box = quick->findChild<QComboBox*>("cbxBurner");
    QTRY_COMPARE_WITH_TIMEOUT(box->count(), 2, 5000);
    qInfo("the fast drive can be chosen %lld ms after the start", clock.elapsed());
    QVERIFY2(DriveHeld(engine.manager, engine.drives[0]), "the slow drive was read before it was listed");
    QCOMPARE(box->itemText(1), CKMBurnerListLoader::AnsweringText(engine.drives[0]));

    // Chosen through the server, as the user chooses it.
    const auto pick = [&](int row) {
        if (!x_.Click(box))
            return false;
        QAbstractItemView* view = box->view();
        if (!QTest::qWaitFor([&] { return view->isVisible(); }, 5000))
            return false;
        QTest::qWait(300); // the popup's opening animation
        return x_.Click(view->viewport(), view->visualRect(box->model()->index(row, 0)).center());
    };
    box->setCurrentIndex(-1);
    QVERIFY(pick(0));
    QTRY_COMPARE(box->currentIndex(), 0);
    QCOMPARE(box->currentData().toString(), engine.drives[1]);
    QVERIFY(DriveHeld(engine.manager, engine.drives[0]));

    // The slow one fills in once it has answered; the choice stays.
    QTRY_VERIFY_WITH_TIMEOUT(box->itemText(1).endsWith("(" + engine.drives[0] + ")"), 180000);
    qInfo("the slow drive is listed %lld ms after the start", clock.elapsed());
    QCOMPARE(box->currentData().toString(), engine.drives[1]);
}

void ScreenSlowDriveTest::quitWhileTheSlowDriveIsReadEndsAtOnce()
{
    // As the user's drives: one answering every command in 3.5 s (reading it
    // takes minutes), one at once; real time.
    QTemporaryDir dir;
    const QStringList drives = MakeSimDrives(dir.path(), {"dvd-r", "dvd-r"}, {3500, 0});
    QCOMPARE(drives.size(), 2);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("QUILLON_SIM_CLOCK");
    environment.insert("QUILLON_SIM_DRIVES", drives.join(':'));
    const QString settings = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Tallowbay/dvdstudio.ini";
    QFile::remove(settings);

    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(ProgramFile(), QStringList());
    QVERIFY(WaitUntilServing(first));
    QTest::qWait(2000); // well into the slow drive's reading
    QVERIFY(!QFile::exists(settings));

    // Once its window is mapped; asked once (a QTRY macro asks again).
    QVERIFY(QTest::qWaitFor([&] { return x_.CloseWindowsOf(first.processId()); }, 60000));
    QElapsedTimer clock;
    clock.start();
    // A start while the first ends: it waits for it and comes up.
    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(ProgramFile(), QStringList());
    QVERIFY(second.waitForStarted(30000));
    qint64 settingsMs = -1;
    while (first.state() != QProcess::NotRunning && clock.elapsed() < 180000) {
        if (settingsMs < 0 && QFile::exists(settings))
            settingsMs = clock.elapsed();
        QTest::qWait(20);
    }
    const qint64 endMs = clock.elapsed();
    if (settingsMs < 0 && QFile::exists(settings))
        settingsMs = endMs;
    qInfo("closed while a slow drive is read: settings written after %lld ms, process ended after %lld ms",
          settingsMs, endMs);
    QCOMPARE(first.state(), QProcess::NotRunning);
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.exitCode(), 0);
    QVERIFY2(settingsMs >= 0 && settingsMs < 2000, qPrintable(QString::number(settingsMs)));
    QVERIFY2(endMs < 5000, qPrintable(QString::number(endMs)));

    QVERIFY2(WaitUntilServing(second), qPrintable(second.readAllStandardError()));
    QCOMPARE(second.state(), QProcess::Running);
    StopProgram(second);
}

QTEST_MAIN(ScreenSlowDriveTest)
#include "screen_slow_drive_test.moc"
