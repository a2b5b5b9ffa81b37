// The "Title Thumbnail" dialog: what a title's thumbnail button shows (the
// default, a clip or one frame of another video, or a picture), for this
// title or all. It uses the background dialog's form, edits a working copy
// of the button's thumbnail, and the canvas takes the copy after OK.
#pragma once

#include "Ui_VKMBGFrameSettingDlg.h"
#include "VBaseDialog.h"

#include <QSize>

class CAppSetting;
class CKMMenuThumbnail;
class CKMMenuThumbnailPlayItem;
class IAVManager;
class QTimer;
class VKMFramePlayer;

class VKMCustomThumbnailDlg : public VBaseDialog {
    Q_OBJECT
public:
    explicit VKMCustomThumbnailDlg(QWidget* parent = nullptr);
    ~VKMCustomThumbnailDlg() override;

    void SetAVManager(IAVManager* manager) { manager_ = manager; }
    // The disc's shape, which a title's own pictures are shown at; before
    // SetThumbnail.
    void SetWideDisc(bool wide) { wideDisc_ = wide; }
    void SetThumbnail(CKMMenuThumbnail* thumbnail);
    CKMMenuThumbnail* GetThumbnail() const { return thumbnail_; }
    bool IsApplyToAll() const;

    CKMMenuThumbnailPlayItem* GetPreviewItem() const { return item_; }
    VKMFramePlayer* GetFramePlayer() const { return player_; }

public slots:
    void accept() override;
    void done(int result) override;

private slots:
    void on_rbtnDefault_toggled(bool checked);
    void on_rbtnVideo_toggled(bool checked);
    void on_rbtnPicture_toggled(bool checked);
    void on_cbxUseVideoFrame_stateChanged(int state);
    void on_btnBrowseVideo_clicked();
    void on_btnBrowsePicture_clicked();
    void on_edtStartTime_timeChanged(const QTime& time);
    void on_edtEndTime_timeChanged(const QTime& time);
    void on_btnPlay_clicked(bool checked);
    void on_btnPlay_toggled(bool checked);
    void on_btnStop_clicked();
    void on_btnNextFrame_clicked();
    void on_trimBar_valueChanged(int value);
    void on_trimBar_sliderMoved(int value);
    void slot_timer_trigger();
    void slot_CheckEditTimer_trigger();

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    bool CreatePreviewItem();
    void ApplyVideoChoice();
    void ApplyPictureChoice();
    void GrabStill();
    QSize GetSnapshotSize() const;
    void AfterChoice();
    void UpdateTrimState();
    void UpdateTimeEdits();
    void SyncChoiceButtons(int kind);
    void Retranslate();

    Ui_VKMBGFrameSettingDlg ui_;
    CKMMenuThumbnail* thumbnail_ = nullptr;
    CKMMenuThumbnailPlayItem* item_ = nullptr;
    IAVManager* manager_ = nullptr;
    QTimer* timer_ = nullptr;
    VKMFramePlayer* player_ = nullptr;
    CAppSetting* settings_ = nullptr;
    bool wideDisc_ = false;
};
