// The real main window with the real engine, driven by clicks.
#include "KMMainWindow.h"
#include "ModalKeys.h"
#include "QtSingleApplication.h"
#include "RecordingResponder.h"
#include "VKMCalcOutputWidget.h"
#include "VKMDVDPreviewPageWidget.h"
#include "VKMLabelButton.h"
#include "VKMBurnDiscFinishDlg.h"
#include "VKMPreferenceDlg.h"
#include "VKMSourceDataWidget.h"
#include "VKMSourcePageWidget.h"
#include "VRichMessageBox.h"
#include "VSkinStyle.h"
#include "XwAboutDialog.h"
#include "XwMainWindow.h"
#include "cappsetting.h"
#include "utility.h"
#include "vkmdvdpreviewplayer.h"
#include "vkmframeplayer.h"
#include "ckmmediasrcmgr.h"
#include "ckmmenumgr.h"
#include "ckmmenustylemgr.h"
#include "ckmoutputmgr.h"
#include "ckmprojectdata.h"
#include "ckmtitleitem.h"
#include "VKMOutputSettingPageWidget.h"

#include <QLabel>
#include <QComboBox>
#include <QDataStream>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QLocalSocket>
#include <QMenu>
#include <QProcess>
#include <QRandomGenerator>
#include <QPushButton>
#include <QUrl>
#include <QRadioButton>
#include <QResource>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {
// Chooses "evenly" with 5 chapters, 2 custom cores, 2 processes and a key,
// then presses OK.
int FillPreferencesAndAccept(QDialog* dialog)
{
    // Any other dialog gets -1 and none of its fields are touched.
    auto* dlg = qobject_cast<VKMPreferenceDlg*>(dialog);
    if (!dlg)
        return -1;
    dlg->findChild<QRadioButton*>("rbtnInsertEvenly")->setChecked(true);
    dlg->findChild<QSpinBox*>("spbChapterCount")->setValue(5);
    dlg->findChild<QRadioButton*>("rbtnCustomCores")->setChecked(true);
    auto* cores = dlg->findChild<QComboBox*>("cbxCustomCores");
    // Picks the entry whose data is 2, or the item count when there are fewer items; with one item
    // that is findData(1). A value no entry holds gives -1, which clears the selection.
    // preferencesFromTheSettingsButton expects the same qMin(2, count).
    cores->setCurrentIndex(cores->findData(qMin(2, cores->count())));
    auto* processes = dlg->findChild<QComboBox*>("cbxMaxProcesses");
    processes->setCurrentIndex(processes->findData(2));
    dlg->findChild<QLineEdit*>("edtTivo")->setText("KEY-1234");
    dlg->buttonBox()->button(QDialogButtonBox::Ok)->click();
    // The result set by clicking OK is passed back as the dialog's answer.
    return dlg->result();
}

