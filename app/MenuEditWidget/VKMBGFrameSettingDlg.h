// The "Background Video/Image" dialog: a menu page keeps the template's
// background, plays a 1 to 30 s clip of a video, shows one frame of a video,
// or shows a picture. It edits its own copy of the page's background and
// writes the copy's picture (and clip timeline) on OK; the canvas reads it.
#pragma once

#include "Ui_VKMBGFrameSettingDlg.h"
#include "VBaseDialog.h"

#include <QSize>

#include <memory>

class CAppSetting;
class CKMMenuBGFrame;
class CKMMenuBGPlayItem;
class IAVManager;
class QTimer;
class VKMFramePlayer;

class VKMBGFrameSettingDlg : public VBaseDialog {
    Q_OBJECT
public:
    explicit VKMBGFrameSettingDlg(QWidget* parent = nullptr);
    ~VKMBGFrameSettingDlg() override;

    void SetAVManager(IAVManager* manager) { manager_ = manager; }
    // Takes a copy of the page's background; the page is never changed here.
    void SetBGFrame(CKMMenuBGFrame* frame);
    // The edited copy, owned by the dialog until the next SetBGFrame.
    CKMMenuBGFrame* GetBGFrame() const { return frame_.get(); }
    bool IsApplyToAll() const;

    CKMMenuBGPlayItem* GetPreviewItem() const { return item_; }
    VKMFramePlayer* GetFramePlayer() const { return player_; }
    QSize GetSnapshotSize() const;

signals:
    void signal_queryDVDFrameRatio(bool& wide);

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
    void TakePreviewSnapshot();
    void AfterChoice();
    void UpdateChoiceControls();
    void UpdateTrimState();
    void UpdateTimeEdits();
    void SyncChoiceButtons(int kind);
    void BindPreview();
    bool WriteBackgroundFiles();
    void WriteTimeline(bool wide, const QString& target);
    void Retranslate();

    Ui_VKMBGFrameSettingDlg ui_;
    std::unique_ptr<CKMMenuBGFrame> frame_;
    CKMMenuBGPlayItem* item_ = nullptr;
    IAVManager* manager_ = nullptr;
    QTimer* playTimer_ = nullptr;
    VKMFramePlayer* player_ = nullptr;
    CAppSetting* settings_ = nullptr;
    QTimer* editTimer_ = nullptr;
};
