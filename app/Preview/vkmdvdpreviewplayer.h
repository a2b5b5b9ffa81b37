// VKMDVDPreviewPlayer: previews the disc the way a DVD player shows it. It
// plays the project's menu pages with their backgrounds, highlights the
// button under the mouse or the remote-control cursor, carries out a pressed
// button, and plays the titles in the playback mode chosen for the disc. It
// also holds the transport controls: position slider, time, volume, play,
// stop and chapter steps. Nothing is authored: pages and titles play from
// their own timelines.
#pragma once

#include "cbasetime.h"
#include "ckmmenuitem.h"
#include "kmdvdpreviewnavigation.h"

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QStringList>
#include <QWidget>

#include <vector>

class CKMMenuButton;
class CKMMenuItem;
class CKMMenuMgr;
class CKMOutputMgr;
class CKMProjectData;
class CKMTitleItem;
class IAVManager;
class IKMPlaySourceItem;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class VKMFramePlayer;
class VPlayerSlider;

class VKMDVDPreviewPlayer : public QWidget {
    Q_OBJECT
public:
    explicit VKMDVDPreviewPlayer(QWidget* parent = nullptr);
    ~VKMDVDPreviewPlayer() override;

    void SetAVManager(IAVManager* manager) { manager_ = manager; }
    void SetProject(CKMProjectData* project) { project_ = project; }
    void SetMenuMgr(CKMMenuMgr* menus) { menuMgr_ = menus; }
    void SetOutputMgr(CKMOutputMgr* output) { outputMgr_ = output; }
    VKMFramePlayer* FramePlayer() const { return frmPlayer_; }
    // Enables or disables the transport controls; false also detaches the media.
    void EnableControls(bool on);

    // What the preview shows (KMPreviewMode) and where; for the page and tests.
    int GetMode() const { return mode_; }
    bool IsInMenu() const { return inMenu_; }
    bool IsStopped() const { return stopped_; }
    int GetTitleIndex() const { return titleIndex_; }
    CKMTitleItem* GetCurrentTitle() const { return title_; }
    CKMMenuItem* GetCurrentPage() const;
    const KMPageButtons& GetButtons() const { return buttons_; }
    CKMMenuButton* GetHighlighted() const { return highlighted_; }
    int GetChapterIndex() const { return chapterIndex_; }

signals:
    void signal_mouseEvtMoveIn(QImage*, QRect);
    void signal_mouseEvtPressed(QImage*, QRect);

public slots:
    void slot_StartPreview();
    void slot_StopPlay();
    void slot_mouseMovePos(QPoint pos);
    void slot_mousePressPos(QPoint pos);

    void on_btnMenu_clicked();
    void on_btnEnter_clicked();
    void on_btnMoveLeft_clicked();
    void on_btnMoveUp_clicked();
    void on_btnMoveRight_clicked();
    void on_btnMoveDown_clicked();
    void on_btnPlay_clicked(bool checked);
    void on_btnStop_clicked();
    void on_btnPreNext_clicked();
    void on_btnNext_clicked();
    void on_sldPlayer_sliderMoved(int value);
    void on_sldPlayer_valueChanged(int value);
    void on_btnVolume_toggled(bool checked);
    void slot_AudioValueChanged();
    void slot_OnCheckPlaySliderTimerTrigger();
    void slot_OnUpdatePlayerTime();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildForm();
    void Retranslate();
    // Start step 3: the main menu or, without one, every title.
    void StartPlayback();
    // The page's buttons; `arrival` is the one it lights when it starts, as
    // the disc does (null: the disc's first).
    void RebuildButtonList(CKMMenuItem* page, CKMMenuButton* arrival = nullptr);
    void ShowMainMenu();
    void ShowTitleMenu(int pageIndex = 0, CKMMenuButton* arrival = nullptr);
    void BackToTitlePage();
    void ShowChapterMenu(CKMMenuButton* button);
    void ShowRemarkMenu();
    void TurnPage(int step);
    void ShowPageStart(CKMMenuItem* page);
    void OpenAndPlay(IKMPlaySourceItem* source, bool highlight);
    void HitTest(const QPoint& point, int action);
    // Lights button `index` of the list and, for a press, carries it out.
    void Light(int index, int action);
    bool Lightable() const;
    void CarryOut(CKMMenuButton* button);
    void MoveHighlight(int direction);
    // Presses the lit button, as the remote's Enter.
    void PressLit();
    void ClearOverlay();
    void ClearInteractive();
    void RefreshRemotePad();
    void SetPlayButtonForMenu();
    void PlayAll();
    void PlayTitleOfButton(CKMMenuButton* button);
    void PlayFromChapter(CKMMenuButton* button);
    void PlayCurrentTitle(int seekMs);
    void EndOfMedia();
    void SayUnreadableFiles(CKMTitleItem* title);
    void LoadChapterStarts();
    bool SelectTitleByName(const QString& name);
    static bool HasFirstPlay(CKMMenuItem* page);