// A script that writes its arguments to "<script>.out"; "" when it cannot be made.
QString MakeRecorder(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    // $0 is the script's own path, so the arguments, joined by spaces, land in "<path>.out" beside
    // it.
    f.write("#!/bin/sh\necho \"$@\" > \"$0.out\"\n");
    f.close();
    // Owner-only permissions including execute, so the path can be run as a command.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

void SaveScreenshot(QWidget* window, const QString& name)
{
    // Without the variable no picture is made and nothing waits.
    const QString folder = qEnvironmentVariable("DVDSTUDIO_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    // Lets pending paints finish before grab() renders the widget, without any window-manager
    // frame.
    QTest::qWait(200);
    window->grab().save(folder + "/" + name + ".png");
}

// The window as the screen shows it, its shape cut by the display server,
// with a few pixels of what lies around it.
void SaveScreenPicture(QWidget* window, const QString& name)
{
    const QString folder = qEnvironmentVariable("DVDSTUDIO_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QTest::qWait(300);
    // frameGeometry includes the frame; 12 pixels on each side turn an 874 x 585 frame into an 898
    // x 609 grab.
    const QRect around = window->frameGeometry().adjusted(-12, -12, 12, 12);
    // Window id 0 grabs the screen itself, so whatever is drawn there is captured, not just the
    // widget.
    QGuiApplication::primaryScreen()
        ->grabWindow(0, around.x(), around.y(), around.width(), around.height())
        .save(folder + "/" + name + ".png");
}
} // namespace

// QTest runs the slots in declaration order against one shared window, so later functions see the
// page, settings and imported clip that earlier ones left.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void startsOnTheSourcePage();
    void startsWithTheProjectAndItsManagers();
    void sourceImportedThroughTheManagerOpensThePages();
    void pageButtons_data();
    void pageButtons();
    void fastPageSwitchesDuringThePreview();
    void emptyProjectDisablesAgain();
    void wakeUpRaisesTheWindow();
    void maximizeAndRestoreKeepTheGeometry();
    void titleBarHasTheSkinColours();
    void positionOffEveryScreenComesBack();
    void savedSizeBeyondTheScreenIsCut();
    void addFilesRemembersTheFirstFolder();
    void preferencesFromTheSettingsButton();
    void preferencesCancelChangesNothing();
    void shutDownRunsTheCommand();
    void failingShutDownLeavesAMessage();
    void helpEntriesOpenTheShippedGuideOrAreHidden();
    void openerThatCannotStartIsSaidInABox();
    void settingsSurviveACleanQuit();
    void aCleanQuitLeavesNoTemporaryFiles();
    void exitAfterABurnQuitsTheProgram();
    void dialogScreenshots();

private:
    // Imports the 6 s clip through the source manager, once; a test function
    // that needs a source calls it, so it runs on its own as well.
    void importClip();

    // Created once in initTestCase and deleted in cleanupTestCase; main_ comes from this window.
    XwMainWindow* window_ = nullptr;
    KMMainWindow* main_ = nullptr;
    // The imported clip lives as long as the project that holds it.
    QTemporaryDir media_;
};

void MainWindowTest::initTestCase()
{
    // The skin resource must be registered before ":/skin.css" is opened below, or that open
    // fails.
    QResource::registerResource(CAppSetting::getAppDir() + "skin.rcc");
    qApp->setStyle(new VSkinStyle);
    qApp->setWindowIcon(QIcon(":/app.ico"));
    QFile css(":/skin.css");
    QVERIFY(css.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(css.readAll()));
    // The single window every test function drives.
    window_ = new XwMainWindow(nullptr);
    main_ = window_->mainWidget();
    // The startup error is shown as the failure message when the engine is not ready.
    QVERIFY2(main_->isReady(), qPrintable(main_->startupError()));
    window_->showMainWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    // Makes this the window to activate when a message arrives, which wakeUpRaisesTheWindow relies
    // on.
    static_cast<QtSingleApplication*>(qApp)->setActivationWindow(window_, true);
}

void MainWindowTest::cleanupTestCase() { delete window_; }

void MainWindowTest::startsOnTheSourcePage()
{
    // Page 0 is the source page; the other three page buttons stay disabled until a source exists.
    QCOMPARE(main_->pages()->currentIndex(), 0);
    QVERIFY(main_->pageButton(0)->isChecked());
    QVERIFY(main_->estimateDisplay()->isVisible());
    for (int i = 1; i < 4; ++i)
        QVERIFY(!main_->pageButton(i)->isEnabled());
    // The default size, also used by positionOffEveryScreenComesBack and
    // savedSizeBeyondTheScreenIsCut.
    QCOMPARE(window_->size(), QSize(874, 585));
    // The task bar and the window switcher name the product.
    QCOMPARE(window_->windowTitle(), QString("dvdstudio"));
}

void MainWindowTest::startsWithTheProjectAndItsManagers()
{
    CKMProjectData* project = main_->projectData();
    QVERIFY(project);
    QVERIFY(main_->mediaSrcMgr());
    QVERIFY(main_->menuMgr());
    QVERIFY(main_->outputMgr());
    // One empty title, chaptered as the settings say.
    QCOMPARE(project->GetTitleCount(), 1);
    // Before any preference change, the title's chapter mode matches the setting.
    QCOMPARE(project->GetTitleAt(0)->GetChapterMode(), CAppSetting::instance()->chapterGeneratePolicy);
    std::vector<CKMTitleItem*> filled;
    project->GetNonEmptyTitles(filled);
    QVERIFY(filled.empty());
    // The shipped templates were found, so menus start enabled.
    QVERIFY(main_->menuStyleMgr());
    QVERIFY(main_->menuStyleMgr()->GetCurrentStyle());
    QVERIFY(main_->menuStyleMgr()->GetCurrentPattern());
}

void MainWindowTest::importClip()
{
    // A non-empty title means the clip is already in the project, so the import is not repeated.
    std::vector<CKMTitleItem*> filled;
    main_->projectData()->GetNonEmptyTitles(filled);
    if (!filled.empty())
        return;
    // media_ outlives every test function, so the clip file stays on disk after the import, and
    // aCleanQuitLeavesNoTemporaryFiles reuses it.
    QVERIFY(media_.isValid());
    const QString clip = media_.filePath("clip.mkv");
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Needs ffmpeg on PATH; it makes 6 s of a 320x240, 25 fps test pattern with a 440 Hz tone, and
    // -y overwrites any earlier clip.
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=6", "-f",
                            "lavfi", "-i", "sine=frequency=440:duration=6", "-c:v", "mpeg4", "-q:v", "5", "-c:a",
                            "aac", "-shortest", clip});
    QVERIFY(ffmpeg.waitForFinished(120000));
    QCOMPARE(ffmpeg.exitCode(), 0);
    // The spy exists before the import starts, so a quick finish cannot be missed.
    QSignalSpy done(main_->mediaSrcMgr(), &CKMMediaSrcMgr::signal_OnAllFilesImportFinished);
    main_->mediaSrcMgr()->slot_ImportMediaFiles(QStringList{clip}, 0);
    // The import runs on its own thread; the window keeps serving events.
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 120000);
    // The signal's first argument is taken as the import's success flag.
    QVERIFY(done.first().first().toBool());
}

