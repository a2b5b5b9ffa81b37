// dvdstudio-headless: the program without a display. It builds the real main
// window off screen and goes the user's road through it: "Add Files" with
// the given files, the Burn page with a folder and an ISO image as targets,
// Output, and the progress dialog until its result; on request a quick burn
// of the new folder to a drive. Message boxes are answered Yes/OK and
// printed; a warning or error box makes the exit status 1.
//
// With --stats it prints the times of each step and the GUI thread's longest
// stall, seen by a 10 ms timer; with --engine-run it also runs the project
// file the Output button wrote through mastrel-run, for bench/output.
#include "CKMFailureWords.h"
#include "CUiSeam.h"
#include "KMMainWindow.h"
#include "VKMBurnDiscFinishDlg.h"
#include "VKMBurnSettingDlg.h"
#include "VKMLabelButton.h"
#include "VKMOutputProgressDlg.h"
#include "VKMOutputSettingPageWidget.h"
#include "VRichMessageBox.h"
#include "VSkinStyle.h"
#include "XwMainWindow.h"
#include "cappsetting.h"
#include "ckmmediasrcmgr.h"
#include "ckmoutputmgr.h"
#include "utility.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QResource>
#include <QSet>
#include <QTextBrowser>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>

#include <sys/resource.h>

namespace {

// How long the drive named by --burn may take to be listed.
constexpr qint64 kDriveWaitMs = 120000;

struct Options {
    QString out;
    QStringList files;
    QString label = "My DVD";
    QString burnDrive;
    bool iso = true;
    bool stats = false;
    bool engineRun = false;
};

void Say(const QString& line)
{
    printf("%s\n", line.toLocal8Bit().constData());
    fflush(stdout);
}

void Complain(const QString& line)
{
    fprintf(stderr, "dvdstudio-headless: %s\n", line.toLocal8Bit().constData());
}

// Answers the program's file dialogs with the given files and folder, and
// its message boxes with Yes or OK, printing what they say.
class Answerer : public IUiResponder {
public:
    Answerer() { CUiSeam::setResponder(this); }
    ~Answerer() override { CUiSeam::setResponder(nullptr); }

    QStringList getOpenFileNames(QWidget*, const QString&, const QString&, const QString&) override { return files; }
    QString getOpenFileName(QWidget*, const QString&, const QString&, const QString&) override
    {
        return files.value(0);
    }
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString getExistingDirectory(QWidget*, const QString&, const QString&) override { return folder; }
    int answerDialog(QDialog* dialog) override
    {
        auto* box = qobject_cast<VRichMessageBox*>(dialog);
        if (!box)
            return -1;
        QStringList parts;
        if (auto* caption = box->findChild<QLabel*>("lblCaption"); caption && !caption->text().isEmpty())
            parts << caption->text();
        if (auto* rich = box->findChild<QTextBrowser*>(); rich && !rich->isHidden())
            parts << rich->toPlainText();
        const QString text = parts.join('\n').trimmed();
        const bool question = box->button(QDialogButtonBox::Yes) != nullptr;
        Say(QString(question ? "question (answered Yes): " : "message: ") + text);
        if (!question && (box->iconKind() == VRichMessageBox::Warning || box->iconKind() == VRichMessageBox::Critical))
            problems << text;
        if (onMessage)
            onMessage(text);
        return 1;
    }
    void soundPlayed(const QString&) override {}

