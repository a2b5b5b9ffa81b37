// The "Background Music" dialog: whether a menu page has music, which file,
// the part of it that plays, volume, fades and loop, for this page or all.
// It edits a working copy of the page's music and previews it; the canvas
// takes the copy after OK.
#pragma once

#include "VBaseDialog.h"
#include "cbasetime.h"

class CAppSetting;
class CKMMenuBGMusic;
class CKMMusicPlayItem;
class CKMMusicPlayer;
class IAVManager;
class QCheckBox;
class QDialogButtonBox;
class QFrame;
class QLabel;
class QLineEdit;
class QTime;
class QTimeEdit;
class QTimer;
class QToolButton;
class VKMVideoTrimBar;
class VPlayerSlider;

class VKMBGMusicSettingDlg : public VBaseDialog {
    Q_OBJECT
public:
    explicit VKMBGMusicSettingDlg(QWidget* parent = nullptr);
    ~VKMBGMusicSettingDlg() override;

    // Set this before SetBGMusic, because each preview item takes the manager when it is built.
    void SetAVManager(IAVManager* manager);
    // Clones the given music, so the caller's object is never changed here. A null argument is
    // ignored.
    void SetBGMusic(CKMMenuBGMusic* music);
    // Owned by the dialog and deleted with it. After OK it holds the preview item's values.
    CKMMenuBGMusic* GetBGMusic() const { return music_; }
    // Reset to unchecked every time the dialog is shown.
    bool IsApplyToAll() const;

    // Null once the dialog has closed, since done releases the preview.
    CKMMusicPlayItem* GetPreviewItem() const { return item_; }
    CKMMusicPlayer* GetMusicPlayer() const { return player_; }

public slots:
    void accept() override;
    void done(int result) override;

private slots:
    void on_cbxEnableBGMusic_stateChanged(int state);
    void on_btnBrowse_clicked();
    void on_cbxFadeIn_stateChanged(int state);
    void on_cbxFadeOut_stateChanged(int state);
    void on_cbxAutoRepeat_stateChanged(int state);
    void on_btnPlay_clicked(bool checked);
    void on_btnPlay_toggled(bool checked);
    void on_btnStop_clicked();
    void on_trimBar_valueChanged(int value);
    void on_trimBar_sliderMoved(int value);
    void on_btnMute_clicked(bool checked);
    void on_sldVolume_sliderMoved(int value);
    void on_sldVolume_valueChanged(int value);
    void on_btnDefault_clicked();
    void on_edtStartTime_timeChanged(const QTime& time);
    void on_edtEndTime_timeChanged(const QTime& time);
    void slot_timer_trigger();

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void BuildForm();
    void Retranslate();
    void ShowMusic();
    void SetEnabledControls(bool on);
    // Opens the item's file and the music setting's trim, volume and flags.
    bool FillItem(CKMMusicPlayItem* item, const QString& path, const CBaseTime& start, const CBaseTime& end,
                  double volume) const;
    void UpdateTimeEdits();
    void ReleasePreview();

    // Owned clone, replaced on each SetBGMusic.
    CKMMenuBGMusic* music_ = nullptr;
    CKMMusicPlayer* player_ = nullptr;
    CAppSetting* settings_ = nullptr;
    QTimer* timer_ = nullptr;
    // Owned, and set as the player's source while it lives.
    CKMMusicPlayItem* item_ = nullptr;
    IAVManager* manager_ = nullptr;

    QFrame* frameFile_ = nullptr;
    QCheckBox* cbxEnableBGMusic_ = nullptr;
    QLineEdit* edtMusicPath_ = nullptr;
    QToolButton* btnBrowse_ = nullptr;
    QCheckBox* cbxFadeIn_ = nullptr;
    QCheckBox* cbxFadeOut_ = nullptr;
    QCheckBox* cbxAutoRepeat_ = nullptr;
    QFrame* framePlay_ = nullptr;
    // Range 0..2000, matching the scale the timer uses for the play position.
    VKMVideoTrimBar* trimBar_ = nullptr;
    QLabel* lblTime_ = nullptr;
    QToolButton* btnPlay_ = nullptr;
    QToolButton* btnStop_ = nullptr;
    QToolButton* btnMute_ = nullptr;
    // Range 0..400, in hundredths of a volume.
    VPlayerSlider* sldVolume_ = nullptr;
    QLabel* label_ = nullptr;
    QTimeEdit* edtStartTime_ = nullptr;
    QLabel* label2_ = nullptr;
    QTimeEdit* edtEndTime_ = nullptr;
    QCheckBox* cbxApplyToAll_ = nullptr;
    QToolButton* btnDefault_ = nullptr;
    QDialogButtonBox* btnBox_ = nullptr;
};