void MainWindowTest::sourceImportedThroughTheManagerOpensThePages()
{
    // Created before the import so a duration change emitted during it is counted.
    QSignalSpy menus(main_->menuMgr(), &CKMMenuMgr::signal_MenuDurationChanged);
    for (int i = 1; i < 4; ++i)
        QVERIFY(!main_->pageButton(i)->isEnabled());
    importClip();
    // A failed QVERIFY inside importClip returns only from importClip, so the caller must stop
    // here itself.
    if (QTest::currentTestFailed())
        return;
    for (int i = 1; i < 4; ++i)
        QVERIFY(main_->pageButton(i)->isEnabled());
    QCOMPARE(main_->pages()->currentIndex(), 0);
    // The menu manager heard of the new content, and the output page's
    // query reaches the media source manager.
    QVERIFY(!menus.isEmpty());
    QVERIFY(!main_->menuMgr()->GetTitlePages().empty());
    CBaseTime total;
    // The output page's signal carries a reference that its receiver fills in; 5.5 to 6.5 s allows
    // rounding around the 6 s clip.
    emit main_->outputPage()->signal_QuerySourceDuration(total);
    QVERIFY2(total.GetSeconds() > 5.5 && total.GetSeconds() < 6.5, qPrintable(QString::number(total.GetSeconds())));
}

void MainWindowTest::pageButtons_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("strip");
    QTest::addColumn<QString>("shot");
    // Rows run in order, and the last one leaves the window on the source page for the functions
    // after this one; "strip" says whether the estimate display shows.
    QTest::newRow("menu") << 1 << true << "page-1-menu";
    QTest::newRow("preview") << 2 << false << "page-2-preview";
    QTest::newRow("burn") << 3 << false << "page-3-burn";
    QTest::newRow("source") << 0 << true << "page-0-source";
}

void MainWindowTest::pageButtons()
{
    QFETCH(int, page);
    QFETCH(bool, strip);
    QFETCH(QString, shot);
    // The source list reports a source: the other pages open.
    emit main_->sourcePage()->GetSourceDataWidget()->signal_checkSourceEmpty(false);
    QVERIFY(main_->pageButton(page)->isEnabled());
    QTest::mouseClick(main_->pageButton(page), Qt::LeftButton);
    QCOMPARE(main_->pages()->currentIndex(), page);
    QVERIFY(main_->pageButton(page)->isChecked());
    QCOMPARE(main_->estimateDisplay()->isVisible(), strip);
    SaveScreenshot(window_, shot);
}

// Source and Preview clicked in turn faster than a person can, while the
// preview plays: the player must never read a timeline being rebuilt. Under
// AddressSanitizer this is also a use-after-free check.
void MainWindowTest::fastPageSwitchesDuringThePreview()
{
    importClip();
    if (QTest::currentTestFailed())
        return;
    emit main_->sourcePage()->GetSourceDataWidget()->signal_checkSourceEmpty(false);
    auto* preview = main_->findChild<VKMDVDPreviewPageWidget*>();
    QVERIFY(preview);
    VKMFramePlayer* frame = preview->Player()->FramePlayer();
    // Samples the position and waits up to 20 s for it to change; true means the preview is
    // playing.
    auto playing = [frame] {
        const int from = frame->GetPositionMs();
        return QTest::qWaitFor([&] { return frame->GetPositionMs() != from; }, 20000);
    };
    QTest::mouseClick(main_->pageButton(2), Qt::LeftButton);
    QVERIFY(playing());
    // A fixed seed repeats the same gaps, 0 to 60 ms, on every run.
    QRandomGenerator gaps(20261213);
    for (int i = 0; i < 200; ++i) {
        // Even i clicks Source, odd i clicks Preview; the last i, 199, is odd, so the loop ends on
        // Preview.
        QTest::mouseClick(main_->pageButton(i % 2 == 0 ? 0 : 2), Qt::LeftButton);
        QTest::qWait(gaps.bounded(61));
    }
    QCOMPARE(main_->pages()->currentIndex(), 2);
    QVERIFY(playing());
    // Leaves the source page current for the next function.
    QTest::mouseClick(main_->pageButton(0), Qt::LeftButton);
}

