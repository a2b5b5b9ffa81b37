// The program's entry: one instance per login, the skin, a splash while the
// main window is built, the event loop, and an orderly tear-down.
#include "CAppMutex.h"
#include "KMCommandLine.h"
#include "cappsetting.h"
#include "KMMainWindow.h"
#include "QtSingleApplication.h"
#include "VRichMessageBox.h"
#include "VSkinStyle.h"
#include "XwMainWindow.h"

#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QResource>
#include <QSplashScreen>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
// The folder of the running program, from the kernel: no application
// object exists yet.
std::string ProgramFolder()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return std::string();
    const std::string file(path, static_cast<size_t>(length));
    return file.substr(0, file.rfind('/') + 1);
}
// How long a start waits for an instance that is ending: its end waits
// on no drive, so it takes a few seconds at most.
constexpr unsigned kEndingInstanceWaitMs = 30000;

// While the application object starts the display plugin, Qt's messages are
// held: a plugin that cannot start ends in Qt's fatal message, which would
// abort; it is said in one line and the program ends with status 1. When
// the plugin starts, the held messages are printed as Qt would.
struct DisplayStart {
    std::string platform;
    std::string programFolder;
    std::vector<std::string> held;
    std::string pluginWords; // the last of Qt's display-plugin messages
    QtMessageHandler previous = nullptr;
};
DisplayStart* displayStart = nullptr;

void HoldDuringDisplayStart(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const std::string text = message.toLocal8Bit().toStdString();
    if (type != QtFatalMsg) {
        displayStart->held.push_back(text);
        if (context.category && std::string(context.category).compare(0, 6, "qt.qpa") == 0)
            displayStart->pluginWords = text;
        return;
    }
    // The plugin's own words ("Could not find the Qt platform plugin",
    // "Could not find DRM device!"); Qt's closing words only say that no
    // plugin started, so the message just before them says more.
    std::string reason = displayStart->pluginWords;
    if (reason.empty())
        reason = text.compare(0, 32, "This application failed to start") == 0 && !displayStart->held.empty()
                     ? displayStart->held.back()
                     : text;
    const std::string line = KMCommandLine::displayFailure(displayStart->platform, reason, displayStart->programFolder);
    fputs(line.c_str(), stderr);
    fflush(stderr);
    _exit(1);
}
} // namespace

int main(int argc, char** argv)
{
    // A file-size limit then fails the write (EFBIG, "File too large"), which
    // the output reports and cleans up after, instead of killing the program.
    signal(SIGXFSZ, SIG_IGN);
    const KMCommandLine::Verdict verdict =
        KMCommandLine::read(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), ProgramFolder());
    if (!verdict.start) {
        fputs(verdict.out.c_str(), stdout);
        fputs(verdict.err.c_str(), stderr);
        return verdict.code;
    }

    if (!verdict.platform.empty())
        setenv("QT_QPA_PLATFORM", verdict.platform.c_str(), 1);
    DisplayStart start{verdict.platform, ProgramFolder(), {}, {}, nullptr};
    displayStart = &start;
    start.previous = qInstallMessageHandler(HoldDuringDisplayStart);
    QtSingleApplication app(argc, argv, true);
    qInstallMessageHandler(start.previous);
    displayStart = nullptr;
    if (QGuiApplication::screens().isEmpty()) {
        // A plugin that starts without a screen (linuxfb without its
        // framebuffer) would abort at the first window: said in one line,
        // with its own words, as a plugin that cannot start.
        std::string reason;
        for (const std::string& text : start.held) {
            std::string line = text.substr(0, text.find('\n'));
            while (!line.empty() && (line.back() == '.' || line.back() == ' '))
                line.pop_back();
            reason += (reason.empty() ? "" : "; ") + line;
        }
        const std::string platform =
            start.platform.empty() ? QGuiApplication::platformName().toStdString() : start.platform;
        fputs(KMCommandLine::displayFailure(platform, reason, start.programFolder).c_str(), stderr);
        return 1;
    }
    for (const std::string& text : start.held)
        fprintf(stderr, "%s\n", text.c_str());
    if (app.sendMessage("Wake up!", 5000))
        return 0;

    CAppSetting* settings = CAppSetting::instance();
    const QString mutexName = settings->getProductFullName() + " Mutex";
    CAppMutex mutex(nullptr);
    if (!mutex.tryLock(mutexName, 10)) {
        // Another start under way goes on alone; an instance that is ending
        // (its window already gone) is waited for, and this one comes up.
        if (!CAppMutex::holderIsEnding(mutexName))
            return 0;
        if (!mutex.tryLock(mutexName, kEndingInstanceWaitMs)) {
            fputs("dvdstudio: another dvdstudio is still ending; start it again later\n", stderr);
            return 1;
        }
        // Met while it still listened: listen now, unless another start
        // came up meanwhile.
        if (!app.isListening() && app.sendMessage("Wake up!", 5000))
            return 0;
    }

    QResource::registerResource(CAppSetting::getAppDir() + "skin.rcc");
    app.setStyle(new VSkinStyle);
    QFile css(":/skin.css");
    if (css.exists() && css.open(QIODevice::ReadOnly | QIODevice::Text)) {
        app.setStyleSheet(QString::fromUtf8(css.readAll()));
        css.close();
    } else {
        app.setStyleSheet(QString());
    }
    app.setWindowIcon(QIcon(settings->getSkinDir(false) + "app.ico"));

    const QPixmap splashPicture(settings->getSkinDir(false) + "start.png");
    QSplashScreen* splash = nullptr;
    if (!splashPicture.isNull()) {
        splash = new QSplashScreen(splashPicture);
        splash->setWindowFlags(splash->windowFlags() | Qt::WindowStaysOnTopHint);
        splash->show();
    }

    int code = 1;
    {
        XwMainWindow window(nullptr);
        delete splash;
        splash = nullptr;
        if (!window.mainWidget()->isReady()) {
            // Nothing half-made is shown: say why and stop.
            VRichMessageBox box(nullptr, QDialogButtonBox::Ok, VRichMessageBox::Critical, VRichMessageBox::Caption);
            box.setText(window.mainWidget()->startupError());
            box.exec();
            return 1;
        }
        window.showMainWindow();
        app.setActivationWindow(&window, true);
        const QString notice = settings->takeNotice();
        if (!notice.isEmpty())
            QTimer::singleShot(0, &window, [&window, notice] {
                VRichMessageBox box(&window, QDialogButtonBox::Ok, VRichMessageBox::Warning, VRichMessageBox::Caption);
                box.setText(notice);
                box.exec();
            });
        code = app.exec();
        // Ending: no new start waits on this process any more, and the
        // settings are kept before anything slow is let go (a drive still
        // answering is given up, which takes at most one of its answers).
        app.stopListening();
        mutex.markEnding();
        settings->save();
    }
    return code;
}
