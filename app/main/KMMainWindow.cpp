/*
 * Builds and runs the program's main window: a tool row with four exclusive page buttons, a
 * stacked widget holding the Source, Menu, Preview and Burn pages, and a size-estimate strip below
 * them. The constructor lays out the widgets, lets Qt bind the on_<object>_clicked slots by object
 * name, then has init open the log and create, in order, the engine interfaces, the managers, the
 * pages and the dialogs; each step hands objects made by the earlier ones to its widgets and wires
 * their signals. A failing engine step records the first error in startupError_ and stops init
 * before any manager exists. The destructor stops drive work, deletes widgets before the managers
 * they use, and releases engine objects last.
 */
#include "KMMainWindow.h"

#include "NamedWidget.h"
#include "cappsetting.h"
#include "CBurnDeviceMonitor.h"
#include "CUiSeam.h"
#include "KMLog.h"
#include "VKMBGFrameSettingDlg.h"
#include "VKMBGMusicSettingDlg.h"
#include "VKMBurnDiscFinishDlg.h"
#include "VKMBurnSettingDlg.h"
#include "km_burn_setting_utility.h"
#include "VKMCalcOutputWidget.h"
#include "VKMChapterSettingDlg.h"
#include "VKMCustomThumbnailDlg.h"
#include "VKMDVDPreviewPageWidget.h"
#include "VKMLabel.h"
#include "VKMLabelButton.h"
#include "VKMMenuEditPageWidget.h"
#include "VKMOutputCompleteDlg.h"
#include "VKMOutputProgressDlg.h"
#include "VKMOutputSettingPageWidget.h"
#include "VKMPlayBackSettingDlg.h"
#include "VKMPreferenceConvert.h"
#include "VKMPreferenceDlg.h"
#include "VKMPreferenceGeneral.h"
#include "VKMPreferenceTivo.h"
#include "VKMSlideShowEditDlg.h"
#include "VKMSourcePageWidget.h"
#include "VKMVideoEditorDlg.h"
#include "VRichMessageBox.h"
#include "brio.h"
#include "ckmmediasrcmgr.h"
#include "ckmtitleedit.h"
#include "ckmmenubgframe.h"
#include "ckmmenubgmusic.h"
#include "ckmmenubutton.h"
#include "ckmmenuthumbnail.h"
#include "ckmmenuthumbnailbutton.h"
#include "ckmmenumgr.h"
#include "ckmmenustylemgr.h"
#include "ckmoutputmgr.h"
#include "ckmpicgroupitem.h"
#include "ckmprojectdata.h"
#include "ckmtitleitem.h"
#include "ckmvideoitem.h"
#include "dravik.h"
#include "dvdpattern.h"
#include "disc_project.h"
#include "mastrel.h"
#include "ostra.h"
#include "sysutils.h"
#include "tessar.h"
#include "KMOpenAddress.h"
#include "KMPowerOff.h"
#include "utility.h"

#include <QAction>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Source name given to KMLog for every line this file writes; it stands in the place of a file
// path in the "<source>:<line>" location.
const char kSource[] = "main\\kmmainwindow";
// Name of the media-manager parameter that receives the user's TiVo media key at the end of
// createEngineObjects.
const char kTivoKeyParameter[] = "PfTrGbggqGqbyzbEza";


} // namespace

// setupUi must come before connectSlotsByName, which matches slots such as
// on_btnSourcePage_clicked to children by object name; init comes after, because it checks a page
// button and fills the stacked widget.
KMMainWindow::KMMainWindow(QWidget* parent) : QWidget(parent), settings_(CAppSetting::instance())
{
    setupUi();
    QMetaObject::connectSlotsByName(this);
    init();
    setFocusPolicy(Qt::StrongFocus);
}

// Builds the widget tree by hand. The object names given through Named matter: connectSlotsByName
// finds btnMainMenu and the four page buttons by them.
void KMMainWindow::setupUi()
{
    setObjectName("KMMainWindow");
    resize(756, 520);
    setWindowTitle(tr("KMMainWindow"));
    setAttribute(Qt::WA_StyledBackground, true);
    setContentsMargins(0, 2, 0, 0);
    auto* column = Named(new QVBoxLayout(this), "verticalLayout");
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);

    frameToolBg_ = Named(new QFrame(this), "frameToolBg");
    frameToolBg_->setFrameShape(QFrame::NoFrame);
    frameToolBg_->setFrameShadow(QFrame::Plain);
    auto* toolRow = Named(new QHBoxLayout(frameToolBg_), "horizontalLayout");
    toolRow->setSpacing(6);
    toolRow->setContentsMargins(15, 0, 15, 0);
    btnMainMenu_ = Named(new QToolButton(frameToolBg_), "btnMainMenu");
    btnMainMenu_->setToolTip(tr("Menu"));
    framePageBtnBG_ = Named(new QFrame(frameToolBg_), "framePageBtnBG");
    framePageBtnBG_->setFrameShape(QFrame::NoFrame);
    framePageBtnBG_->setFrameShadow(QFrame::Plain);
    auto* pageRow = Named(new QHBoxLayout(framePageBtnBG_), "horizontalLayout_3");
    pageRow->setSpacing(0);
    pageRow->setContentsMargins(6, 0, 0, 0);
    // An exclusive group keeps exactly one page button checked, so checking btnSourcePage_ in init
    // leaves the other three unchecked.
    btngPageSwith_ = new QButtonGroup(this);
    btngPageSwith_->setObjectName("btngPageSwith");
    btngPageSwith_->setExclusive(true);
    // The member addresses let one loop create all four buttons. Their order, Source, Menu,
    // Preview, Burn, is the page index 0 to 3 that pageButton and showPage use.
    VKMLabelButton** buttons[] = {&btnSourcePage_, &btnMenuPage_, &btnPreviewPage_, &btnBurnPage_};
    const char* names[] = {"btnSourcePage", "btnMenuPage", "btnPreviewPage", "btnBurnPage"};
    for (int i = 0; i < 4; ++i) {
        VKMLabelButton* b = Named(new VKMLabelButton(framePageBtnBG_), names[i]);
        b->setCheckable(true);
        btngPageSwith_->addButton(b);
        pageRow->addWidget(b, 0, Qt::AlignBottom);
        *buttons[i] = b;
    }
    btnSourcePage_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    btnBrandLogo_ = Named(new QToolButton(frameToolBg_), "btnBrandLogo");
    btnBrandLogo_->setFocusPolicy(Qt::NoFocus);
    toolRow->addWidget(btnMainMenu_);
    toolRow->addWidget(framePageBtnBG_, 0, Qt::AlignBottom);
    // The expanding spacer takes the free width, pushing the brand logo to the right end of the
    // row.
    toolRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    toolRow->addWidget(btnBrandLogo_);

    wMain_ = Named(new QStackedWidget(this), "wMain");
    // The stacked pages take all the spare height; the tool row and the estimate strip keep their
    // own height.
    wMain_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    frameSizeCalc_ = Named(new VKMCalcOutputWidget(this), "frameSizeCalc");

    column->addWidget(frameToolBg_);
    column->addWidget(wMain_);
    column->addWidget(frameSizeCalc_);
}