void MainWindowTest::emptyProjectDisablesAgain()
{
    emit main_->sourcePage()->GetSourceDataWidget()->signal_checkSourceEmpty(false);
    QTest::mouseClick(main_->pageButton(2), Qt::LeftButton);
    // Reported empty while Preview is current: the buttons disable but the page stays, and Source
    // can still be clicked.
    emit main_->sourcePage()->GetSourceDataWidget()->signal_checkSourceEmpty(true);
    for (int i = 1; i < 4; ++i)
        QVERIFY(!main_->pageButton(i)->isEnabled());
    QCOMPARE(main_->pages()->currentIndex(), 2);
    QTest::mouseClick(main_->pageButton(0), Qt::LeftButton);
    QCOMPARE(main_->pages()->currentIndex(), 0);
}

void MainWindowTest::wakeUpRaisesTheWindow()
{
    auto* app = static_cast<QtSingleApplication*>(qApp);
    QVERIFY(app->isListening());
    // Minimised first, so coming back proves the message had an effect.
    window_->showMinimized();
    QTRY_VERIFY(window_->windowState() & Qt::WindowMinimized);
    QSignalSpy received(app, &QtSingleApplication::messageReceived);
    QLocalSocket socket;
    // Connects to the application's local server as a second instance would.
    socket.connectToServer(app->channel());
    QVERIFY(socket.waitForConnected(5000));
    QDataStream out(&socket);
    // QDataStream writes the byte array with its length first.
    out << QByteArray("Wake up!");
    socket.flush();
    QTRY_COMPARE(received.count(), 1);
    QCOMPARE(received.first().first().toString(), QString("Wake up!"));
    QTRY_VERIFY(!(window_->windowState() & Qt::WindowMinimized));
    // Polls for the reply, waiting up to 100 ms per try.
    QTRY_VERIFY(socket.bytesAvailable() > 0 || socket.waitForReadyRead(100));
    QCOMPARE(socket.readAll(), QByteArray("ack"));
}

void MainWindowTest::maximizeAndRestoreKeepTheGeometry()
{
    CAppSetting* settings = CAppSetting::instance();
    // The window manager applies the move later, hence the polling compare.
    window_->move(60, 40);
    QTRY_COMPARE(window_->pos(), QPoint(60, 40));
    const QRect before = window_->geometry();
    window_->button("maximize_pushButton")->click();
    QVERIFY(settings->maximization);
    QCOMPARE(window_->geometry(), QGuiApplication::primaryScreen()->availableGeometry());
    // Maximise and restore swap visibility, so only one of the two buttons shows at a time.
    QVERIFY(window_->button("maximize_pushButton")->isHidden());
    QVERIFY(!window_->button("revert_pushButton")->isHidden());
    window_->button("revert_pushButton")->click();
    QVERIFY(!settings->maximization);
    // Restore brings back the earlier geometry and stores it in the settings.
    QCOMPARE(window_->geometry(), before);
    QCOMPARE(settings->windowPoint, before.topLeft());
    QCOMPARE(settings->windowSize, before.size());
}

void MainWindowTest::titleBarHasTheSkinColours()
{
    QWidget* bar = window_->findChild<QWidget*>("windowTitle_frame");
    QVERIFY(bar);
    const QImage image = bar->grab().toImage();
    // The title bar's ink, away from the logo, text and buttons.
    QCOMPARE(image.pixelColor(image.width() / 2, 2).name(), QString("#17202a"));
    QWidget* tools = main_->findChild<QWidget*>("frameToolBg");
    const QImage toolImage = tools->grab().toImage();
    const QColor tool = toolImage.pixelColor(toolImage.width() / 2, toolImage.height() / 2);
    // Lightness runs from 0 to 255; below 80 means a dark tool background.
    QVERIFY2(tool.lightness() < 80, qPrintable(tool.name()));
}

void MainWindowTest::positionOffEveryScreenComesBack()
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // A point far off every screen is moved to the available area's top-left; a point already on
    // screen is kept.
    QCOMPARE(XwMainWindow::visiblePosition(QPoint(-5000, -4000), QSize(874, 585)), area.topLeft());
    QCOMPARE(XwMainWindow::visiblePosition(area.topLeft() + QPoint(30, 20), QSize(874, 585)),
             area.topLeft() + QPoint(30, 20));
}

void MainWindowTest::savedSizeBeyondTheScreenIsCut()
{
    CAppSetting* settings = CAppSetting::instance();
    const QRect before = window_->geometry();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(!settings->maximization);
    // Edited settings may hold any size; showing or restoring the window
    // never makes it bigger than the screen (or than its own minimum).
    settings->windowSize = QSize(area.width() * 4, area.height() * 5);
    window_->showMainWindow();
    // The largest size allowed in each dimension: screen, default or minimum size, whichever is
    // bigger; an 800x600 area with a smaller minimum gives 874 x 600.
    const QSize most = area.size().expandedTo(QSize(874, 585)).expandedTo(window_->minimumSize());
    QVERIFY2(window_->width() <= most.width() && window_->height() <= most.height(),
             qPrintable(QString("%1 x %2").arg(window_->width()).arg(window_->height())));
    settings->windowSize = QSize(area.width() * 4, area.height() * 5);
    window_->revertWindowSize();
    QVERIFY(window_->width() <= most.width() && window_->height() <= most.height());
    // Puts the window back for the functions that follow.
    window_->setGeometry(before);
}