    QStringList files;
    QString folder;
    QStringList problems;
    std::function<void(const QString&)> onMessage;
};

// The longest gap between the ticks of a 10 ms timer on the GUI thread,
// less the 10 ms it waits by design.
class StallMeter {
public:
    StallMeter()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 waited = RunQueueWaitMs();
            if (tick_.isValid() && tick_.elapsed() > longest_) {
                longest_ = tick_.elapsed();
                longestAt_ = since_.elapsed();
                longestWaited_ = waited - lastWaited_;
            }
            lastWaited_ = waited;
            tick_.restart();
        });
    }
    void Start()
    {
        longest_ = 0;
        longestAt_ = 0;
        tick_.invalidate();
        since_.start();
        timer_.start();
    }
    qint64 Stop()
    {
        timer_.stop();
        if (tick_.isValid() && tick_.elapsed() > longest_) {
            longest_ = tick_.elapsed();
            longestAt_ = since_.elapsed();
        }
        return std::max<qint64>(0, longest_ - 10);
    }
    // When the longest stall ended, in ms from Start.
    qint64 LongestAt() const { return longestAt_; }
    // How much of the longest stall the thread spent ready to run but not
    // running (the machine's other work), in ms; -1 where the kernel does not say.
    qint64 LongestRunQueueWait() const { return lastWaited_ < 0 ? -1 : longestWaited_; }

private:
    QTimer timer_;
    QElapsedTimer tick_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
    qint64 longestAt_ = 0;
    qint64 lastWaited_ = -1;
    qint64 longestWaited_ = 0;

    static qint64 RunQueueWaitMs()
    {
        // Time on the CPU, time waiting on the run queue (ns), time slices.
        QFile stat("/proc/thread-self/schedstat");
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        const QList<QByteArray> fields = stat.readAll().split(' ');
        return fields.size() >= 2 ? fields[1].toLongLong() / 1000000 : -1;
    }
};

// The engine's own reasons for this run's failure: the "Err:" and "War:"
// lines this process wrote to the program's log since `from` (its size when
// the run began), the last few. The log is shared with every other run of
// the program, so older lines and other processes' lines are left out.
QStringList EngineReasons(qint64 from)
{
    QFile log(CAppSetting::instance()->getLogFileName());
    if (!log.open(QIODevice::ReadOnly) || (from > 0 && !log.seek(from)))
        return {"(the log " + log.fileName() + " cannot be read)"};
    const QByteArray pid = " [" + QByteArray::number(QCoreApplication::applicationPid()) + "] ";
    static const QRegularExpression stamp("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d+ \\[\\d+\\] ");
    QStringList reasons;
    bool mine = false; // a message's further lines follow its stamped first line
    for (const QByteArray& line : log.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line);
        if (stamp.match(text).hasMatch())
            mine = line.contains(pid);
        if (mine && (line.contains("Err:") || line.contains("War:")))
            reasons << text.trimmed().left(400);
    }
    return reasons.mid(std::max(0, int(reasons.size()) - 5));
}

// Lets the window run until `done` holds; false after `limitMs`.
bool RunUntil(const std::function<bool()>& done, qint64 limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QEventLoop pause;
        QTimer::singleShot(20, &pause, &QEventLoop::quit);
        pause.exec();
    }
    return true;
}

// Notes when a widget is shown.
class ShowWatch : public QObject {
public:
    explicit ShowWatch(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Show && onShow)
            onShow();
        return false;
    }
    std::function<void()> onShow;
};

// Folders holding a VIDEO_TS folder, and ISO images, under `root`.
QSet<QString> Results(const QString& root)
{
    QSet<QString> found;
    QDirIterator it(root, {"VIDEO_TS", "*.iso"}, QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

QString Seconds(qint64 ms) { return QString::number(ms / 1000.0, 'f', 2); }

// User and system time of this process (or of its ended children), in ms.
qint64 CpuMs(int who)
{
    rusage u{};
    getrusage(who, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000;
}

// The program's own and its helper programs' (dvdauthor, spumux) time.
qint64 CpuMs() { return CpuMs(RUSAGE_SELF) + CpuMs(RUSAGE_CHILDREN); }

// The off-screen platform's notes about window features it lacks say
// nothing about the program.
void QuietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith("This plugin does not support"))
        return;
    fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

// Qt's messages while the display plugin starts, held until it is known
// whether it has a screen.
QStringList heldMessages;

void HoldMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg)
        return QuietMessages(type, context, message);
    heldMessages << qFormatLogMessage(type, context, message);
}