// Only the first message is kept for the user, since later failures usually follow from it; every
// message is still logged as an error.
void KMMainWindow::fail(const QString& message)
{
    if (startupError_.isEmpty())
        startupError_ = message;
    KMLog(KALVO_LOG_ERROR, kSource, __LINE__, "%s", message.toUtf8().constData());
}

void KMMainWindow::init()
{
    // Start from an empty temporary folder: items name their files anew.
    const std::string tempDir = GetAppTempDir();
    if (!tempDir.empty())
        KalvoBased::RemoveFolder(tempDir);

    IKalvoLogger* logger = GetKalvoLogger();
    // The log is opened before the first KMLog call below, so the version line lands in the file
    // named by the settings.
    logger->Open(settings_->getLogFileName().toUtf8().constData(), 1);
    logger->SetOption(0, 1);
    KMLog(KALVO_LOG_INFO, kSource, 144, "App Version:%s", settings_->getVersion().toUtf8().constData());

    // Without the engine objects nothing below can be built. The window then has no pages, and
    // startupError_ holds the first reason.
    if (!createEngineObjects())
        return;
    createManagers();
    createPages();
    createDialogs();

    // Start on Source with the estimate strip visible. The other page buttons stay disabled until
    // slot_checkSourceEmpty reports that sources exist.
    showPage(0, true);
    btnSourcePage_->setChecked(true);
    // The first drive refresh starts five seconds after startup, off the path that shows the
    // window.
    QTimer::singleShot(5000, this, &KMMainWindow::slot_RefreshBurnDevice);
}

// Each engine object is obtained from the one before it: media manager, then engine module, then
// its three interfaces, then the converter and the profiles. The first null result calls fail and
// returns false. Objects obtained before that point stay in their members, and the destructor
// releases them.
bool KMMainWindow::createEngineObjects()
{
    // The program folder with a trailing native separator; it is passed to CreateAVManager and
    // shown in the load-failure message.
    const QString folder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath()) + QDir::separator();
    mediaManager_ = CreateAVManager(folder.toUtf8().constData(), 0);
    if (!mediaManager_) {
        fail(tr("The media manager could not be started."));
        return false;
    }
    // The module is looked up by name and cast to the engine interface; a null result means it
    // could not be loaded from the program folder.
    engine_ = static_cast<AVBased::IMastrel*>(mediaManager_->QueryModule("IVantor"));
    if (!engine_) {
        fail(tr("The authoring engine (libMastrel.so) could not be loaded from %1.").arg(folder));
        return false;
    }
    patternReader_ = static_cast<AVBased::IDVDPattern*>(engine_->GetInterface("DiscPatternTemplate"));
    engineProject_ = static_cast<AVBased::IDiscProject*>(engine_->GetInterface("MastrelProject"));
    burnnerMgr_ = static_cast<AVBased::IBurnnerMgr*>(engine_->GetInterface("DiscBurn"));
    // The three interfaces are checked together and reported with one message, whichever of them
    // is missing.
    if (!patternReader_ || !engineProject_ || !burnnerMgr_) {
        fail(tr("The authoring engine is incomplete: a template reader, project or burner manager is missing."));
        return false;
    }
    // The monitor is handed to the burner manager, which reports drive changes through it. The
    // destructor unhooks it with SetMonitor(nullptr) before deleting it.
    deviceMonitor_ = new CBurnDeviceMonitor(this);
    burnnerMgr_->SetMonitor(deviceMonitor_);

    converter_ = CreateAVConverter(mediaManager_);
    if (!converter_) {
        fail(tr("The converter could not be started."));
        return false;
    }
    converter_->SetMaxProcesses(settings_->checkedOutputMaxProcess());
    // Never below 1, even if the processor count comes back as zero or negative.
    const int n = qMax(1, KalvoBased::get_processor_count());
    const int cores = settings_->checkedOutputCPUCores(n);
    // The setting maps as follows: -1 means one core, 0 means all processors, any other value is
    // used as given. With 8 processors, -1 gives 1, 0 gives 8 and 4 gives 4.
    converter_->SetCpuCores(cores == -1 ? 1 : cores == 0 ? n : cores);

    // The three member addresses are filled in file order: defaultProfile_ from Profile.xml,
    // ntscProfile_ from NTSC.xml, palProfile_ from PAL.xml. A missing or unreadable file ends
    // startup, naming its path.
    IProfile** profiles[] = {&defaultProfile_, &ntscProfile_, &palProfile_};
    const char* files[] = {"Profile.xml", "NTSC.xml", "PAL.xml"};
    const QString profileFolder = CAppSetting::getAppDir() + "Profile" + QDir::separator();
    for (int i = 0; i < 3; ++i) {
        *profiles[i] = CreateProfile();
        if (!*profiles[i]) {
            fail(tr("The encoding profiles could not be made."));
            return false;
        }
        const QString path = profileFolder + files[i];
        if (!(*profiles[i])->LoadFromFile(path.toUtf8().constData())) {
            fail(tr("The encoding profile %1 is missing or damaged.").arg(QDir::toNativeSeparators(path)));
            return false;
        }
    }
    // The TiVo key from the settings reaches the media manager only once every engine object has
    // loaded.
    mediaManager_->SetParameter(kTivoKeyParameter, settings_->tivoMediaKey.toUtf8().constData());
    return true;
}

