// The main widget: owns the outside and engine objects, the project, the
// pages and the dialogs, switches the pages and runs the main commands.
#pragma once

#include "burn.h"

#include <QStringList>
#include <QWidget>

#include <thread>

class CAppSetting;
class CBurnDeviceMonitor;
class CKMMediaSrcMgr;
class CKMMenuMgr;
class CKMMenuStyleMgr;
class CKMOutputMgr;
class CKMProjectData;
class IAVConverter;
class IAVManager;
class IProfile;
class QButtonGroup;
class QFrame;
class QMenu;
class QProgressDialog;
class QPushButton;
class QStackedWidget;
class QToolButton;
class VKMBGFrameSettingDlg;
class VKMBGMusicSettingDlg;
class VKMBurnDiscFinishDlg;
class VKMBurnSettingDlg;
class VKMCalcOutputWidget;
class VKMChapterSettingDlg;
class VKMCustomThumbnailDlg;
class VKMDVDPreviewPageWidget;
class VKMLabelButton;
class VKMMenuEditPageWidget;
class VKMOutputCompleteDlg;
class VKMOutputProgressDlg;
class VKMOutputSettingPageWidget;
class VKMPlayBackSettingDlg;
class VKMPreferenceDlg;
class VKMSlideShowEditDlg;
class VKMSourcePageWidget;
class VKMVideoEditorDlg;
namespace AVBased {
class IMastrel;
class IDVDPattern;
class IDiscProject;
} // namespace AVBased

// A QWidget whose members are all raw pointers to the form's widgets, the outside and engine
// objects, the project with its managers, the pages and the dialogs; the getters below hand these
// out to other code as they stand.
class KMMainWindow : public QWidget {
    Q_OBJECT
public:
    explicit KMMainWindow(QWidget* parent = nullptr);
    ~KMMainWindow() override;

    // False when an outside or engine object could not be made; the
    // program then stops with startupError() as its message.
    bool isReady() const { return startupError_.isEmpty(); }
    QString startupError() const { return startupError_; }

    void createFileMenu(QPushButton* settingButton, QMenu* unused);
    void createHelpMenu(QMenu* helpMenu);
    // The command that powers the machine off after an output, from the
    // environment variable DVDSTUDIO_SHUTDOWN_COMMAND; empty: systemd-logind
    // powers it off (KMSchedulePowerOff).
    static QString shutdownCommand();

    // Every pointer member starts as nullptr, so each of these getters returns nullptr until its
    // object has been made.
    QStackedWidget* pages() const { return wMain_; }
    VKMCalcOutputWidget* estimateDisplay() const { return frameSizeCalc_; }
    VKMLabelButton* pageButton(int index) const;
    QMenu* mainMenu() const { return mainMenu_; }
    QAction* addFilesAction() const { return actAddFiles_; }
    VKMPreferenceDlg* preferenceDialog() const { return preferenceDlg_; }
    VKMSourcePageWidget* sourcePage() const { return sourcePage_; }
    VKMMenuEditPageWidget* menuEditPage() const { return menuEditPage_; }
    VKMPlayBackSettingDlg* playBackSettingDialog() const { return playBackDlg_; }
    VKMBurnSettingDlg* burnSettingDialog() const { return burnSettingDlg_; }
    CBurnDeviceMonitor* deviceMonitor() const { return deviceMonitor_; }
    IAVConverter* converter() const { return converter_; }
    IAVManager* mediaManager() const { return mediaManager_; }
    CKMProjectData* projectData() const { return project_; }
    CKMMediaSrcMgr* mediaSrcMgr() const { return mediaSrcMgr_; }
    CKMMenuStyleMgr* menuStyleMgr() const { return menuStyleMgr_; }
    CKMMenuMgr* menuMgr() const { return menuMgr_; }
    CKMOutputMgr* outputMgr() const { return outputMgr_; }
    VKMOutputSettingPageWidget* outputPage() const { return outputPage_; }

signals:
    // The list is passed by value, so a receiver never sees later changes the sender makes to its
    // own list.
    void signal_addFiles(QStringList files);

public slots:
    // The on_<object>_<signal> names follow the pattern QMetaObject::connectSlotsByName matches;
    // when they are wired that way, renaming a slot or a button's object name silently drops the
    // connection.
    void on_btnSourcePage_clicked();
    void on_btnMenuPage_clicked();
    void on_btnPreviewPage_clicked();
    void on_btnBurnPage_clicked();
    void slot_checkSourceEmpty(bool empty);
    // allowed is an out parameter: a receiver's write reaches the sender only over a direct
    // connection, because a queued connection copies the argument.
    void slot_BeforeHideShowEvent(bool& allowed);
    void slot_RefreshBurnDevice();
    void on_btnMainMenu_clicked();
    void slot_ActImportFiles();
    void slot_ActBurnDisc();
    void slot_burnDiscTaskFinished(bool burnt);
    void slot_outputProjectFinished();
    // "Exit" in the burn-finished dialog: the whole program quits.
    void slot_ExitProgram();
    void slot_shutdownAfterComplete();
    void slot_ShowPreferenceDlg();
    void slot_ShowHelpMenu();
    void slot_OpenHelpPage();
    void slot_OpenQuickStartPage();
    void slot_OpenProductPage();
    void slot_OpenDVDKnowledgePage();
    void slot_OpenMoreTemplatePage();
    void slot_execUpdate();
    void slot_ReportBug();

private:
    void setupUi();
    void init();
    bool createEngineObjects();
    void createManagers();
    void createPages();
    void createDialogs();
    void fail(const QString& message);
    // Logs the reason and says it in a box; the program goes on.
    void ShutdownFailed(const QString& reason);
    void showPage(int index, bool showEstimate);