// The project file, written again with its output into `folder`, through
// mastrel-run; the wall time in ms, or -1.
qint64 RunEngine(const QString& projectFile, const QString& folder)
{
    QFile in(projectFile);
    if (!in.open(QIODevice::ReadOnly)) {
        Complain("cannot read the project file " + projectFile);
        return -1;
    }
    QString xml = QString::fromUtf8(in.readAll());
    QDir().mkpath(folder);
    xml.replace(QRegularExpression("outPutPath=\"[^\"]*\""),
                "outPutPath=\"" + QDir::toNativeSeparators(folder).toHtmlEscaped() + "\"");
    const QString copy = folder + "/project.xml";
    QFile out(copy);
    if (!out.open(QIODevice::WriteOnly) || out.write(xml.toUtf8()) < 0) {
        Complain("cannot write " + copy);
        return -1;
    }
    out.close();
    QProcess engine;
    engine.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    engine.start(QCoreApplication::applicationDirPath() + "/mastrel-run", {copy});
    if (!engine.waitForFinished(-1) || engine.exitStatus() != QProcess::NormalExit || engine.exitCode() != 0) {
        Complain("mastrel-run failed on " + copy);
        return -1;
    }
    return clock.elapsed();
}

int Run(const Options& o)
{
    // Where this run's lines begin in the shared log.
    const qint64 logStart = QFileInfo(CAppSetting::instance()->getLogFileName()).size();
    Answerer answers;
    XwMainWindow window(nullptr);
    KMMainWindow* main = window.mainWidget();
    if (!main->isReady()) {
        Complain(main->startupError());
        return 1;
    }
    window.showMainWindow();
    StallMeter stall;
    QElapsedTimer clock;

    // Source page: File > Add Files.
    bool imported = false, allImported = false;
    QObject::connect(main->mediaSrcMgr(), &CKMMediaSrcMgr::signal_OnAllFilesImportFinished, [&](bool all) {
        imported = true;
        allImported = all;
    });
    answers.files = o.files;
    Say(QString("importing %1 file(s)").arg(o.files.size()));
    clock.start();
    main->addFilesAction()->trigger();
    if (!RunUntil([&] { return imported; }, 1800000)) {
        Complain("the import did not end");
        return 1;
    }
    if (!allImported || !main->pageButton(3)->isEnabled()) {
        Complain("not every file could be imported");
        return 1;
    }
    if (o.stats)
        Say("import_s=" + Seconds(clock.elapsed()));

    // Burn page: targets, label, folder; then Output.
    main->pageButton(3)->click();
    VKMOutputSettingPageWidget* page = main->outputPage();
    RunUntil([&] { return page->isVisible(); }, 10000);
    page->findChild<QLineEdit*>("edtDiscLabel")->setText(o.label);
    page->findChild<QCheckBox*>("cbxDisc")->setChecked(false);
    page->findChild<QCheckBox*>("cbxFloder")->setChecked(true);
    page->findChild<QCheckBox*>("cbxISO")->setChecked(o.iso);
    answers.folder = o.out;
    page->findChild<QAbstractButton*>("btnBrowse")->click();
    auto* outputButton = page->findChild<QAbstractButton*>("btnOutput");
    RunUntil([&] { return outputButton->isEnabled(); }, 10000);

    auto* progress = main->findChild<VKMOutputProgressDlg*>();
    ShowWatch progressShown(progress);
    qint64 dialogShownAt = -1, resultAt = -1;
    progressShown.onShow = [&] {
        if (dialogShownAt < 0)
            dialogShownAt = clock.elapsed();
    };
    answers.onMessage = [&](const QString&) {
        if (dialogShownAt >= 0 && resultAt < 0)
            resultAt = clock.elapsed();
    };
    const QSet<QString> before = Results(o.out);
    const int problemsBefore = answers.problems.size();
    // After a failure the progress dialog stays open for the user to read
    // and close, output or burn alike; nobody would close it here, so it is
    // closed for them.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (answers.problems.size() > problemsBefore && progress->isVisible())
            progress->reject();
    });
    closer.start(100);
    // One line: what happened and what to do, the first two lines of the
    // failure box (the whole box is printed above as its "message:").
    auto fail = [&](const QString& what) {
        QStringList lead;
        for (const QString& problem : answers.problems.mid(problemsBefore)) {
            QStringList lines = problem.split('\n', Qt::SkipEmptyParts);
            for (QString& line : lines)
                line = line.simplified();
            lines.removeAll(QString());
            lead << QStringList(lines.mid(0, 2)).join(' ');
        }
        Complain(what + ": " + lead.join(" / "));
        for (const QString& line : EngineReasons(logStart))
            if (const QString clean = CKMFailureWords::CleanLine(line); !clean.isEmpty())
                Complain("reason: " + clean);
        return 1;
    };
    Say("output to " + o.out);
    clock.restart();
    const qint64 cpuBefore = CpuMs();
    stall.Start();
    outputButton->click(); // returns once the progress dialog has closed
    const qint64 outputStall = stall.Stop();
    const qint64 outputMs = clock.elapsed();
    const qint64 outputCpuMs = CpuMs() - cpuBefore;
    const QSet<QString> made = Results(o.out) - before;
    if (answers.problems.size() > problemsBefore)
        return fail("the output failed");
    if (made.isEmpty()) {
        Complain("the output did not finish");
        return 1;
    }
    QStringList sorted = made.values();
    sorted.sort();
    QString videoTs;
    for (const QString& path : sorted) {
        Say((path.endsWith(".iso") ? "ISO: " : "VIDEO_TS: ") + path);
        if (!path.endsWith(".iso"))
            videoTs = path;
    }
    if (o.stats) {
        Say("output_s=" + Seconds(outputMs) + " progress_dialog_s=" + Seconds(resultAt - dialogShownAt) +
            " gui_stall_output_ms=" + QString::number(outputStall) + " stall_at_s=" + Seconds(stall.LongestAt()) +
            " stall_run_queue_ms=" + QString::number(stall.LongestRunQueueWait()) +
            " dialog_at_s=" + Seconds(dialogShownAt) + " result_at_s=" + Seconds(resultAt) + " output_cpu_s=" + Seconds(outputCpuMs));
    }
    if (o.engineRun) {
        const qint64 childrenBefore = CpuMs(RUSAGE_CHILDREN);
        const qint64 engineMs =
            RunEngine(main->outputMgr()->GetProjectXmlPath(), QDir(o.out).filePath("engine-run"));
        if (engineMs < 0)
            return 1;
        Say("engine_s=" + Seconds(engineMs) + " engine_cpu_s=" + Seconds(CpuMs(RUSAGE_CHILDREN) - childrenBefore) + " ratio=" +
            QString::number(double(resultAt - dialogShownAt) / double(engineMs), 'f', 3));
    }

    if (!o.burnDrive.isEmpty()) {
        // File > Quick Burn of the new folder, then "Return" on the burn-finished dialog.
        QAction* quick = nullptr;
        for (QAction* a : main->mainMenu()->actions())
            if (a->text() == QLatin1String("Quick Burn"))
                quick = a;
        if (!quick) {
            Complain("the File menu has no Quick Burn");
            return 1;
        }
        VKMBurnSettingDlg* dialog = main->burnSettingDialog();
        bool finished = false, finishDialogSeen = false;
        QObject::connect(progress, &VKMOutputProgressDlg::signal_burnDiscTaskFinished, [&] { finished = true; });
        QTimer finishWatch;
        QObject::connect(&finishWatch, &QTimer::timeout, [&] {
            if (auto* f = qobject_cast<VKMBurnDiscFinishDlg*>(QApplication::activeModalWidget())) {
                finishDialogSeen = true;
                f->findChild<QAbstractButton*>("btnReturn")->click();
            }
        });
        finishWatch.start(100);
        dialogShownAt = resultAt = -1;
        clock.restart();
        stall.Start();
        // The dialog runs its own modal loop, so it is filled in and its
        // Burn button pressed from a timer that ticks inside that loop.
        bool failed = false;
        QString noDrive;
        qint64 clickAt = -1;
        QTimer filler;
        QObject::connect(&filler, &QTimer::timeout, [&] {
            if (!dialog->isVisible())
                return;
            if (clickAt >= 0) {
                // A refusal leaves the dialog open with nobody to close it.
                if (answers.problems.size() > problemsBefore) {
                    failed = true;
                    dialog->reject();
                }
                return;
            }
            // The drives are listed as they answer: the one asked for is
            // waited for a while, and never replaced by another.
            auto* drives = dialog->findChild<QComboBox*>("cbxBurner");
            int index = -1;
            for (int i = 0; i < drives->count(); ++i)
                if (drives->itemText(i).contains(QFileInfo(o.burnDrive).fileName()))
                    index = i;
            if (index < 0) {
                if (clock.elapsed() > kDriveWaitMs) {
                    QStringList listed;
                    for (int i = 0; i < drives->count(); ++i)
                        listed << drives->itemText(i);
                    noDrive = "the drive " + o.burnDrive + " is not listed among the burners (" +
                              (listed.isEmpty() ? QString("none") : listed.join(", ")) + ")";
                    failed = true;
                    dialog->reject();
                }
                return;
            }
            dialog->findChild<QRadioButton*>("rbtnDVDFloder")->setChecked(true);
            dialog->findChild<QLineEdit*>("edtDVDFloder")->setText(QFileInfo(videoTs).path());
            dialog->findChild<QLineEdit*>("edtDiscLabel")->setText(o.label);
            drives->setCurrentIndex(index);
            Say("burning " + QFileInfo(videoTs).path() + " to " + drives->itemText(index));
            clickAt = clock.elapsed();
            QTimer::singleShot(0, dialog->findChild<QAbstractButton*>("btnBurn"), &QAbstractButton::click);
        });
        filler.start(50);
        quick->trigger();
        const bool ended = RunUntil([&] { return finished || failed; }, 3600000);
        filler.stop();
        const qint64 burnStall = stall.Stop();
        finishWatch.stop();
        if (!noDrive.isEmpty()) {
            Complain(noDrive);
            return 1;
        }
        if (failed || answers.problems.size() > problemsBefore)
            return fail("the burn failed");
        if (!ended || resultAt < 0) {
            Complain("the burn did not finish within an hour");
            return 1;
        }
        if (o.stats) {
            Say("burn_s=" + Seconds(resultAt - clickAt) + " gui_stall_burn_ms=" + QString::number(burnStall) +
                " stall_at_s=" + Seconds(stall.LongestAt()) + " stall_run_queue_ms=" +
                QString::number(stall.LongestRunQueueWait()) + " dialog_at_s=" + Seconds(dialogShownAt) +
                " finish_dialog=" + (finishDialogSeen ? "shown" : "missing"));
        }
    }
    return 0;
}