// Creates the project data and the four managers in dependency order. Each manager gets the media
// manager and the project, and later ones get earlier managers: the menu manager gets the style
// manager, and the output manager gets the menu manager. The title signals are wired so that the
// menus follow every change to the titles.
void KMMainWindow::createManagers()
{
    // The program starts with one empty title, chaptered as the user chose.
    project_ = new CKMProjectData();
    project_->SetAVManager(mediaManager_);
    project_->SetChapterMode(settings_->checkedChapterGeneratePolicy());
    project_->SetChapterCount(settings_->checkedChapterGenerateCount());
    project_->AddTitle(-1);

    mediaSrcMgr_ = new CKMMediaSrcMgr(this);
    mediaSrcMgr_->SetAVManager(mediaManager_);
    mediaSrcMgr_->SetProjectData(project_);
    const QString skin = settings_->getSkinDir(false);
    // Black background pictures from the skin folder, one for each aspect ratio (4:3 and 16:9).
    mediaSrcMgr_->SetBlackBG4x3Path(skin + "blackbg4x3.png");
    mediaSrcMgr_->SetBlackBG16x9Path(skin + "blackbg16x9.png");

    // Templates the user keeps in the data folder win over the shipped ones.
    menuStyleMgr_ = new CKMMenuStyleMgr(this);
    menuStyleMgr_->SetPatternInterface(patternReader_);
    menuStyleMgr_->SetSettings(settings_);
    // appHome is used as a prefix, so it is expected to end with a separator; if the folder is
    // absent, the shipped folder under the program directory is used.
    QString templates = settings_->appHome + "StandardTemplates";
    if (!QFileInfo(templates).isDir())
        templates = CAppSetting::getAppDir() + "StandardTemplates";
    menuStyleMgr_->LoadStyles(QDir::toNativeSeparators(templates));
    // SelectStyle receives a copy of the current style, not the pointer GetCurrentStyle returned;
    // when there is no current style, nothing is selected.
    if (SinglePatternID* current = menuStyleMgr_->GetCurrentStyle())
        menuStyleMgr_->SelectStyle(SinglePatternID(*current));

    menuMgr_ = new CKMMenuMgr(this);
    menuMgr_->SetMenuStyleMgr(menuStyleMgr_);
    menuMgr_->SetProjectData(project_);
    menuMgr_->SetAVManager(mediaManager_);
    menuMgr_->SetSettings(settings_);
    // Every title change in the media source manager is forwarded to the menu manager, so the
    // menus' title buttons match the titles.
    connect(mediaSrcMgr_, &CKMMediaSrcMgr::signal_TitleAdded, menuMgr_, &CKMMenuMgr::slot_TitleAdded);
    connect(mediaSrcMgr_, &CKMMediaSrcMgr::signal_TitleNameChanged, menuMgr_, &CKMMenuMgr::slot_TitleNameChanged);
    connect(mediaSrcMgr_, &CKMMediaSrcMgr::signal_TitleRemoved, menuMgr_, &CKMMenuMgr::slot_TitleRemoved);
    connect(mediaSrcMgr_, &CKMMediaSrcMgr::signal_TitlesRemoved, menuMgr_, &CKMMenuMgr::slot_TitlesRemoved);
    connect(mediaSrcMgr_, &CKMMediaSrcMgr::signal_AllTitleCleared, menuMgr_, &CKMMenuMgr::slot_AllTitleCleared);
    connect(mediaSrcMgr_, &CKMMediaSrcMgr::signal_TitleContentChanged, menuMgr_,
            &CKMMenuMgr::slot_TitleContentChanged);
    connect(mediaSrcMgr_, &CKMMediaSrcMgr::signal_TitleChapterChanged, menuMgr_,
            &CKMMenuMgr::slot_TitleChapterChanged);
    connect(mediaSrcMgr_, &CKMMediaSrcMgr::signal_TitlesOrderChanged, menuMgr_, &CKMMenuMgr::slot_TitlesOrderChanged);
    // A file read again that changed its length or picture: the user hears
    // what was fitted to it before the work that read it goes on.
    connect(mediaSrcMgr_, &CKMMediaSrcMgr::signal_SourcesChangedWhenReadAgain, this, [this](const QStringList& changes) {
        KMWarn(this, tr("These files of the project changed since they were read; they were read again:"),
               changes.join("\n"));
    });
    // Chapters the user placed that an edit left beyond their clips' ends.
    connect(
        mediaSrcMgr_, &CKMMediaSrcMgr::signal_TitleChaptersRemoved, this,
        [this](const QString& title, int count) {
            KMWarn(this, CKMTitleEdit::LostText(title, count));
        },
        Qt::QueuedConnection);
    // QOverload<> selects the parameterless signal_MenuStyleChanged. The overload carrying a
    // SinglePatternID* goes to the style gallery in createPages.
    connect(menuStyleMgr_, QOverload<>::of(&CKMMenuStyleMgr::signal_MenuStyleChanged), menuMgr_,
            &CKMMenuMgr::slot_MenuStyleChanged);
    menuMgr_->InitFromSettings();

    // The output manager receives the NTSC and PAL profiles; the default profile goes to the Burn
    // page instead.
    outputMgr_ = new CKMOutputMgr(settings_, this);
    outputMgr_->SetAVManager(mediaManager_);
    outputMgr_->SetProjectData(project_);
    outputMgr_->SetMenuMgr(menuMgr_);
    outputMgr_->SetDiscProject(engineProject_);
    outputMgr_->SetNTSCProfile(ntscProfile_);
    outputMgr_->SetPALProfile(palProfile_);
}