void MainWindowTest::addFilesRemembersTheFirstFolder()
{
    RecordingResponder recorder;
    QTemporaryDir a, b;
    // The two chosen files lie in different folders; only the first file's folder, a, must be
    // remembered, in native separators.
    recorder.files = QStringList{a.filePath("one.mpg"), b.filePath("two.mpg")};
    QSignalSpy added(main_, &KMMainWindow::signal_addFiles);
    main_->slot_ActImportFiles();
    QCOMPARE(added.count(), 1);
    QCOMPARE(added.first().first().toStringList(), recorder.files);
    QCOMPARE(CAppSetting::instance()->importFilePath, QDir::toNativeSeparators(a.path()));
    // The two names do not exist: the import ends with a report, answered here.
    recorder.onDialog = [](QDialog*) { return 1; };
    // Waits up to 60 s for the import of the two missing files to end.
    QTRY_VERIFY_WITH_TIMEOUT(!main_->sourcePage()->isImporting(), 60000);
    QTRY_VERIFY(recorder.dialogs.contains("VRichMessageBox"));
    // A cancelled dialog changes nothing.
    recorder.files.clear();
    main_->slot_ActImportFiles();
    // An empty file list counts as a cancelled dialog: no new signal, and the remembered folder
    // stays.
    QCOMPARE(added.count(), 1);
    QCOMPARE(CAppSetting::instance()->importFilePath, QDir::toNativeSeparators(a.path()));
}

void MainWindowTest::preferencesFromTheSettingsButton()
{
    importClip();
    if (QTest::currentTestFailed())
        return;
    RecordingResponder recorder;
    recorder.onDialog = FillPreferencesAndAccept;
    window_->button("setting_pushButton")->click();
    // Exactly one dialog was shown, the preference dialog.
    QCOMPARE(recorder.dialogs, QStringList{"VKMPreferenceDlg"});
    CAppSetting* settings = CAppSetting::instance();
    // "Evenly" is stored as policy 2.
    QCOMPARE(settings->chapterGeneratePolicy, 2);
    QCOMPARE(settings->chapterGenerateCount, 5);
    QCOMPARE(settings->outputMaxProcess, 2);
    QCOMPARE(settings->outputCPUCores, qMin(2, main_->findChild<QComboBox*>("cbxCustomCores")->count()));
    QCOMPARE(settings->tivoMediaKey, QString("KEY-1234"));
    // The project follows at once: its title (holding the 6 s clip) is now
    // chaptered evenly, in five.
    CKMTitleItem* title = main_->projectData()->GetTitleAt(0);
    QCOMPARE(title->GetChapterMode(), 2);
    QVERIFY(title->GetDuration()->GetSeconds() > 5.5);
    // Chapters are recomputed before counting; five chapters over the 6 s title.
    title->ApplyChapterMode();
    QCOMPARE(title->GetChapterCount(), 5);
}

void MainWindowTest::preferencesCancelChangesNothing()
{
    CAppSetting* settings = CAppSetting::instance();
    // A known key, so any change made through the cancelled dialog would show.
    settings->tivoMediaKey = "KEEP";
    RecordingResponder recorder;
    recorder.onDialog = [](QDialog* dialog) {
        dialog->findChild<QLineEdit*>("edtTivo")->setText("CHANGED");
        static_cast<VKMPreferenceDlg*>(dialog)->buttonBox()->button(QDialogButtonBox::Cancel)->click();
        return dialog->result();
    };
    main_->slot_ShowPreferenceDlg();
    QCOMPARE(settings->tivoMediaKey, QString("KEEP"));
}

void MainWindowTest::shutDownRunsTheCommand()
{
    QTemporaryDir dir;
    const QString record = dir.filePath("record.txt");
    const QString script = MakeRecorder(dir.filePath("recorder.sh"));
    QVERIFY(!script.isEmpty());
    qputenv("DVDSTUDIO_SHUTDOWN_COMMAND", (script + " -P +2").toUtf8());
    RecordingResponder recorder;
    // The responder records any dialog; a working command must show none.
    main_->slot_shutdownAfterComplete();
    // Polls until the script has written its record.
    QTRY_VERIFY(QFile::exists(script + ".out"));
    QFile out(script + ".out");
    QVERIFY(out.open(QIODevice::ReadOnly));
    // The two arguments after the script path in the variable reach the script as "-P +2".
    QCOMPARE(out.readAll().trimmed(), QByteArray("-P +2"));
    QVERIFY(recorder.dialogs.isEmpty());
    qunsetenv("DVDSTUDIO_SHUTDOWN_COMMAND");
    QCOMPARE(KMMainWindow::shutdownCommand(), QString()); // systemd-logind's power-off
}

