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
#include <QPixmap>
#include <QResource>
#include <QSplashScreen>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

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
    QtSingleApplication app(argc, argv, true);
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