// Creates the four pages and the dialogs they open, gives each one the managers it works with, and
// wires pages and managers both ways. The pages go into the stacked widget at the end, in button
// order.
void KMMainWindow::createPages()
{
    // Frameless, window-modal and 80% opaque. With auto close and auto reset off, the dialog does
    // not hide or rewind by itself when the value reaches the maximum; the source page decides
    // when it goes.
    importProgress_ = new QProgressDialog(this, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowCloseButtonHint);
    importProgress_->setAutoClose(false);
    importProgress_->setAutoReset(false);
    importProgress_->setWindowModality(Qt::WindowModal);
    importProgress_->setWindowOpacity(0.8);
    // A word-wrapping label, so long file names break onto more lines instead of widening the
    // dialog.
    auto* importLabel = new QLabel(importProgress_);
    importLabel->setWordWrap(true);
    importProgress_->setLabel(importLabel);
    // Reset and hidden, so the dialog stays out of sight until the source page starts an import.
    importProgress_->reset();
    importProgress_->hide();
    videoEditorDlg_ = new VKMVideoEditorDlg(this, Qt::Dialog | Qt::FramelessWindowHint);
    videoEditorDlg_->setModalFollowParent(true);
    slideShowEditDlg_ = new VKMSlideShowEditDlg(mediaManager_, this);
    sourcePage_ = new VKMSourcePageWidget(this);
    sourcePage_->InitImportProgress(importProgress_);
    sourcePage_->SetVideoEditorDlg(videoEditorDlg_);
    sourcePage_->SetSlideShowEditDlg(slideShowEditDlg_);
    sourcePage_->SetMediaManager(mediaManager_);
    sourcePage_->SetProjectData(project_);
    sourcePage_->SetMediaSrcMgr(mediaSrcMgr_);
    VKMSourceDataWidget* sourceList = sourcePage_->GetSourceDataWidget();
    // The source list reads titles and items directly from the project data; the manager's signals
    // tell it when to refresh.
    sourceList->SetDataSource(project_);
    connect(mediaSrcMgr_, &CKMMediaSrcMgr::signal_InitFailed, sourcePage_, &VKMSourcePageWidget::slot_InitFailed);
    connect(mediaSrcMgr_, &CKMMediaSrcMgr::signal_BeforeImportSingleFile, sourcePage_,
            &VKMSourcePageWidget::slot_BeforeImportSingleFile);
    connect(mediaSrcMgr_, &CKMMediaSrcMgr::signal_OnSingleFileImportFinished, sourcePage_,
            &VKMSourcePageWidget::slot_OnSingleFileImportFinished);
    connect(mediaSrcMgr_, &CKMMediaSrcMgr::signal_OnSingleFileImportFailed, sourcePage_,
            &VKMSourcePageWidget::slot_OnSingleFileImportFailed);
    connect(mediaSrcMgr_, &CKMMediaSrcMgr::signal_OnAllFilesImportFinished, sourcePage_,
            &VKMSourcePageWidget::slot_OnAllFilesImportFinished);
    connect(mediaSrcMgr_, &CKMMediaSrcMgr::signal_OnImportCancelled, sourcePage_,
            &VKMSourcePageWidget::slot_OnImportCancelled);
    connect(mediaSrcMgr_, &CKMMediaSrcMgr::signal_importMediaQuery, sourcePage_,
            &VKMSourcePageWidget::slot_importMediaQuery);
    connect(mediaSrcMgr_, &CKMMediaSrcMgr::signal_picGroupItemMoveOutTitle, sourcePage_,
            &VKMSourcePageWidget::slot_BeforeFreePlayOrEditItem);
    connect(mediaSrcMgr_, &CKMMediaSrcMgr::signal_sourceDataChanged, sourceList,
            &VKMSourceDataWidget::slot_sourceDataChanged);
    // QOverload picks the (QStringList, int, int) overload of slot_ImportMediaFiles.
    connect(sourcePage_, &VKMSourcePageWidget::signal_ImportMediaFiles, mediaSrcMgr_,
            QOverload<QStringList, int, int>::of(&CKMMediaSrcMgr::slot_ImportMediaFiles));
    connect(sourcePage_, &VKMSourcePageWidget::signal_CancelImport, mediaSrcMgr_, &CKMMediaSrcMgr::slot_CancelImport);
    connect(sourcePage_, &VKMSourcePageWidget::signal_videoEditDlg_accepted, mediaSrcMgr_,
            &CKMMediaSrcMgr::slot_videoEditDlg_accepted);
    connect(sourcePage_, &VKMSourcePageWidget::signal_ApplyPicGroupEditResult, mediaSrcMgr_,
            &CKMMediaSrcMgr::slot_ApplyPicGroupEditResult);
    // The main window minimizes and restores along with the video editor.
    connect(sourcePage_, &VKMSourcePageWidget::signal_videoEditDlg_minimized, this, &QWidget::showMinimized);
    connect(sourcePage_, &VKMSourcePageWidget::signal_videoEditDlg_minimizeToNormal, this, &QWidget::showNormal);
    connect(sourcePage_, &VKMSourcePageWidget::signal_BeforeHideShowEvent, this,
            &KMMainWindow::slot_BeforeHideShowEvent);
    // The bool overload of slot_createTitle is the one that answers the list's Add Title request.
    connect(sourceList, &VKMSourceDataWidget::signal_AddTitle, mediaSrcMgr_,
            QOverload<bool>::of(&CKMMediaSrcMgr::slot_createTitle));
    connect(sourceList, &VKMSourceDataWidget::signal_move_titles, mediaSrcMgr_, &CKMMediaSrcMgr::slot_move_titles);
    connect(sourceList, &VKMSourceDataWidget::signal_move_sourceItems_to, mediaSrcMgr_,
            &CKMMediaSrcMgr::slot_move_sourceItems_to);
    connect(sourceList, &VKMSourceDataWidget::signal_move_sourceItems, mediaSrcMgr_,
            &CKMMediaSrcMgr::slot_move_sourceItems);
    connect(sourceList, &VKMSourceDataWidget::signal_RenameSourceItem, mediaSrcMgr_,
            &CKMMediaSrcMgr::slot_RenameSourceItem);
    connect(sourceList, &VKMSourceDataWidget::signal_changeVideoSourceStream, mediaSrcMgr_,
            &CKMMediaSrcMgr::slot_changeVideoSourceStream);
    connect(sourceList, &VKMSourceDataWidget::signal_cloneSourceItem, mediaSrcMgr_,
            &CKMMediaSrcMgr::slot_cloneSourceItem);
    connect(sourceList, &VKMSourceDataWidget::signal_checkSourceEmpty, this, &KMMainWindow::slot_checkSourceEmpty);
    // Files chosen from the File menu's Add Files reach the source list the same way as files
    // added on the page.
    connect(this, &KMMainWindow::signal_addFiles, sourceList, &VKMSourceDataWidget::slot_addFiles);

    menuEditPage_ = new VKMMenuEditPageWidget(this);
    playBackDlg_ = new VKMPlayBackSettingDlg(this);
    bgMusicDlg_ = new VKMBGMusicSettingDlg(this);
    bgMusicDlg_->SetAVManager(mediaManager_);
    bgFrameDlg_ = new VKMBGFrameSettingDlg(this);
    bgFrameDlg_->SetAVManager(mediaManager_);
    chapterDlg_ = new VKMChapterSettingDlg(mediaManager_, this);
    chapterDlg_->SetProjectData(project_);
    connect(chapterDlg_, &VKMChapterSettingDlg::signal_setTitleChapters, mediaSrcMgr_,
            &CKMMediaSrcMgr::slot_setTitleChapters);
    customThumbnailDlg_ = new VKMCustomThumbnailDlg(this);
    customThumbnailDlg_->SetAVManager(mediaManager_);
    playBackDlg_->SetOutputMgr(outputMgr_);
    // The tree knows the output manager before the menu manager: setting
    // the menu manager sets the output's menu mode through the tree.
    VKMMenuStructWidget* tree = menuEditPage_->GetMenuStructWidget();
    tree->SetOutputMgr(outputMgr_);
    tree->SetMenuMgr(menuMgr_);
    tree->SetPlayBackSettingDlg(playBackDlg_);
    tree->SetChapterSettingDlg(chapterDlg_);
    tree->SetSourceMgr(mediaSrcMgr_);
    VKMMenuEditWidget* canvas = menuEditPage_->GetMenuEditWidget();
    canvas->SetBGMusicSettingDlg(bgMusicDlg_);
    canvas->SetBGFrameSettingDlg(bgFrameDlg_);
    canvas->SetCustomThumbnailDlg(customThumbnailDlg_);
    // The canvas starts with the menu manager's aspect ratio; a ratio the user picks goes back
    // through signal_ChangeDVDRatio.
    canvas->SetDVDRatio(menuMgr_->GetDVDRatio());
    connect(canvas, &VKMMenuEditWidget::signal_ChangeDVDRatio, menuMgr_, &CKMMenuMgr::slot_ChangeDVDRatio);
    // Initial state only; later changes arrive through signal_EnalbeMenuStateChanged.
    canvas->SetMenusEnabled(!menuMgr_->IsMenuDisabled());
    const QString skin = settings_->getSkinDir(false);
    canvas->SetNoMenuImage4x3(skin + "nomenu4x3.png");
    canvas->SetNoMenuImage16x9(skin + "nomenu16x9.png");
    VKMMenuStyleWidget* gallery = menuEditPage_->GetMenuStyleWidget();
    gallery->SetNoMenuImage4x3(skin + "nomenu4x3.png");
    gallery->SetNoMenuImage16x9(skin + "nomenu16x9.png");
    // Menu items are declared by the menu model; the string form needs
    // only their names.
    connect(tree, SIGNAL(signal_MenuSelectionChanged(CKMMenuItem*)), canvas, SLOT(slot_SetMenuData(CKMMenuItem*)));
    connect(tree, SIGNAL(signal_ContentNodeSeletionChanged(CKMMenuContentNode*)), canvas,
            SLOT(slot_ContentNodeSeletionChanged(CKMMenuContentNode*)));
    connect(tree, &VKMMenuStructWidget::signal_UpdateMainMenuContent, canvas,
            &VKMMenuEditWidget::slot_UpdateMenuContent);
    connect(tree, &VKMMenuStructWidget::signal_QueryTitleItemByName, mediaSrcMgr_,
            &CKMMediaSrcMgr::slot_QueryTitleItemByName);
    connect(canvas, &VKMMenuEditWidget::signal_AddText, menuMgr_, &CKMMenuMgr::slot_AddText);
    connect(canvas, &VKMMenuEditWidget::signal_RemoveText, menuMgr_, &CKMMenuMgr::slot_RemoveText);
    connect(canvas, &VKMMenuEditWidget::signal_changeThumbnailButtonBG, menuMgr_,
            &CKMMenuMgr::slot_changeThumbnailButtonBG);
    connect(canvas, &VKMMenuEditWidget::signal_changeSwitchButtonBG, menuMgr_, &CKMMenuMgr::slot_changeSwitchButtonBG);
    connect(canvas, &VKMMenuEditWidget::signal_MenuMusicApplyToAll, menuMgr_, &CKMMenuMgr::slot_MenuMusicApplyToAll);
    connect(canvas, &VKMMenuEditWidget::signal_MenuBGFrameApplyToAll, menuMgr_,
            &CKMMenuMgr::slot_MenuBGFrameApplyToAll);
    connect(canvas, &VKMMenuEditWidget::signal_ThumbnailApplyToAll, menuMgr_, &CKMMenuMgr::slot_ThumbnailApplyToAll);
    connect(canvas, &VKMMenuEditWidget::signal_ComposeTitleOf, menuMgr_, &CKMMenuMgr::slot_ComposeTitleOf);
    connect(menuMgr_, &CKMMenuMgr::signal_MenuTextAdded, canvas, &VKMMenuEditWidget::slot_MenuTextAdded);
    connect(menuMgr_, &CKMMenuMgr::signal_EnalbeMenuStateChanged, canvas,
            &VKMMenuEditWidget::slot_EnalbeMenuStateChanged);
    connect(menuMgr_, &CKMMenuMgr::signal_EnalbeMenuStateChanged, gallery,
            &VKMMenuStyleWidget::slot_EnalbeMenuStateChanged);
    connect(gallery, &VKMMenuStyleWidget::signal_queryStyleList, menuStyleMgr_, &CKMMenuStyleMgr::slot_queryStyleList);
    connect(gallery, &VKMMenuStyleWidget::signal_queryCurStyle, menuStyleMgr_, &CKMMenuStyleMgr::slot_queryCurStyle);
    connect(gallery, &VKMMenuStyleWidget::signal_switchStyle, menuStyleMgr_, &CKMMenuStyleMgr::slot_switchStyle);
    connect(gallery, &VKMMenuStyleWidget::signal_setEnableMenus, menuMgr_, &CKMMenuMgr::slot_setEnableMenus);
    connect(gallery, &VKMMenuStyleWidget::signal_queryEnableMenuState, menuMgr_,
            &CKMMenuMgr::slot_queryEnableMenuState);
    connect(menuStyleMgr_, QOverload<SinglePatternID*>::of(&CKMMenuStyleMgr::signal_MenuStyleChanged), gallery,
            &VKMMenuStyleWidget::slot_MenuStyleChanged);
    connect(menuStyleMgr_, &CKMMenuStyleMgr::signal_refreshStyleList, gallery,
            &VKMMenuStyleWidget::slot_refreshStyleList);
    connect(menuMgr_, &CKMMenuMgr::signal_DVDRatioChanged, gallery, &VKMMenuStyleWidget::slot_DVDRatioChanged);
    // The gallery receives the current ratio directly, because signal_DVDRatioChanged reports only
    // later changes.
    gallery->slot_SetDVDRatio(menuMgr_->GetDVDRatio());
    // The style lists are filled during the emit (same thread, direct).
    connect(menuEditPage_, &VKMMenuEditPageWidget::signal_querySwitchBtnStyleList, menuStyleMgr_,
            [this](CKMSwithBtnStyleList_t& list, e_ButtonFunction function) {
                // The list reference is filled in place, so the caller can read it once the emit
                // returns.
                menuStyleMgr_->slot_querySwitchBtnStyleList(list, function);
            });
    connect(menuEditPage_, &VKMMenuEditPageWidget::signal_queryThumbnailBtnStyleList, menuStyleMgr_,
            &CKMMenuStyleMgr::slot_queryThumbnailBtnStyleList);

    previewPage_ = new VKMDVDPreviewPageWidget(this);
    previewPage_->SetAVManager(mediaManager_);
    previewPage_->SetProject(project_);
    previewPage_->SetMenuMgr(menuMgr_);
    previewPage_->SetOutputMgr(outputMgr_);
    connect(sourceList, &VKMSourceDataWidget::signal_clearAllTitles, previewPage_,
            &VKMDVDPreviewPageWidget::slot_clearAllTitles);
    // The string-form connect lets the no-argument slot_clearAllTitles take signal_removeSouItems,
    // dropping the removed items. The preview stops for any removal, not only for its own title.
    connect(sourceList, SIGNAL(signal_removeSouItems(std::vector<IKMSourceItem*>)), previewPage_,
            SLOT(slot_clearAllTitles()));
    // The titles are freed only after the Preview has let go of the one it
    // plays: slots run in the order they were connected.
    connect(sourceList, &VKMSourceDataWidget::signal_clearAllTitles, mediaSrcMgr_,
            &CKMMediaSrcMgr::slot_clearAllTitles);
    connect(sourceList, &VKMSourceDataWidget::signal_removeSouItems, mediaSrcMgr_,
            &CKMMediaSrcMgr::slot_removeSouItems);
    connect(previewPage_, &VKMDVDPreviewPageWidget::signal_BeforeHideShowEvent, this,
            &KMMainWindow::slot_BeforeHideShowEvent);

    outputPage_ = new VKMOutputSettingPageWidget(this);
    outputPage_->SetBurnnerMgr(burnnerMgr_);
    outputPage_->SetOutputMgr(outputMgr_);
    outputPage_->SetMediaSrcMgr(mediaSrcMgr_);
    outputPage_->SetProfile(defaultProfile_);
    connect(outputPage_, &VKMOutputSettingPageWidget::signal_QuerySourceDuration, mediaSrcMgr_,
            &CKMMediaSrcMgr::slot_QuerySourceDuration);
    connect(outputPage_, &VKMOutputSettingPageWidget::signal_QueryMenuDuration, menuMgr_,
            &CKMMenuMgr::slot_QueryMenuDuration);
    // DirectConnection: the page's slot runs at once in whichever thread the monitor emits from,
    // not queued to the GUI thread.
    connect(deviceMonitor_, &CBurnDeviceMonitor::signal_BurnDeviceChanged, outputPage_,
            &VKMOutputSettingPageWidget::slot_BurnDeviceChanged, Qt::DirectConnection);

    // The insertion order gives the page indices 0 to 3 that showPage and the page buttons rely
    // on.
    wMain_->addWidget(sourcePage_);
    wMain_->addWidget(menuEditPage_);
    wMain_->addWidget(previewPage_);
    wMain_->addWidget(outputPage_);
    const char* labels[] = {"Source", "Menu", "Preview", "Burn"};
    const char* labelNames[] = {"lblSourcePage", "lblMenuPage", "lblPreviewPage", "lblBurnPage"};
    for (int i = 0; i < 4; ++i) {
        // The label texts are set with fromLatin1 and are not passed through tr; the label object
        // names are set alongside them.
        pageButton(i)->setText(QString::fromLatin1(labels[i]));
        pageButton(i)->label()->setObjectName(QLatin1String(labelNames[i]));
    }
    // Menu, Preview and Burn stay unusable until the source list reports that it is no longer
    // empty.
    for (VKMLabelButton* b : {btnMenuPage_, btnPreviewPage_, btnBurnPage_})
        b->setEnabled(false);
    // The estimate strip sums the source and menu durations that the two managers report as they
    // change.
    frameSizeCalc_->SetOutputMgr(outputMgr_);
    connect(mediaSrcMgr_, &CKMMediaSrcMgr::signal_TitleTotalDurationChanged, frameSizeCalc_,
            &VKMCalcOutputWidget::slot_SourceDurationChanged);
    connect(menuMgr_, &CKMMenuMgr::signal_MenuDurationChanged, frameSizeCalc_,
            &VKMCalcOutputWidget::slot_MenuDurationChanged);
}