void MainWindowTest::failingShutDownLeavesAMessage()
{
    // A command that cannot start.
    qputenv("DVDSTUDIO_SHUTDOWN_COMMAND", "/nonexistent/poweroff now");
    RecordingResponder recorder;
    recorder.onDialog = [](QDialog*) { return int(QDialog::Accepted); };
    main_->slot_shutdownAfterComplete();
    // Unset before the checks, since a failing QCOMPARE returns at once and would leave the
    // variable set for later functions.
    qunsetenv("DVDSTUDIO_SHUTDOWN_COMMAND");
    // The failure gives exactly one message box and one error sound.
    QCOMPARE(recorder.dialogs, QStringList{"VRichMessageBox"});
    QCOMPARE(recorder.sounds, QStringList{"error.wav"});
}

// Every Help entry shown does something: the quick start opens the guide
// the program ships, as a file URL; entries without an address are hidden.
void MainWindowTest::helpEntriesOpenTheShippedGuideOrAreHidden()
{
    QMenu* help = window_->helpMenu();
    auto entry = [help](const char* name) {
        for (QAction* a : help->actions())
            if (a->objectName() == name)
                return a;
        // Cast so both returns of the lambda have the type QAction*.
        return static_cast<QAction*>(nullptr);
    };
    QAction* guide = entry("actQuickStart");
    QVERIFY(guide && entry("actCheckUpdate") && entry("actDVDKnowledge"));
    QVERIFY(guide->isVisible());
    // Entries with no address are hidden.
    QVERIFY(!entry("actCheckUpdate")->isVisible());
    QVERIFY(!entry("actDVDKnowledge")->isVisible());

    QTemporaryDir dir;
    const QString script = MakeRecorder(dir.filePath("opener.sh"));
    QVERIFY(!script.isEmpty());
    // The opener script records the address it is given; unset right after triggering so a failure
    // below cannot leave it set.
    qputenv("DVDSTUDIO_FILE_OPENER", script.toUtf8());
    guide->trigger();
    qunsetenv("DVDSTUDIO_FILE_OPENER");
    QTRY_VERIFY(QFile::exists(script + ".out"));
    QFile out(script + ".out");
    QVERIFY(out.open(QIODevice::ReadOnly));
    // trimmed() drops the newline that echo appended.
    const QUrl opened(QString::fromUtf8(out.readAll().trimmed()));
    QVERIFY2(opened.isLocalFile(), qPrintable(opened.toString()));
    QCOMPARE(opened.fragment(), QString("quick-start"));
    QFile page(opened.toLocalFile());
    QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(opened.toLocalFile()));
    // The guide file itself holds the anchor the fragment names.
    QVERIFY(page.readAll().contains("id=\"quick-start\""));
}

