// The real main window on the whole output road: simulated drives made for
// the test, the program's own folders, clips made by ffmpeg, message boxes
// answered through the dialog seam, and the program's own modal dialogs
// driven from inside their event loops as they come up.
#pragma once

#include "BurnTestEngine.h"
#include "KMMainWindow.h"
#include "QtSingleApplication.h"
#include "RecordingResponder.h"
#include "VKMMenuEditPageWidget.h"
#include "VKMMenuStyleWidget.h"
#include "VKMOutputProgressDlg.h"
#include "VKMOutputSettingPageWidget.h"
#include "VKMSourceDataWidget.h"
#include "VKMSourcePageWidget.h"
#include "VKMLabelButton.h"
#include "VRichMessageBox.h"
#include "VSkinStyle.h"
#include "brio.h"
#include "XwMainWindow.h"
#include "cappsetting.h"
#include "ckmmediasrcmgr.h"
#include "ckmprojectdata.h"
#include "ckmtitleitem.h"
#include "km_burn_setting_utility.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QResource>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>

namespace road {

// Runs a program with an argument list (paths may hold quotes and blanks);
// false with the reason in `out` when it fails.
inline bool Run(const QString& program, const QStringList& args, QString* out = nullptr, int timeoutMs = 300000)
{
    QProcess p;
    p.start(program, args);
    const bool finished = p.waitForFinished(timeoutMs);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    const bool ok = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (out)
        *out = ok ? text : program + " " + args.join(' ') + ": " + err;
    return ok;
}

inline bool Tool(const QStringList& args)
{
    QString why;
    if (Run(QCoreApplication::applicationDirPath() + "/quillon-tool", args, &why))
        return true;
    qWarning() << why;
    return false;
}

// A clip of `seconds` from a lavfi video source (and its filters), with a
// 440 Hz tone.
inline bool MakeClip(const QString& path, double seconds, const QString& source, const QString& filters = QString())
{
    const QString d = QString::number(seconds);
    const QString video = source + ":duration=" + d + (filters.isEmpty() ? QString() : "," + filters);
    QString why;
    if (Run("ffmpeg",
            {"-v", "error", "-y", "-f", "lavfi", "-i", video, "-f", "lavfi", "-i", "sine=frequency=440:duration=" + d,
             "-c:v", "mpeg4", "-q:v", "6", "-c:a", "aac", "-shortest", path},
            &why))
        return true;
    qWarning() << why;
    return false;
}

// What lsdvd says of a folder or image: title, length and chapter lines,
// without the disc's name.
inline QString DvdTitles(const QString& source)
{
    QString out;
    if (!Run("lsdvd", {"-c", source}, &out))
        return "lsdvd failed: " + out;
    QStringList lines;
    for (const QString& line : out.split('\n'))
        if ((line.contains("Title:") && !line.contains("Disc Title")) || line.contains("Chapter:"))
            lines << line;
    return lines.join('\n');
}

// The streams ffprobe finds in a file, one "codec,width,height,rate" line each.
inline QStringList Streams(const QString& file)
{
    QString out;
    if (!Run("ffprobe", {"-v", "error", "-probesize", "50M", "-analyzeduration", "100M", "-show_entries",
                         "stream=codec_name,width,height,sample_rate", "-of", "csv=p=0", file},
             &out))
        return {"ffprobe failed: " + out};
    QStringList streams = out.split('\n', Qt::SkipEmptyParts);
    for (QString& s : streams)
        s = s.trimmed();
    return streams;
}

// Every file below `folder`, relative, with its size.
inline QMap<QString, qint64> FilesBelow(const QString& folder)
{
    QMap<QString, qint64> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        files[QDir(folder).relativeFilePath(it.filePath())] = it.fileInfo().size();
    }
    return files;
}

inline qint64 BytesBelow(const QString& folder)
{
    qint64 total = 0;
    for (qint64 size : FilesBelow(folder))
        total += size;
    return total;
}