// Needs createPages to have run: outputPage_ must exist for its start signal to be connected here.
// Creates the burn, progress, finish and preference dialogs and wires burning and output from
// start to finish.
void KMMainWindow::createDialogs()
{
    burnSettingDlg_ = new VKMBurnSettingDlg(this);
    burnSettingDlg_->SetBurnnerMgr(burnnerMgr_);
    // Each burn dialog gets drive changes directly, as the Burn page does.
    connect(deviceMonitor_, &CBurnDeviceMonitor::signal_BurnDeviceChanged, burnSettingDlg_,
            &VKMBurnSettingDlg::slot_BurnDeviceChanged, Qt::DirectConnection);
    burnFinishDlg_ = new VKMBurnDiscFinishDlg(this);
    burnFinishDlg_->SetBurnnerMgr(burnnerMgr_);
    connect(deviceMonitor_, &CBurnDeviceMonitor::signal_BurnDeviceChanged, burnFinishDlg_,
            &VKMBurnDiscFinishDlg::slot_BurnDeviceChanged, Qt::DirectConnection);
    outputCompleteDlg_ = new VKMOutputCompleteDlg(this);

    outputProgressDlg_ = new VKMOutputProgressDlg(this);
    outputProgressDlg_->SetAVManager(mediaManager_);
    outputProgressDlg_->SetBurnnerMgr(burnnerMgr_);
    outputProgressDlg_->SetConverter(converter_);
    // The finish dialog and the progress dialog share the burn settings dialog's task description,
    // so a second burn reuses the choices made there.
    burnFinishDlg_->SetBurnTaskInfo(burnSettingDlg_->GetBurnTaskInfo());
    outputProgressDlg_->SetBurnTaskInfo(burnSettingDlg_->GetBurnTaskInfo());
    connect(outputPage_, &VKMOutputSettingPageWidget::signal_StartOutputProject, outputProgressDlg_,
            &VKMOutputProgressDlg::slot_StartOutputProject);
    connect(burnSettingDlg_, &VKMBurnSettingDlg::signal_StartBurnDisc, outputProgressDlg_,
            &VKMOutputProgressDlg::slot_StartBurnDisc);
    connect(burnFinishDlg_, &VKMBurnDiscFinishDlg::signal_StartBurnDisc, outputProgressDlg_,
            &VKMOutputProgressDlg::slot_StartBurnDisc);
    // Burn Another Project reopens the burn settings through the same path as Quick Burn.
    connect(burnFinishDlg_, &VKMBurnDiscFinishDlg::signal_BurnAnotherProject, this, &KMMainWindow::slot_ActBurnDisc);
    connect(burnFinishDlg_, &VKMBurnDiscFinishDlg::signal_Exit, this, &KMMainWindow::slot_ExitProgram);
    connect(outputProgressDlg_, &VKMOutputProgressDlg::signal_burnDiscTaskFinished, this,
            &KMMainWindow::slot_burnDiscTaskFinished);
    connect(outputProgressDlg_, &VKMOutputProgressDlg::signal_outputProjectFinished, this,
            &KMMainWindow::slot_outputProjectFinished);
    connect(outputProgressDlg_, &VKMOutputProgressDlg::signal_shutdownAfterComplete, this,
            &KMMainWindow::slot_shutdownAfterComplete);

    // Each preference page edits the engine object or the project data it receives here.
    preferenceDlg_ = new VKMPreferenceDlg(this);
    preferenceDlg_->addPage(new VKMPreferenceGeneral(project_, nullptr));
    preferenceDlg_->addPage(new VKMPreferenceConvert(converter_, nullptr));
    preferenceDlg_->addPage(new VKMPreferenceTivo(mediaManager_, nullptr));
}

