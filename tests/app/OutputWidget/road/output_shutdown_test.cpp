// An output with "shut down after complete" ticked, in a child run of the
// real main window: no result box, the configured shut-down command runs
// (a recorder script stands in for it) and the program's event loop ends.
#include "OutputRoad.h"
#include "VKMBurnSettingDlg.h"

#include <QComboBox>
#include <QElapsedTimer>

using namespace road;

namespace {
// The child: imports a short clip, outputs a DVD folder with the box ticked
// while the progress dialog runs, and returns what qApp->exec() returns.
int ChildRun(const QString& recorder, const QString& out)
{
    Program program;
    QTemporaryDir media;
    const QString clip = media.filePath("clip.mkv");
    if (!program.Start({}) || !MakeClip(clip, 2, "testsrc2=size=320x240:rate=25") ||
        !program.ImportTitles({clip}) || !program.ChooseTemplate(-1) || !program.OpenBurnPage() ||
        !program.SetOutput(out, false, false, true))
        return 2;
    program.captions.clear(); // the template question
    qputenv("DVDSTUDIO_SHUTDOWN_COMMAND", ("\"" + recorder + "\" -P now").toUtf8());
    DialogScript script;
    script.Watch([&] {
        auto* box = program.progress()->findChild<QCheckBox*>("cbxShutDown");
        if (program.progress()->isVisible() && !box->isChecked())
            box->setChecked(true);
    });
    QTimer::singleShot(0, qApp, [&] { program.StartOutput(); });
    // A program that never quits fails the test instead of hanging it.
    QTimer::singleShot(600000, qApp, [] { QCoreApplication::exit(7); });
    const int code = qApp->exec();
    if (!program.captions.isEmpty()) {
        qWarning() << "boxes shown:" << program.captions;
        return 3;
    }
    return code;
}
// The child: opens the tray of a drive that answers slowly and quits at
// once, while the tray is still opening; 0 when all went well.
int ChildQuitWhileATrayOpens()
{
    auto* program = new Program;
    if (!program->Start({"dvd-r"}, 100))
        return 2;
    auto* quick = program->main->findChild<VKMBurnSettingDlg*>();
    if (!quick)
        return 3;
    quick->show();
    // The list fills in as the drive answers, off the GUI thread.
    QComboBox* burners = quick->findChild<QComboBox*>("cbxBurner");
    auto listed = [burners] {
        return burners->count() == 1 && !burners->itemText(0).contains("answering") &&
               !burners->itemText(0).startsWith("Waiting");
    };
    QElapsedTimer waited;
    waited.start();
    while (!listed() && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!listed())
        return 4;
    quick->findChild<QPushButton*>("btnEject")->click();
    if (KMEjectsRunning() == 0)
        return 5;
    delete program; // the engine goes only after the tray has opened
    return KMEjectsRunning() == 0 ? 0 : 6;
}
} // namespace

class OutputShutdownTest : public QObject {
    Q_OBJECT
private slots:
    void successWithTheBoxTickedShutsDownAndQuits();
    void quitWhileATrayOpens();
};

void OutputShutdownTest::successWithTheBoxTickedShutsDownAndQuits()
{
    QTemporaryDir dir;
    const QString recorder = MakeRecorder(dir.filePath("power off.sh"));
    const QString out = dir.filePath("out");
    QVERIFY(QDir().mkpath(out));
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--child", recorder, out});
    QVERIFY(child.waitForFinished(800000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QFile said(recorder + ".out");
    QVERIFY(said.open(QIODevice::ReadOnly));
    QCOMPARE(said.readAll().trimmed(), QByteArray("-P now"));
    const QStringList folders = QDir(out).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(folders.size(), 1);
    QVERIFY(QFile::exists(out + "/" + folders.first() + "/VIDEO_TS/VIDEO_TS.IFO"));
}

void OutputShutdownTest::quitWhileATrayOpens()
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--child-eject"});
    QVERIFY(child.waitForFinished(300000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
}

int main(int argc, char** argv)
{
    QtSingleApplication app(argc, argv, true);
    if (argc == 2 && QByteArray(argv[1]) == "--child-eject")
        return ChildQuitWhileATrayOpens();
    if (argc == 4 && QByteArray(argv[1]) == "--child")
        return ChildRun(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    OutputShutdownTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "output_shutdown_test.moc"