    // Transport.
    bool SeekNeeded(int value) const;
    int TargetMs(int value) const;
    void SeekTo(int value);
    void RefreshControlEnables();
    void ChapterStep(const CBaseTime& position);
    void JumpToChapter(int index);
    void ResetTimeLabel();
    void ShowVolume();
    QString TimeText(double seconds) const;

    // Links.
    IAVManager* manager_ = nullptr;
    CKMProjectData* project_ = nullptr;
    CKMMenuMgr* menuMgr_ = nullptr;
    CKMOutputMgr* outputMgr_ = nullptr;

    // Playback settings.
    int menuDepth_ = 0;
    int playbackMode_ = 2;
    int startPosition_ = 1;
    bool chapterMenuFlag_ = false;

    int mode_ = KM_PREVIEW_NONE;
    bool inMenu_ = false;
    bool stopped_ = false;
    // Menu interactive, then Enter, Left, Up, Right, Down.
    bool interactive_ = false;
    bool enterOn_ = false;
    KMRemoteEnables remote_;

    CKMMenuItem* mainPage_ = nullptr;
    IKMPlaySourceItem* mainIntro_ = nullptr;
    IKMPlaySourceItem* mainLoop_ = nullptr;
    CKMMenuItem* remarkPage_ = nullptr;
    IKMPlaySourceItem* remarkIntro_ = nullptr;
    IKMPlaySourceItem* remarkLoop_ = nullptr;
    std::vector<CKMMenuItem*> titlePages_;
    int titlePageIndex_ = 0;
    CKMMenuItem* titlePage_ = nullptr;
    std::vector<CKMMenuItem*> chapterPages_;
    int chapterPageIndex_ = 0;
    CKMMenuItem* chapterPage_ = nullptr;

    std::vector<CKMTitleItem*> titles_;
    int titleIndex_ = 0;
    CKMTitleItem* title_ = nullptr;

    KMPageButtons buttons_;
    CKMMenuButton* highlighted_ = nullptr;
    // The button the page on screen lights when its loop starts: on arrival
    // the one the disc lights, then the one the viewer moved to.
    CKMMenuButton* arrival_ = nullptr;
    // The main menu's button that led away from it: every return lights it.
    CKMMenuButton* mainReturn_ = nullptr;
    QSize menuSize_{320, 240};
    QImage highlightImage_;

    std::vector<CBaseTime> chapterStarts_;
    bool jumped_ = false;
    int chapterIndex_ = 0;

    // Transport state.
    QTimer* seekTimer_ = nullptr;
    QTimer* updateTimer_ = nullptr;
    CBaseTime seekTime_;
    bool seekPending_ = false;
    int dragValue_ = 0;
    uint32_t positionMs_ = 0;
    bool muted_ = false;
    int volumeBeforeMute_ = 100;
    bool controlsEnabled_ = false;
    // A title could not be opened: the step after it runs on the next tick.
    bool openFailed_ = false;
    QStringList missingTold_; // titles whose unreadable files were named
    CKMUnreadableSpans unplayable_;  // where titles' files cannot be read, as of the start
    bool nextEnabled_ = false;
    bool previousEnabled_ = false;

    // Form.
    VKMFramePlayer* frmPlayer_ = nullptr;
    VPlayerSlider* sldPlayer_ = nullptr;
    QFrame* frmControlBar_ = nullptr;
    QPushButton* btnMoveUp_ = nullptr;
    QPushButton* btnMoveLeft_ = nullptr;
    QPushButton* btnMoveRight_ = nullptr;
    QPushButton* btnMoveDown_ = nullptr;
    QPushButton* btnEnter_ = nullptr;
    QPushButton* btnMenu_ = nullptr;
    QPushButton* btnPlay_ = nullptr;
    QPushButton* btnStop_ = nullptr;
    QPushButton* btnPreNext_ = nullptr;
    QPushButton* btnNext_ = nullptr;
    QLabel* lblPlayTime_ = nullptr;
    QPushButton* btnVolume_ = nullptr;
    VPlayerSlider* sldVolume_ = nullptr;
};