// Runs actions on windows as they come up. Each step waits until its window
// is shown after having been hidden; the ticks are single shots so that they keep coming inside
// the nested event loops of modal dialogs (a repeating timer would not fire
// again while one of its own actions runs such a loop). Watchers run on
// every tick.
class DialogScript : public QObject {
public:
    void Then(const QString& name, std::function<QWidget*()> window, std::function<void()> act)
    {
        steps_.append({name, std::move(window), std::move(act), false});
        Tick();
    }
    void Watch(std::function<void()> watcher)
    {
        watchers_.append(std::move(watcher));
        Tick();
    }
    void ClearWatchers() { watchers_.clear(); }
    bool Idle() const { return steps_.isEmpty(); }
    QStringList done;

private:
    struct Step {
        QString name;
        std::function<QWidget*()> window;
        std::function<void()> act;
        bool seenHidden = false;
    };
    void Tick()
    {
        if (ticking_)
            return;
        ticking_ = true;
        QTimer::singleShot(20, this, [this] {
            ticking_ = false;
            if (!steps_.isEmpty() || !watchers_.isEmpty())
                Tick();
            for (const auto& w : QList<std::function<void()>>(watchers_))
                w();
            if (steps_.isEmpty())
                return;
            // A step waits for its window to come up anew: one still shown
            // from the last step (whose action may still run, in a nested
            // loop) is not yet its turn.
            QWidget* window = steps_.first().window();
            if (!window || !window->isVisible()) {
                steps_.first().seenHidden = true;
                return;
            }
            if (!steps_.first().seenHidden)
                return;
            Step step = steps_.takeFirst();
            done << step.name;
            qInfo("step: %s", qPrintable(step.name));
            step.act();
        });
    }
    QList<Step> steps_;
    QList<std::function<void()>> watchers_;
    bool ticking_ = false;
};

