// The preview page: the finished disc with working menus. It holds one
// disc preview player, starts it when the page is shown and stops it when the
// page is hidden, and owns the four edit processors the player's frame
// player runs live.
#pragma once

#include <QWidget>

#include <memory>

class CKMEditProcessors;
class CKMMenuMgr;
class CKMOutputMgr;
class CKMProjectData;
class IAVManager;
class VKMDVDPreviewPlayer;

class VKMDVDPreviewPageWidget : public QWidget {
    Q_OBJECT
public:
    explicit VKMDVDPreviewPageWidget(QWidget* parent = nullptr);
    ~VKMDVDPreviewPageWidget() override;
    // Also makes the four edit processors on the manager for the frame player.
    void SetAVManager(IAVManager* manager);
    void SetProject(CKMProjectData* project);
    void SetMenuMgr(CKMMenuMgr* manager);
    void SetOutputMgr(CKMOutputMgr* manager);
    VKMDVDPreviewPlayer* Player() const { return player_; }

signals:
    // Asked before the page starts or stops its player; the receiver sets
    // the flag to allow it.
    void signal_BeforeHideShowEvent(bool&);

public slots:
    void slot_clearAllTitles();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void DeleteProcessors();
    // The menu is about to free or make again its pages: a playing preview
    // stops at once, and one on screen starts again after the edit.
    void LetGoOfPages();
    // The menu's pages were made again: a preview on screen starts anew
    // from them.
    void TakePagesAnew();
    void RestartSoon();

    VKMDVDPreviewPlayer* player_ = nullptr;
    bool actOnShowHide_ = false;
    CKMMenuMgr* menuMgr_ = nullptr;
    bool restartPending_ = false;
    std::unique_ptr<CKMEditProcessors> processors_;
};