// Tears down in an order that keeps every pointer valid while it is still used: drive work stops
// first, widgets go before the managers they use, managers before the project, and engine objects
// are released last. The explicit deletes matter because Qt would delete child widgets only after
// this body has run, after the engine is gone.
KMMainWindow::~KMMainWindow()
{
    // Nothing below waits for a drive still answering: its reads give up.
    if (burnnerMgr_)
        burnnerMgr_->StopDriveReads();
    // Joined only after StopDriveReads, so a GetDeviceCount still waiting on a drive gives up and
    // the join returns.
    if (refreshThread_.joinable())
        refreshThread_.join();
    // The monitor is unhooked before it is deleted further down.
    if (burnnerMgr_)
        burnnerMgr_->SetMonitor(nullptr);
    // Dialogs and pages first; each holds pointers to the managers deleted after them.
    delete outputProgressDlg_;
    delete outputCompleteDlg_;
    delete burnFinishDlg_;
    delete burnSettingDlg_;
    delete outputPage_;
    delete menuEditPage_;
    delete chapterDlg_;
    delete bgFrameDlg_;
    delete bgMusicDlg_;
    delete playBackDlg_;
    delete previewPage_;
    delete sourcePage_;
    delete slideShowEditDlg_;
    delete videoEditorDlg_;
    delete importProgress_;
    delete preferenceDlg_;
    // Managers after every widget that used them, and the project after the managers that held it.
    delete outputMgr_;
    delete menuMgr_;
    delete menuStyleMgr_;
    delete mediaSrcMgr_;
    delete project_;
    delete deviceMonitor_;
    // A tray still opening runs engine code.
    KMWaitForEjects();
    // The converter and the profiles go before the engine and the media manager they came from; a
    // null member left by a failed startup is skipped.
    if (converter_)
        converter_->Release();
    for (IProfile* p : {ntscProfile_, palProfile_, defaultProfile_})
        if (p)
            p->Release();
    if (engine_)
        engine_->Release();
    if (mediaManager_) {
        mediaManager_->Release();
        mediaManager_ = nullptr;
    }
    // Every item and engine object that named a temporary file is gone: a
    // quit leaves none behind (a crash's are removed by the next start).
    const std::string tempDir = GetAppTempDir();
    if (!tempDir.empty())
        KalvoBased::RemoveFolder(tempDir);
}