    // Unlike the other pointers it has no nullptr default, so the constructor must set it before
    // anything reads it.
    CAppSetting* settings_;
    // Empty means a good start: isReady() tests nothing else, so a failure recorded here with an
    // empty text would pass as success.
    QString startupError_;

    // Form.
    QFrame* frameToolBg_ = nullptr;
    QToolButton* btnMainMenu_ = nullptr;
    QFrame* framePageBtnBG_ = nullptr;
    VKMLabelButton* btnSourcePage_ = nullptr;
    VKMLabelButton* btnMenuPage_ = nullptr;
    VKMLabelButton* btnPreviewPage_ = nullptr;
    VKMLabelButton* btnBurnPage_ = nullptr;
    QButtonGroup* btngPageSwith_ = nullptr;
    QToolButton* btnBrandLogo_ = nullptr;
    QStackedWidget* wMain_ = nullptr;
    VKMCalcOutputWidget* frameSizeCalc_ = nullptr;

    // Outside and engine objects.
    IAVManager* mediaManager_ = nullptr;
    AVBased::IMastrel* engine_ = nullptr;
    AVBased::IDVDPattern* patternReader_ = nullptr;
    AVBased::IDiscProject* engineProject_ = nullptr;
    // AVBased::IBurnnerMgr is not among the forward declarations above, so its declaration has to
    // come from burn.h, which is why that header is included.
    AVBased::IBurnnerMgr* burnnerMgr_ = nullptr;
    CBurnDeviceMonitor* deviceMonitor_ = nullptr;
    IAVConverter* converter_ = nullptr;
    IProfile* defaultProfile_ = nullptr;
    IProfile* ntscProfile_ = nullptr;
    IProfile* palProfile_ = nullptr;
    // A std::thread that is still joinable when it is destroyed calls std::terminate, so this one
    // must be joined or detached before the window's members go.
    std::thread refreshThread_;

    // The project and the managers that change it.
    CKMProjectData* project_ = nullptr;
    CKMMediaSrcMgr* mediaSrcMgr_ = nullptr;
    CKMMenuStyleMgr* menuStyleMgr_ = nullptr;
    CKMMenuMgr* menuMgr_ = nullptr;
    CKMOutputMgr* outputMgr_ = nullptr;

    // Pages and dialogs.
    QProgressDialog* importProgress_ = nullptr;
    VKMVideoEditorDlg* videoEditorDlg_ = nullptr;
    VKMSlideShowEditDlg* slideShowEditDlg_ = nullptr;
    VKMSourcePageWidget* sourcePage_ = nullptr;
    VKMMenuEditPageWidget* menuEditPage_ = nullptr;
    VKMPlayBackSettingDlg* playBackDlg_ = nullptr;
    VKMBGMusicSettingDlg* bgMusicDlg_ = nullptr;
    VKMBGFrameSettingDlg* bgFrameDlg_ = nullptr;
    VKMChapterSettingDlg* chapterDlg_ = nullptr;
    VKMCustomThumbnailDlg* customThumbnailDlg_ = nullptr;
    VKMDVDPreviewPageWidget* previewPage_ = nullptr;
    VKMOutputSettingPageWidget* outputPage_ = nullptr;
    VKMBurnSettingDlg* burnSettingDlg_ = nullptr;
    VKMBurnDiscFinishDlg* burnFinishDlg_ = nullptr;
    VKMOutputCompleteDlg* outputCompleteDlg_ = nullptr;
    VKMOutputProgressDlg* outputProgressDlg_ = nullptr;
    VKMPreferenceDlg* preferenceDlg_ = nullptr;

    // Commands.
    QMenu* mainMenu_ = nullptr;
    QAction* actAddFiles_ = nullptr;
};
