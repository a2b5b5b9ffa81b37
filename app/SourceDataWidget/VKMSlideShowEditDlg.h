// The slideshow editor: edits a clone of one picture group (order,
// durations, transitions, rotation, captions, background music) with a
// slide canvas, a whole-slideshow preview and a music preview. The caller
// hands the working copy to the project when the dialog is accepted.
#pragma once

#include "KMMusicSeekNeeded.h"
#include "VBaseDialog.h"

#include <QFont>

// Declares a dialog that works on one picture group through four groups of private slots: the
// picture list (selection, move up or down, remove), a slide preview (play, stop and slider, with
// rotation), caption formatting with durations and transition effects, and background music with
// fade, repeat, volume, trim bar and its own play and stop. The callers' order is SetPicGroup
// before exec, then GetWorkingCopy once the dialog is accepted. Widgets live in the private Form
// behind ui_, and three timers sit beside the two players and the picture list.
class CAppSetting;
class CKMMusicPlayItem;
class CKMMusicPlayer;
class CKMPicGroupItem;
class CKMPicItem;
class CKMPicListItemDelegate;
class ColorListEditor;
class IAVManager;
struct KMAudioEffectContext;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QFontComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTextEdit;
class QTimer;
class QToolButton;
class VKMFramePlayer;
class VKMPicEditWidget;
class VKMVideoTrimBar;
class VPlayerSlider;

class VKMSlideShowEditDlg : public VBaseDialog {
    Q_OBJECT
    Q_PROPERTY(int thumbBorderSpacing READ thumbBorderSpacing WRITE setThumbBorderSpacing)
public:
    VKMSlideShowEditDlg(IAVManager* manager, QWidget* parent = nullptr);
    ~VKMSlideShowEditDlg() override;

    // Until a group is set, GetWorkingCopy returns null, because workingCopy_ starts as nullptr.
    void SetPicGroup(CKMPicGroupItem* group);
    CKMPicGroupItem* GetWorkingCopy() const { return workingCopy_; }

    int thumbBorderSpacing() const { return thumbBorderSpacing_; }
    void setThumbBorderSpacing(int spacing);

    // Runs modally through the program's dialog seam, so tests can answer it.
    int exec() override;

public slots:
    // Overridden together with accept, so both closing paths pass through this class before the
    // base dialog finishes.
    void done(int result) override;
    void accept() override;

private slots:
    void on_lstImages_itemSelectionChanged();
    void on_btnMoveUp_clicked();
    void on_btnMoveDown_clicked();
    void on_btnRemovePic_clicked();
    void slot_checkPicListControl_State();
    void on_btnPlay_clicked(bool checked);
    void on_btnPlay_toggled(bool checked);
    void on_btnStop_clicked();
    void on_sldPlayer_valueChanged(int value);
    void on_sldPlayer_sliderMoved(int value);
    void slot_check_framePlayer();
    void on_btnAntiClockWise_clicked();
    void on_btnClockwise_clicked();
    void on_edtText_textChanged();
    void on_cbxFont_currentFontChanged(const QFont& font);
    void on_cbxColor_currentIndexChanged(int index);
    void on_cbxSize_currentIndexChanged(int index);
    void on_btnBold_clicked(bool checked);
    void on_btnItalic_clicked(bool checked);
    void on_btnUnderline_clicked(bool checked);
    void on_btnStrikeout_clicked(bool checked);
    void on_btnTextApply_clicked();
    void on_sbDuration_valueChanged(int value);
    void on_cbxEffect_activated(int index);
    void on_sbTrDuration_valueChanged(int value);
    void on_btnDefault_clicked();
    void on_btnEffectApply_clicked();
    void on_cbxEnableBGMusic_stateChanged(int state);
    void on_btnBrowse_clicked();
    void on_btnMute_clicked(bool checked);
    void on_sldVolume_sliderMoved(int value);
    void on_sldVolume_valueChanged(int value);
    void on_cbxFadeIn_stateChanged(int state);
    void on_cbxFadeOut_stateChanged(int state);
    void on_cbxAutoRepeat_stateChanged(int state);
    void on_btnPlayMusic_clicked(bool checked);
    void on_btnPlayMusic_toggled(bool checked);
    void on_btnStopMusic_clicked();
    void on_trimBar_valueChanged(int value);
    void on_trimBar_sliderMoved(int value);
    void slot_check_musicPlayer();

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    // Only declared here, so the widget members and their headers stay out of every file that
    // includes this one.
    struct Form;

    // Builds the widgets into ui_, which is null until then.
    void setupUi();
    void retranslateUi();
    void retranslate();
    void InitEffectCombo();
    void InitPicList();
    void InitPlayers();
    void ShowSlideEditor(bool editor);
    void FillPicList();
    void RefreshListItems();
    void LoadPictureSettings();
    void LoadMusicSettings();
    void ReleasePreview();
    void MovePicture(int step);
    void RotateCurrent(int degrees);
    void AfterCaptionChange();
    void AfterDurationChange();
    void SeekFramePlayer(int value);
    void SeekMusicPlayer(int value);
    void SetVolumeFromSlider(int value);
    void CheckCurrent(int line) const;

    Form* ui_ = nullptr;
    IAVManager* mediaManager_ = nullptr;
    // Returned as it stands by GetWorkingCopy; it and the other object pointers below start null.
    CKMPicGroupItem* workingCopy_ = nullptr;
    CKMPicGroupItem* transitionPreview_ = nullptr;
    CKMMusicPlayItem* musicItem_ = nullptr;
    CKMPicItem* currentPicture_ = nullptr;
    VKMFramePlayer* framePlayer_ = nullptr;
    CKMMusicPlayer* musicPlayer_ = nullptr;
    QTimer* frameTimer_ = nullptr;
    QTimer* musicTimer_ = nullptr;
    QTimer* listTimer_ = nullptr;
    CKMPicListItemDelegate* listDelegate_ = nullptr;
    CAppSetting* settings_ = nullptr;
    // Used until setThumbBorderSpacing or the property changes it.
    int thumbBorderSpacing_ = 6;
    KMAudioEffectContext* audioEffect_ = nullptr;
};