// A script that writes its arguments to "<script>.out": stands in for the
// shut-down command.
inline QString MakeRecorder(const QString& path)
{
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return QString();
    script.write("#!/bin/sh\necho \"$@\" > \"$0.out\"\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// The program's main window over simulated drives, with every message box
// answered by caption: `answers` holds the next answers for a caption (1
// Yes/Ok, 0 No/Cancel); anything else is answered 1, but the requests for
// another disc 0.
class Program {
public:
    ~Program()
    {
        delete window;
        delete responder;
    }

    // Makes the drives (quillon-tool media kinds; answerDelayMs: see
    // MakeSimDrives) and the recorder script, then starts the window on them.
    bool Start(const QStringList& media, int answerDelayMs = 0)
    {
        if (!dir.isValid())
            return false;
        drives = MakeSimDrives(dir.path(), media, answerDelayMs);
        if (drives.size() != media.size())
            return false;
        // Never the machine's own shut-down, whatever a test does.
        recorder = MakeRecorder(dir.path() + "/shut down recorder.sh");
        qputenv("DVDSTUDIO_SHUTDOWN_COMMAND", ("\"" + recorder + "\" -P now").toUtf8());

        QResource::registerResource(CAppSetting::getAppDir() + "skin.rcc");
        qApp->setStyle(new VSkinStyle);
        qApp->setWindowIcon(QIcon(":/app.ico"));
        QFile css(":/skin.css");
        if (css.open(QIODevice::ReadOnly))
            qApp->setStyleSheet(QString::fromUtf8(css.readAll()));
        window = new XwMainWindow(nullptr);
        main = window->mainWidget();
        if (!main->isReady()) {
            qWarning() << main->startupError();
            return false;
        }
        window->showMainWindow();
        window->resize(1000, 700);
        if (!QTest::qWaitForWindowExposed(window))
            return false;
        responder = new RecordingResponder;
        responder->onDialog = [this](QDialog* d) {
            auto* box = qobject_cast<VRichMessageBox*>(d);
            if (!box)
                return -1;
            QString caption = box->findChild<QLabel*>("lblCaption")->text();
            if (caption.isEmpty())
                caption = box->findChild<QTextBrowser*>()->toPlainText();
            captions << caption;
            qInfo("box: %s", qPrintable(caption));
            const QString key = answers.contains(caption) ? caption : QString();
            if (answers.contains(key) && !answers[key].isEmpty())
                return answers[key].takeFirst();
            // "Insert another disc" asked again and again would never end: Cancel.
            return caption == KMBurnStateText(2) || caption == KMBurnStateText(4) ? 0 : 1;
        };
        return true;
    }

    VKMOutputSettingPageWidget* page() const { return main->outputPage(); }
    VKMOutputProgressDlg* progress() const { return main->findChild<VKMOutputProgressDlg*>(); }
    template <typename T>
    T* pageChild(const char* name) const
    {
        return page()->findChild<T*>(name);
    }

    // Clears the project's titles, then imports each clip into a title of its
    // own through the list's "add title" button and the seam's file dialog.
    bool ImportTitles(const QStringList& clips)
    {
        VKMSourceDataWidget* list = main->sourcePage()->GetSourceDataWidget();
        QSignalSpy ended(main->mediaSrcMgr(), &CKMMediaSrcMgr::signal_OnAllFilesImportFinished);
        list->findChild<QToolButton*>("btnClearTitles")->click();
        for (const QString& clip : clips) {
            const int before = ended.count();
            responder->files = QStringList{clip};
            list->findChild<QToolButton*>("btnAddTitle")->click();
            if (!QTest::qWaitFor([&] { return ended.count() > before && !main->sourcePage()->isImporting(); },
                                 300000))
                return false;
        }
        responder->files.clear();
        return main->projectData()->GetTitleCount() == clips.size();
    }

    // Clears the project's titles, then imports the clips into one title
    // through one "add title" and the seam's file dialog.
    bool ImportTitle(const QStringList& clips)
    {
        VKMSourceDataWidget* list = main->sourcePage()->GetSourceDataWidget();
        QSignalSpy ended(main->mediaSrcMgr(), &CKMMediaSrcMgr::signal_OnAllFilesImportFinished);
        list->findChild<QToolButton*>("btnClearTitles")->click();
        responder->files = clips;
        list->findChild<QToolButton*>("btnAddTitle")->click();
        const bool done = QTest::qWaitFor(
            [&] { return ended.count() > 0 && !main->sourcePage()->isImporting(); }, 300000);
        responder->files.clear();
        return done && main->projectData()->GetTitleCount() == 1 &&
               main->projectData()->GetTitleAt(0)->GetChildCount() == clips.size();
    }

    // Clicks a template of the menu page's gallery (the last one is "No
    // Menu") and confirms the question.
    bool ChooseTemplate(int column)
    {
        QTest::mouseClick(main->pageButton(1), Qt::LeftButton);
        VKMMenuStyleWidget* gallery = main->menuEditPage()->GetMenuStyleWidget();
        if (!QTest::qWaitForWindowExposed(gallery))
            return false;
        if (column < 0)
            column = gallery->columnCount() + column;
        if (gallery->currentColumn() == column)
            return true;
        gallery->scrollToItem(gallery->item(0, column));
        QTest::mouseClick(gallery->viewport(), Qt::LeftButton, {},
                          gallery->visualItemRect(gallery->item(0, column)).center());
        return gallery->currentColumn() == column;
    }

    // The burn page; the output path chosen through the seam's folder
    // dialog and the targets ticked; the drive chosen; Start clicked (it
    // returns when the progress dialog has closed). Each false when the
    // page did not follow.
    bool OpenBurnPage()
    {
        QTest::mouseClick(main->pageButton(3), Qt::LeftButton);
        return QTest::qWaitForWindowExposed(page());
    }
    bool SetOutput(const QString& path, bool disc, bool iso, bool folder)
    {
        responder->files = QStringList{path};
        pageChild<QToolButton>("btnBrowse")->click();
        responder->files.clear();
        if (pageChild<QLineEdit>("edtOutputPath")->text() != path)
            return false;
        const std::pair<const char*, bool> targets[] = {{"cbxDisc", disc}, {"cbxISO", iso}, {"cbxFloder", folder}};
        for (const auto& t : targets) {
            auto* box = pageChild<QCheckBox>(t.first);
            if (box->isChecked() != t.second)
                QTest::mouseClick(box, Qt::LeftButton);
            if (box->isChecked() != t.second)
                return false;
        }
        return true;
    }
    bool ChooseBurner(int drive)
    {
        auto* burners = pageChild<QComboBox>("cbxBurner");
        if (!QTest::qWaitFor([&] { return burners->count() == drives.size(); }, 30000))
            return false;
        burners->setCurrentIndex(drive);
        return true;
    }
    bool StartOutput()
    {
        auto* start = pageChild<QToolButton>("btnOutput");
        if (!QTest::qWaitFor([start] { return start->isEnabled(); }, 5000))
            return false;
        QTest::mouseClick(start, Qt::LeftButton);
        // With a disc target the drive is checked off the GUI thread first;
        // the output then runs from there.
        return QTest::qWaitFor([start] { return start->isEnabled(); }, 600000);
    }

    // Makes a VIDEO_TS folder below the new folder `name` of the test's
    // folder from the burn page as it stands; the disc's folder, or empty
    // when the output did not end with "Output task complete" and one folder.
    QString MakeFolderDisc(const QString& name)
    {
        const QString out = dir.path() + "/" + name;
        captions.clear();
        if (!QDir().mkpath(out) || !SetOutput(out, false, false, true) || !StartOutput() ||
            captions != QStringList{"Output task complete"})
            return QString();
        const QStringList folders = QDir(out).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        return folders.size() == 1 ? out + "/" + folders.first() : QString();
    }

    // The drive's state file says its tray is open.
    bool TrayOpen(int drive) const
    {
        QFile state(drives[drive] + "/drive.conf");
        return state.open(QIODevice::ReadOnly) && state.readAll().contains("tray=open");
    }
    QString Medium(int drive) const { return drives[drive] + "/medium.img"; }

    QTemporaryDir dir;
    QStringList drives;
    QString recorder;
    XwMainWindow* window = nullptr;
    KMMainWindow* main = nullptr;
    RecordingResponder* responder = nullptr;
    QStringList captions;
    QMap<QString, QList<int>> answers;
};

// Samples the progress dialog while it is shown: the step texts seen, the
// title texts, and whether Abort was ever enabled during a burn step.
struct ProgressWatch {
    QStringList steps;
    bool abortEnabledWhileBurning = false;
    bool sawTaskZero = false;
    void Attach(DialogScript& script, Program& program, IAVConverter* converter = nullptr)
    {
        script.Watch([this, &program, converter] {
            VKMOutputProgressDlg* dlg = program.progress();
            if (!dlg || !dlg->isVisible())
                return;
            // The dialog's own poll, run as often as the test samples: on
            // virtual time a burn step may end inside one of its seconds.
            dlg->slot_update_progress_info();
            if (!dlg->isVisible())
                return;
            const QString step = dlg->findChild<QLabel*>("lblProcessInfo")->text();
            if (!step.isEmpty() && (steps.isEmpty() || steps.last() != step))
                steps << step;
            if (step == "Erasing disc" || step == "Burning disc")
                abortEnabledWhileBurning |=
                    dlg->findChild<QDialogButtonBox*>("btnBox")->button(QDialogButtonBox::Abort)->isEnabled();
            if (converter)
                sawTaskZero |= converter->GetTaskInfo(0) != nullptr;
        });
    }
};

} // namespace road