// Without xdg-utils nothing opens: a box names the page or the folder and
// the opener that did not start, instead of a silent log line.
void MainWindowTest::openerThatCannotStartIsSaidInABox()
{
    QStringList texts;
    RecordingResponder recorder;
    // Each box's non-empty label texts, joined by '|', are kept in the order the boxes appear.
    recorder.onDialog = [&texts](QDialog* box) {
        QStringList parts;
        for (QLabel* label : box->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                parts << label->text();
        texts << parts.join('|');
        return int(QDialog::Accepted);
    };
    qputenv("DVDSTUDIO_FILE_OPENER", "/nonexistent/xdg-open");
    QAction* guide = nullptr;
    QAction* log = nullptr;
    // The guide is found by object name, the log entry by its shown text.
    for (QAction* a : window_->helpMenu()->actions()) {
        if (a->objectName() == "actQuickStart")
            guide = a;
        if (a->text() == "Open Log")
            log = a;
    }
    QVERIFY(guide && log);
    guide->trigger();
    log->trigger();
    qunsetenv("DVDSTUDIO_FILE_OPENER");
    // One box for each trigger, in order: first the guide, then the log.
    QCOMPARE(texts.size(), 2);
    QVERIFY2(texts[0].contains("help/index.html#quick-start") && texts[0].contains("\"/nonexistent/xdg-open\""),
             qPrintable(texts[0]));
    QVERIFY2(texts[1].contains(CAppSetting::instance()->getLogDir()) && texts[1].contains("xdg-utils"),
             qPrintable(texts[1]));
}

void MainWindowTest::settingsSurviveACleanQuit()
{
    // A child run of this test binary sets the preferences, moves the
    // window and quits; the settings file must then hold all of it.
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // The same binary; main picks the child's part from argv[1].
    child.start(QCoreApplication::applicationFilePath(), {"--child-quit"});
    QVERIFY(child.waitForFinished(120000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    CAppSetting* settings = CAppSetting::instance();
    // Values the child set: policy 2, 5 chapters, 2 processes, the key, and the window at 70,50
    // sized 900 x 600.
    QSettings ini(settings->settingsPath(), QSettings::IniFormat);
    QCOMPARE(ini.value("chapterGeneratePolicy").toInt(), 2);
    QCOMPARE(ini.value("chapterGenerateCount").toInt(), 5);
    QCOMPARE(ini.value("outputMaxProcess").toInt(), 2);
    QCOMPARE(ini.value("tivoMediaKey").toString(), QString("KEY-1234"));
    QCOMPARE(ini.value("windowPoint").toPoint(), QPoint(70, 50));
    QCOMPARE(ini.value("windowSize").toSize(), QSize(900, 600));
}

void MainWindowTest::aCleanQuitLeavesNoTemporaryFiles()
{
    // A child run imports the clip, so its items name their files, and
    // quits; it has a runtime folder of its own, as another login would.
    QVERIFY(QFile::exists(media_.filePath("clip.mkv")));
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child's temporary folder is expected under runtime, named after the executable, as
    // checked below.
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    child.setProcessEnvironment(env);
    // Separate channels so the child's standard output can be read back.
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--child-import-and-quit", media_.filePath("clip.mkv")});
    QVERIFY(child.waitForFinished(180000));
    const QString said = QString::fromUtf8(child.readAllStandardOutput());
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    const QRegularExpressionMatch before = QRegularExpression("temporary files: (\\d+)").match(said);
    // More than zero files before quitting shows the folder was in use.
    QVERIFY2(before.hasMatch() && before.captured(1).toInt() > 0, qPrintable(said));
    const QString folder = runtime.path() + "/" + QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // An empty listing is required, hidden files included; a folder that no longer exists also
    // lists nothing.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void MainWindowTest::exitAfterABurnQuitsTheProgram()
{
    // A child run answers "Exit" in "Disc burning finished" with Yes; a
    // program that runs on after that never ends by itself.
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--child-exit-after-burn"});
    const bool ended = child.waitForFinished(90000);
    if (!ended) {
        // The hung child is killed and reaped before the check, since QVERIFY2 returns at once.
        child.kill();
        child.waitForFinished(10000);
    }
    QVERIFY2(ended, "the program ran on after Exit");
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
}

// Only for the demonstration: pictures of the dialogs as a user sees them.
void MainWindowTest::dialogScreenshots()
{
    // The whole function runs only when a screenshot folder is set.
    if (qEnvironmentVariableIsEmpty("DVDSTUDIO_SCREENSHOT_DIR"))
        QSKIP("pictures only for the demonstration");
    VKMPreferenceDlg* preferences = main_->preferenceDialog();
    RecordingResponder recorder;
    recorder.onDialog = [](QDialog* d) {
        auto* dialog = static_cast<VKMPreferenceDlg*>(d);
        d->show();
        (void)QTest::qWaitForWindowExposed(d);
        SaveScreenshot(d, "dialog-options");
        SaveScreenPicture(d, "dialog-options-on-screen");
        // Each page of the list is selected in turn, and its picture is named after the item's
        // text in lower case.
        for (int row = 0; row < dialog->pageList()->count(); ++row) {
            dialog->pageList()->setCurrentRow(row);
            SaveScreenshot(d, "dialog-options-" + dialog->pageList()->item(row)->text().toLower());
        }
        d->hide();
        // Rejected, so no option is applied.
        return int(QDialog::Rejected);
    };
    preferences->exec();
    // "Reset" on the General page answers with a notice.
    recorder.onDialog = [](QDialog* d) {
        d->show();
        (void)QTest::qWaitForWindowExposed(d);
        SaveScreenshot(d, "dialog-reset-succeeded");
        SaveScreenPicture(d, "dialog-reset-succeeded-on-screen");
        d->hide();
        return int(QDialog::Accepted);
    };
    preferences->findChild<QToolButton*>("btnResetHint")->click();
    // Answers the message box that questionWithOption opens below.
    recorder.onDialog = [](QDialog* d) {
        d->show();
        (void)QTest::qWaitForWindowExposed(d);
        SaveScreenshot(d, d->inherits("XwAboutDialog") ? "dialog-about" : "dialog-message");
        d->hide();
        return int(QDialog::Rejected);
    };
    // Shown directly rather than modally, so the responder does not see it.
    XwAboutDialog about(window_);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    SaveScreenshot(&about, "dialog-about");
    SaveScreenPicture(&about, "dialog-about-on-screen");
    about.hide();
    bool answer = false, showAgain = true;
    VRichMessageBox::questionWithOption(answer, showAgain,
                                       "Change Menu Template,the custom menu item will be restored to default "
                                       "values, are you sure to continue?",
                                       QDialogButtonBox::Yes, QDialogButtonBox::No, VRichMessageBox::Warning,
                                       QDialogButtonBox::No);
}

namespace {
// Runs in the child process; exit code 3 means the engine was not ready, while the parent expects
// 0.
int ChildQuit()
{
    QResource::registerResource(CAppSetting::getAppDir() + "skin.rcc");
    XwMainWindow window(nullptr);
    if (!window.mainWidget()->isReady())
        return 3;
    window.showMainWindow();
    window.move(70, 50);
    window.resize(900, 600);
    CAppSetting::instance()->windowPoint = QPoint(70, 50);
    RecordingResponder recorder;
    recorder.onDialog = FillPreferencesAndAccept;
    window.mainWidget()->slot_ShowPreferenceDlg();
    // Queued so onClose runs once the event loop starts; exec's value becomes the child's exit
    // code.
    QTimer::singleShot(0, &window, &XwMainWindow::onClose);
    return qApp->exec();
}
// The clip imported, then a normal quit; says how many temporary files
// the run made.
int ChildImportAndQuit(const QString& clip)
{
    QResource::registerResource(CAppSetting::getAppDir() + "skin.rcc");
    XwMainWindow window(nullptr);
    if (!window.mainWidget()->isReady())
        return 3;
    window.showMainWindow();
    KMMainWindow* main = window.mainWidget();
    QSignalSpy done(main->mediaSrcMgr(), &CKMMediaSrcMgr::signal_OnAllFilesImportFinished);
    main->mediaSrcMgr()->slot_ImportMediaFiles(QStringList{clip}, 0);
    // Distinct exit codes tell a timed-out import (4) from a stray file that could not be made
    // (5).
    if (!done.wait(120000))
        return 4;
    main->pageButton(1)->click(); // the menu pages make their pictures
    QTest::qWait(500);
    const QString folder = QString::fromStdString(GetAppTempDir());
    // And one that no object of the program owns any more, as a picture
    // reserved and never written leaves behind.
    QFile stray(folder + "/kmstray.png");
    if (!stray.open(QIODevice::WriteOnly))
        return 5;
    stray.close();
    // The count includes the stray file; the parent reads it from the pipe with a regular
    // expression.
    printf("temporary files: %d\n",
           int(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).size()));
    // Flushed before the event loop runs, since stdout to a pipe is buffered.
    fflush(stdout);
    QTimer::singleShot(0, &window, &XwMainWindow::onClose);
    return qApp->exec();
}

// The burn-finished dialog as a finished burn opens it: "Exit", then Yes
// clicked on the real question.
int ChildExitAfterBurn()
{
    QResource::registerResource(CAppSetting::getAppDir() + "skin.rcc");
    XwMainWindow window(nullptr);
    if (!window.mainWidget()->isReady())
        return 3;
    window.showMainWindow();
    // The inner handler is registered before Exit is clicked, so the question that click can bring
    // up is answered Yes.
    modalkeys::WhenShown("VKMBurnDiscFinishDlg", [](QDialog* finish) {
        modalkeys::WhenShown("VRichMessageBox", [](QDialog* box) {
            QTest::mouseClick(static_cast<VRichMessageBox*>(box)->button(QDialogButtonBox::Yes), Qt::LeftButton);
        });
        QTest::mouseClick(finish->findChild<QPushButton*>("btnExit"), Qt::LeftButton);
    });
    // Queued so the burn-finished path starts inside the running event loop; the parent allows 90
    // s for the program to end.
    QTimer::singleShot(0, window.mainWidget(), [&window] { window.mainWidget()->slot_burnDiscTaskFinished(true); });
    return qApp->exec();
}
} // namespace

int main(int argc, char** argv)
{
    // Constructed before the child modes are checked, so each child run also has an application.
    QtSingleApplication app(argc, argv, true);
    if (argc > 1 && QByteArray(argv[1]) == "--child-quit")
        return ChildQuit();
    if (argc > 1 && QByteArray(argv[1]) == "--child-exit-after-burn")
        return ChildExitAfterBurn();
    // The import mode also needs the clip path in argv[2].
    if (argc > 2 && QByteArray(argv[1]) == "--child-import-and-quit")
        return ChildImportAndQuit(QString::fromLocal8Bit(argv[2]));
    app.sendMessage("Are you there?", 1000); // makes this process the one that listens
    MainWindowTest test;
    // argc and argv are passed on so QTest's own options still work.
    return QTest::qExec(&test, argc, argv);
}

#include "main_window_test.moc"