// Maps a page index to its button in stacked-widget order; any other index gives nullptr.
VKMLabelButton* KMMainWindow::pageButton(int index) const
{
    switch (index) {
    case 0:
        return btnSourcePage_;
    case 1:
        return btnMenuPage_;
    case 2:
        return btnPreviewPage_;
    case 3:
        return btnBurnPage_;
    default:
        return nullptr;
    }
}

// The estimate strip is shown only where the caller asks for it: Source and Menu show it, Preview
// and Burn do not.
void KMMainWindow::showPage(int index, bool showEstimate)
{
    wMain_->setCurrentIndex(index);
    frameSizeCalc_->setVisible(showEstimate);
}

void KMMainWindow::on_btnSourcePage_clicked() { showPage(0, true); }

void KMMainWindow::on_btnMenuPage_clicked()
{
    showPage(1, true);
    // The menu editor is refreshed after the switch, so it shows titles changed on the Source
    // page.
    menuEditPage_->RefreshMenuEdit();
}

// The page changes only when ReadChangedSources calls back. The list of changed files passed to
// the callback is not used here.
void KMMainWindow::on_btnPreviewPage_clicked()
{
    // The preview plays sources as they are now: one replaced since it was
    // read is read again first (at once when none was).
    mediaSrcMgr_->ReadChangedSources([this](const QStringList&) { showPage(2, false); });
}

void KMMainWindow::on_btnBurnPage_clicked() { showPage(3, false); }

// Connected to the source list's emptiness check; an empty list disables all three later pages
// together.
void KMMainWindow::slot_checkSourceEmpty(bool empty)
{
    for (VKMLabelButton* b : {btnMenuPage_, btnPreviewPage_, btnBurnPage_})
        b->setEnabled(!empty);
}

// The flag is written through the reference while the emitter waits, so the emitter learns at once
// that hiding or showing is refused while the window is minimized.
void KMMainWindow::slot_BeforeHideShowEvent(bool& allowed) { allowed = !(windowState() & Qt::WindowMinimized); }

// Starts at most one background drive count. refreshThread_ is joined only in the destructor, so
// once a thread has been started, later calls return here.
void KMMainWindow::slot_RefreshBurnDevice()
{
    // The count waits for a running drive enumeration; the GUI thread
    // never waits on a drive, so the wait happens on a thread of its own.
    if (!burnnerMgr_ || refreshThread_.joinable())
        return;
    // The thread captures a copy of the manager pointer, not this window.
    AVBased::IBurnnerMgr* manager = burnnerMgr_;
    refreshThread_ = std::thread([manager] { manager->GetDeviceCount(); });
}

