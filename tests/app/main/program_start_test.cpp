// The real program started as a user starts it: one instance per login.
#include "ProgramProcess.h"
#include "QtSingleApplication.h"
#include "cappsetting.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

#include <csignal>

namespace {
// Path of the program under test, as ProgramFile gives it.
QString Program() { return ProgramFile(); }

// The log at the file name the settings give this test process, which the cases read as the
// program's log.
QString LogFile() { return CAppSetting::instance()->getLogFileName(); }

// A log that cannot be opened reads as empty, that is, as no version lines.
QByteArray LogText()
{
    QFile log(LogFile());
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

// The cases take the number of "App Version:" lines as the number of starts that got far enough to
// write one.
int VersionLines() { return LogText().count("App Version:"); }

// A folder under the user's runtime directory; the second-start case puts a file there and checks
// that it survives.
QString TempFolder() { return qEnvironmentVariable("XDG_RUNTIME_DIR") + "/dvdstudio"; }

} // namespace

// Each case starts the real program as child processes parented to this object, so cleanup can
// find any that a failed check left running.
class ProgramStartTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void productFileFromTheBuild();
    void secondStartWakesTheFirstAndEnds();
    void twoStartsAtOnceLeaveOne();
    void startAfterAKilledInstanceRuns();
    void missingProfileStopsWithAMessage();
    void startsWithoutSkinSoundsOrProductFile();
    void commandLine_data();
    void commandLine();
};

// A failed check leaves no instance behind for the next case.
void ProgramStartTest::cleanup()
{
    // Every QProcess parented to this object is stopped and then deleted; the cases that create
    // one with new rely on this.
    for (QProcess* p : findChildren<QProcess*>())
        StopProgram(*p);
    qDeleteAll(findChildren<QProcess*>());
}

// The build scrambles the plain product file; the settings read it back.
void ProgramStartTest::productFileFromTheBuild()
{
    CAppSetting* settings = CAppSetting::instance();
    QCOMPARE(settings->companyName, QString("Tallowbay"));
    QCOMPARE(settings->productName, QString("dvdstudio"));
    QCOMPARE(settings->version, QString(DVDSTUDIO_VERSION));
    QVERIFY(settings->copyright.startsWith(QString::fromUtf8("Copyright © ")));
    // No company link is expected.
    QVERIFY(settings->companyURL.isEmpty());
    QCOMPARE(settings->getProductFullName(), QString("Tallowbay dvdstudio"));
}