const char kUsage[] = "usage: dvdstudio-headless OUT_FOLDER FILE... [--label TEXT] [--no-iso] [--burn DRIVE]"
                      " [--stats] [--engine-run]\n";

const char kHelp[] =
    "Usage: dvdstudio-headless OUT_FOLDER FILE... [OPTION...]\n"
    "Makes a DVD-Video without a display, through the program's own window off\n"
    "screen: imports the files, keeps the default menu, and makes a VIDEO_TS\n"
    "folder and an ISO image in OUT_FOLDER.\n"
    "\n"
    "  --label TEXT      the disc label (default \"My DVD\")\n"
    "  --no-iso          make no ISO image\n"
    "  --burn DRIVE      then burn the new folder to DRIVE (/dev/sr0, or the folder\n"
    "                    of a simulated drive) by Quick Burn\n"
    "  --stats           print the time of each step\n"
    "  --engine-run      also run the project file through mastrel-run\n"
    "  -h, --help        print this help and exit\n"
    "  -v, --version     print the version and exit\n"
    "\n"
    "Exit status: 0 when everything asked for is done; 1 on a failure, with a\n"
    "line naming the cause; 2 for a wrong command line.\n";

// A wrong command line, said the way dvdstudio says it; status 2.
int Refuse(const QString& what)
{
    if (!what.isEmpty())
        Complain(what);
    else
        fputs(kUsage, stderr);
    fputs("Try 'dvdstudio-headless --help'.\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // As the program: help and version win wherever they stand, and need
    // no window.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            fputs(kHelp, stdout);
            return 0;
        }
        if (a == "-v" || a == "--version") {
            fputs("dvdstudio-headless " DVDSTUDIO_VERSION "\n", stdout);
            return 0;
        }
    }
    // As the program: a file-size limit fails the write instead of killing it.
    signal(SIGXFSZ, SIG_IGN);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(HoldMessages);
    QApplication app(argc, argv);
    qInstallMessageHandler(QuietMessages);
    if (QGuiApplication::screens().isEmpty()) {
        // A display plugin without a screen (linuxfb without a framebuffer)
        // would abort at the first window: one line, with its words.
        Complain("the display plugin \"" + QGuiApplication::platformName() + "\" has no screen (" +
                 heldMessages.join("; ").simplified() + "); unset QT_QPA_PLATFORM to work off screen");
        return 1;
    }
    for (const QString& message : heldMessages)
        if (!message.startsWith("This plugin does not support"))
            fprintf(stderr, "%s\n", qPrintable(message));
    Options o;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if ((a == "--label" || a == "--burn") && i + 1 >= args.size())
            return Refuse("option '" + a + "' needs " + (a == "--burn" ? "a drive" : "a text"));
        if (a == "--label")
            o.label = args[++i];
        else if (a == "--burn")
            o.burnDrive = args[++i];
        else if (a == "--no-iso")
            o.iso = false;
        else if (a == "--stats")
            o.stats = true;
        else if (a == "--engine-run")
            o.engineRun = true;
        else if (a.startsWith("--"))
            return Refuse("unknown option '" + a + "'");
        else if (o.out.isEmpty())
            o.out = QFileInfo(a).absoluteFilePath();
        else
            o.files << QFileInfo(a).absoluteFilePath();
    }
    if (o.out.isEmpty() || o.files.isEmpty())
        return Refuse(QString());
    const QString badName = FirstNonUtf8Part(o.out);
    if (!badName.isEmpty()) {
        Complain("the name of the folder " + badName + " is not valid UTF-8 text: rename it or choose another");
        return 1;
    }
    // A drive that is not there is said before the output, not after it.
    if (!o.burnDrive.isEmpty() && !QFileInfo::exists(o.burnDrive)) {
        Complain("the drive " + o.burnDrive + " does not exist; nothing was made");
        return 1;
    }
    if (!QDir().mkpath(o.out)) {
        Complain("cannot make the folder " + o.out);
        return 1;
    }

    QResource::registerResource(CAppSetting::getAppDir() + "skin.rcc");
    app.setStyle(new VSkinStyle);
    QFile css(":/skin.css");
    if (css.open(QIODevice::ReadOnly | QIODevice::Text))
        app.setStyleSheet(QString::fromUtf8(css.readAll()));
    int status = 1;
    QTimer::singleShot(0, &app, [&] {
        status = Run(o);
        app.quit();
    });
    app.exec();
    return status;
}