// Builds the File menu and shows the settings button, which opens the preferences. The QMenu
// argument is not used. Until this has run, mainMenu_ is null and the menu button does nothing.
void KMMainWindow::createFileMenu(QPushButton* settingButton, QMenu*)
{
    actAddFiles_ = new QAction(tr("Add Files"), this);
    connect(actAddFiles_, &QAction::triggered, this, &KMMainWindow::slot_ActImportFiles);
    auto* actQuickBurn = new QAction(tr("Quick Burn"), this);
    connect(actQuickBurn, &QAction::triggered, this, &KMMainWindow::slot_ActBurnDisc);
    mainMenu_ = new QMenu(tr("File"), this);
    mainMenu_->addAction(actAddFiles_);
    mainMenu_->addSeparator();
    mainMenu_->addAction(actQuickBurn);
    mainMenu_->addSeparator();
    settingButton->show();
    connect(settingButton, &QPushButton::clicked, this, &KMMainWindow::slot_ShowPreferenceDlg);
}

void KMMainWindow::createHelpMenu(QMenu* helpMenu)
{
    helpMenu->addSeparator();
    QAction* guide = helpMenu->addAction(tr("Quick Start &Guide"));
    guide->setObjectName("actQuickStart");
    connect(guide, &QAction::triggered, this, &KMMainWindow::slot_OpenQuickStartPage);
    // Entries without an address are not offered.
    guide->setVisible(!settings_->helpURL.trimmed().isEmpty());
    QAction* knowledge = helpMenu->addAction(tr("DVD &Knowledge"));
    knowledge->setObjectName("actDVDKnowledge");
    connect(knowledge, &QAction::triggered, this, &KMMainWindow::slot_OpenDVDKnowledgePage);
    knowledge->setVisible(false);
}

void KMMainWindow::on_btnMainMenu_clicked()
{
    if (!mainMenu_)
        return;
    // Add Files works only while the Source page is both the checked page and visible.
    actAddFiles_->setEnabled(btnSourcePage_->isChecked() && sourcePage_ && sourcePage_->isVisible());
    const QRect r = btnMainMenu_->rect();
    // Pops up under the button, with the menu's left edge at the button's bottom-left corner.
    mainMenu_->popup(btnMainMenu_->mapToGlobal(QPoint(r.left(), r.bottom())));
}

// Cancelling the file dialog returns an empty list and changes nothing. Otherwise the files go to
// the source list, and the folder of the first file becomes the dialog's starting folder next
// time.
void KMMainWindow::slot_ActImportFiles()
{
    const QStringList files = CUiSeam::getOpenFileNames(this, tr("Open"), settings_->importFilePath,
                                                        CAppSetting::getVideoFileFilter());
    if (files.isEmpty())
        return;
    emit signal_addFiles(files);
    settings_->importFilePath = QDir::toNativeSeparators(QFileInfo(files.first()).absolutePath());
}

// exec runs from the event loop 100 ms later instead of inside the caller. The timer is bound to
// burnSettingDlg_, so it does not fire once that dialog is destroyed.
void KMMainWindow::slot_ActBurnDisc()
{
    if (burnSettingDlg_)
        QTimer::singleShot(100, burnSettingDlg_, [this] { burnSettingDlg_->exec(); });
}

void KMMainWindow::slot_burnDiscTaskFinished(bool burnt)
{
    if (burnFinishDlg_) {
        // The finish dialog is told whether the disc was actually burnt before it opens modally.
        burnFinishDlg_->SetBurnt(burnt);
        burnFinishDlg_->exec();
    }
}

void KMMainWindow::slot_outputProjectFinished() {}

void KMMainWindow::slot_ExitProgram()
{
    // Closing only this inner widget left an empty frame running: the
    // program ends, as the title bar's close button ends it.
    window()->close();
    // quit waits 10 ms, so the close above is handled first.
    QTimer::singleShot(10, qApp, &QCoreApplication::quit);
}

// A command in DVDSTUDIO_SHUTDOWN_COMMAND replaces the built-in power-off; a blank or
// whitespace-only value counts as unset.
QString KMMainWindow::shutdownCommand()
{
    return qEnvironmentVariable("DVDSTUDIO_SHUTDOWN_COMMAND").trimmed();
}

void KMMainWindow::slot_shutdownAfterComplete()
{
    const QString command = shutdownCommand();
    if (command.isEmpty()) {
        // The built-in power-off reports back through the callback: an empty error quits the
        // program, and any other error is shown while the program keeps running.
        KMSchedulePowerOff(this, 120, [this](const QString& error) {
            if (error.isEmpty())
                QCoreApplication::quit();
            else
                ShutdownFailed(error);
        });
        return;
    }
    // splitCommand honours quoting; the first word is the program and the rest are its arguments.
    QStringList arguments = QProcess::splitCommand(command);
    const QString program = arguments.isEmpty() ? QString() : arguments.takeFirst();
    auto* process = new QProcess(this);
    process->setProgram(program);
    process->setArguments(arguments);
    qint64 pid = 0;
    // The shut-down is scheduled by the system and outlives the program.
    if (!program.isEmpty() && process->startDetached(&pid)) {
        QCoreApplication::quit();
        return;
    }
    ShutdownFailed(tr("\"%1\" did not start").arg(command));
}

// Logs the reason as an error and shows it in a critical message box; the program keeps running.
void KMMainWindow::ShutdownFailed(const QString& reason)
{
    KMLog(KALVO_LOG_ERROR, kSource, __LINE__, "Err: the computer could not be shut down: %s",
          reason.toUtf8().constData());
    VRichMessageBox box(this, QDialogButtonBox::Ok, VRichMessageBox::Critical, VRichMessageBox::Caption);
    box.setText(tr("The computer could not be shut down: %1.").arg(reason));
    box.exec();
}

void KMMainWindow::slot_ShowPreferenceDlg()
{
    if (preferenceDlg_)
        preferenceDlg_->exec();
}

void KMMainWindow::slot_ShowHelpMenu() {}

void KMMainWindow::slot_OpenHelpPage() { KMOpenAddress(settings_->helpURL); }

void KMMainWindow::slot_OpenQuickStartPage()
{
    // The quick-start section is reached by an anchor appended to the help address; a blank
    // address opens nothing.
    if (!settings_->helpURL.trimmed().isEmpty())
        KMOpenAddress(settings_->helpURL + "#quick-start");
}

void KMMainWindow::slot_OpenProductPage() { KMOpenAddress(settings_->getProductURL()); }

void KMMainWindow::slot_OpenDVDKnowledgePage() {}

void KMMainWindow::slot_OpenMoreTemplatePage() {}

void KMMainWindow::slot_execUpdate() { KMOpenAddress(settings_->getProductURL()); }

void KMMainWindow::slot_ReportBug()
{
    // Opens the mail program addressed to the support address, only when one is configured.
    if (!settings_->supportEmail.trimmed().isEmpty())
        KMOpenAddress("mailto:" + settings_->supportEmail);
}