void ProgramStartTest::secondStartWakesTheFirstAndEnds()
{
    // Parented to the test object, so cleanup stops it if a check below fails.
    QProcess& first = *new QProcess(this);
    first.start(Program(), QStringList());
    QVERIFY(first.waitForStarted());
    // The first must already be serving before the second starts; otherwise the two would race, as
    // in the next case.
    QVERIFY(WaitUntilServing(first));
    // Exactly one version line means exactly one instance has logged.
    QTRY_COMPARE_WITH_TIMEOUT(VersionLines(), 1, 30000);
    QVERIFY(QDir().mkpath(TempFolder())); // as the first project item would
    // The marker stands for the first instance's files; the second start must not remove it.
    QFile marker(TempFolder() + "/marker.seix");
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();

    // The second start must end within 6 seconds with code 0 and write no version line of its own,
    // and the first must keep running.
    QElapsedTimer clock;
    clock.start();
    QProcess& second = *new QProcess(this);
    second.start(Program(), QStringList());
    QVERIFY(second.waitForFinished(20000));
    QVERIFY2(clock.elapsed() < 6000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(VersionLines(), 1);
    QVERIFY(QFile::exists(marker.fileName()));
    QCOMPARE(first.state(), QProcess::Running);
    StopProgram(first);
}

void ProgramStartTest::twoStartsAtOnceLeaveOne()
{
    // Both are started before either is waited on, so they contend for the single instance at the
    // same time.
    QProcess& a = *new QProcess(this);
    QProcess& b = *new QProcess(this);
    a.start(Program(), QStringList());
    b.start(Program(), QStringList());
    QVERIFY(a.waitForStarted());
    QVERIFY(b.waitForStarted());
    // Whichever lost ends by itself with 0; the other runs on.
    QElapsedTimer clock;
    clock.start();
    // Polls every 100 ms until one of the two ends or 30 seconds pass.
    while (clock.elapsed() < 30000 && a.state() == QProcess::Running && b.state() == QProcess::Running)
        QTest::qWait(100);
    // If both still run after the wait, b is taken as ended, and the check below fails.
    QProcess& ended = a.state() == QProcess::Running ? b : a;
    QProcess& running = a.state() == QProcess::Running ? a : b;
    QCOMPARE(ended.state(), QProcess::NotRunning);
    QCOMPARE(ended.exitCode(), 0);
    // The survivor must still be running a second after the other ended.
    QTest::qWait(1000);
    QCOMPARE(running.state(), QProcess::Running);
    StopProgram(running);
}

// SIGKILL leaves the first no chance to tidy up. The next start must still run and log its own
// version line, not treat the dead instance as a live one.
void ProgramStartTest::startAfterAKilledInstanceRuns()
{
    QProcess& first = *new QProcess(this);
    first.start(Program(), QStringList());
    QVERIFY(WaitUntilServing(first));
    ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
    QVERIFY(first.waitForFinished(10000));
    const int before = VersionLines();

    QProcess& next = *new QProcess(this);
    next.start(Program(), QStringList());
    QVERIFY(WaitUntilServing(next));
    QTRY_COMPARE_WITH_TIMEOUT(VersionLines(), before + 1, 30000);
    QCOMPARE(next.state(), QProcess::Running);
    StopProgram(next);
}

namespace {
// A program folder like the build's, without the entries named in `left`.
// The program finds its folder through its own file, so that is a second
// name of the file, not a link to it; everything else is linked.
bool FolderWithout(const QTemporaryDir& folder, const QStringList& left)
{
    const QDir bin(CAppSetting::getAppDir());
    // Every entry of the build's program folder, files and folders alike, except the names in
    // left.
    for (const QString& entry : bin.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (left.contains(entry))
            continue;
        const QString target = folder.filePath(entry);
        const bool made = entry == "dvdstudio"
                              ? ::link(bin.filePath(entry).toLocal8Bit().constData(),
                                       target.toLocal8Bit().constData()) == 0
                              : QFile::link(bin.filePath(entry), target);
        // The first failed link ends the copy with false, which fails the case at its QVERIFY.
        if (!made)
            return false;
    }
    return true;
}
} // namespace

// Without its encoding profiles the program says so and stops before any
// half-made window, instead of failing later.
void ProgramStartTest::missingProfileStopsWithAMessage()
{
    // The folder is made from the template next to the test's own folder, and it and its links are
    // removed when the object goes out of scope.
    QTemporaryDir folder(QCoreApplication::applicationDirPath() + "/../tests-missing-profile-XXXXXX");
    QVERIFY(folder.isValid());
    QVERIFY(FolderWithout(folder, {"Profile"}));
    // Counted first, so only this start's line is waited for.
    const int before = VersionLines();
    QProcess& program = *new QProcess(this);
    program.start(folder.filePath("dvdstudio"), QStringList());
    QVERIFY(program.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(VersionLines(), before + 1, 30000);
    // The program's report of the missing profile must also reach the log.
    QTRY_VERIFY_WITH_TIMEOUT(LogText().contains("Profile.xml is missing"), 30000);
    // The message is up and waits for the user: no crash, no window behind it.
    QTest::qWait(500);
    QCOMPARE(program.state(), QProcess::Running);
    StopProgram(program);
}

// Without its skin, chimes and product file the program still starts,
// plain and with empty product names.
void ProgramStartTest::startsWithoutSkinSoundsOrProductFile()
{
    QTemporaryDir folder(QCoreApplication::applicationDirPath() + "/../tests-unskinned-XXXXXX");
    QVERIFY(folder.isValid());
    // Leaves out the skin resource file, the sound folder and the settings file.
    QVERIFY(FolderWithout(folder, {"skin.rcc", "sound", "settings.dat"}));
    QProcess& program = *new QProcess(this);
    program.start(folder.filePath("dvdstudio"), QStringList());
    QVERIFY(program.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    bool serving = false;
    // Connects to this copy's single-instance channel every 100 ms, for up to a minute or until
    // the program ends. A connection means the program got far enough to serve.
    while (!serving && clock.elapsed() < 60000 && program.state() == QProcess::Running) {
        QLocalSocket probe;
        probe.connectToServer(
            QtSingleApplication::channelFor(QFileInfo(folder.filePath("dvdstudio")).canonicalFilePath()));
        serving = probe.waitForConnected(200);
        QTest::qWait(100);
    }
    QVERIFY(serving);
    QTest::qWait(500);
    QCOMPARE(program.state(), QProcess::Running);
    StopProgram(program);
}

// Help, version and refusals print and end before any window, with or
// without a display; a start without a display that opens says what to use
// instead, in one line.
void ProgramStartTest::commandLine_data()
{
    // Each row gives the variables added to an environment with no display settings, the
    // arguments, the expected exit code, and the expected start of standard output and of standard
    // error. An empty string means that stream must stay empty.
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    const QString version = QString("dvdstudio %1\n").arg(DVDSTUDIO_VERSION);
    // offscreen gives the program a display that needs no screen.
    const QStringList none, offscreen{"QT_QPA_PLATFORM=offscreen"};
    QTest::newRow("help, no display") << none << QStringList{"--help"} << 0 << "Usage: dvdstudio" << "";
    QTest::newRow("help, display") << offscreen << QStringList{"-h"} << 0 << "Usage: dvdstudio" << "";
    QTest::newRow("version, no display") << none << QStringList{"--version"} << 0 << version << "";
    // Qt's own "-style fusion" placed before the option must not stop "-v" from being read.
    QTest::newRow("version after Qt's options") << offscreen << QStringList{"-style", "fusion", "-v"} << 0 << version
                                                << "";
    // Unknown options end with code 2 and one message on standard error.
    QTest::newRow("unknown option") << offscreen << QStringList{"--bogus"} << 2 << ""
                                    << "dvdstudio: unknown option '--bogus'\n";
    QTest::newRow("unknown option, no display") << none << QStringList{"-x"} << 2 << ""
                                                << "dvdstudio: unknown option '-x'\n";
    // Every code-1 row is a start that gets no display. commandLine also checks that its error is
    // a single line naming the headless program.
    QTest::newRow("no display") << none << QStringList() << 1 << "" << "dvdstudio: no display";
    QTest::newRow("an X display that is not there")
        << QStringList{"DISPLAY=:93"} << QStringList() << 1 << ""
        << "dvdstudio: the X display \":93\" cannot be opened: the program needs a display; ";
    QTest::newRow("-display naming one that is not there")
        << offscreen << QStringList{"-platform", "xcb", "-display", ":94"} << 1 << ""
        << "dvdstudio: the X display \":94\" cannot be opened";
    QTest::newRow("a display plugin that does not exist")
        << QStringList{"QT_QPA_PLATFORM=bogus"} << QStringList() << 1 << ""
        << "dvdstudio: the display plugin \"bogus\" cannot be started";
    QTest::newRow("X with the plugin's own settings, a display that is not there")
        << QStringList{"QT_QPA_PLATFORM=xcb:foo", "DISPLAY=:93"} << QStringList() << 1 << ""
        << "dvdstudio: the X display \":93\" cannot be opened";
    // Rows for a missing device are added only when that device is absent on this machine, so none
    // of them can open a real display.
    if (!QFileInfo::exists("/dev/fb0"))
        QTest::newRow("the framebuffer plugin without a framebuffer")
            << QStringList{"QT_QPA_PLATFORM=linuxfb"} << QStringList() << 1 << ""
            << "dvdstudio: the display plugin \"linuxfb\" cannot be started";
    if (!QFileInfo::exists("/dev/fb9"))
        QTest::newRow("the framebuffer plugin naming a framebuffer that is not there")
            << QStringList{"QT_QPA_PLATFORM=linuxfb:fb=/dev/fb9"} << QStringList() << 1 << ""
            << "dvdstudio: the display plugin \"linuxfb:fb=/dev/fb9\" cannot be started (Failed to open framebuffer "
               "/dev/fb9";
    if (!QFileInfo::exists("/dev/dri/card0"))
        QTest::newRow("the EGL full-screen plugin without a DRM device")
            << QStringList{"QT_QPA_PLATFORM=eglfs"} << QStringList() << 1 << ""
            << "dvdstudio: the display plugin \"eglfs\" cannot be started";
    // Added only when Qt's Wayland plugin is absent, which is the case this message covers.
    if (!QFileInfo::exists(QLibraryInfo::location(QLibraryInfo::PluginsPath) + "/platforms/libqwayland-generic.so"))
        QTest::newRow("Wayland alone, without Qt's plugin for it")
            << QStringList{"WAYLAND_DISPLAY=wayland-93"} << QStringList() << 1 << ""
            << "dvdstudio: the Wayland display \"wayland-93\" needs Qt's Wayland plugin";
}

void ProgramStartTest::commandLine()
{
    QFETCH(QStringList, environment);
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QProcessEnvironment settings = QProcessEnvironment::systemEnvironment();
    // The test's own display settings are removed, so each row sees only the variables it names.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_PLUGIN_PATH"})
        settings.remove(name);
    for (const QString& setting : environment)
        settings.insert(setting.section('=', 0, 0), setting.section('=', 1));
    const int before = VersionLines();
    QProcess program;
    program.setProcessEnvironment(settings);
    program.start(Program(), arguments);
    QVERIFY(program.waitForFinished(30000));
    const QString stdOut = QString::fromUtf8(program.readAllStandardOutput());
    const QString stdErr = QString::fromUtf8(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == code, qPrintable(QString::number(program.exitCode()) + ": " + stdErr));
    // Only the start of each stream is compared, so a message may continue past the expected text.
    QVERIFY2(out.isEmpty() ? stdOut.isEmpty() : stdOut.startsWith(out), qPrintable(stdOut));
    QVERIFY2(err.isEmpty() ? stdErr.isEmpty() : stdErr.startsWith(err), qPrintable(stdErr));
    if (code == 1) {
        QCOMPARE(stdErr.count('\n'), 1);
        // The single line must name the headless program file in the program's folder.
        QVERIFY2(stdErr.contains(CAppSetting::getAppDir() + "dvdstudio-headless"), qPrintable(stdErr));
    }
    QCOMPARE(VersionLines(), before); // no window, no log
}

QTEST_GUILESS_MAIN(ProgramStartTest)
#include "program_start_test.moc"
