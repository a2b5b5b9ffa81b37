// The video editor: one video, edited on a clone while it plays, source and
// result side by side. Every control writes straight into the clone's edit
// record; a 133 ms tick copies the record back into the controls. The
// opener takes the clone on accept; a clone that is replaced or rejected is
// deleted here.
#pragma once

#include "VBaseDialog.h"
#include "cbasetime.h"
#include "kmplayertypes.h"

#include <QColor>
#include <QPoint>
#include <QString>

#include <initializer_list>
#include <memory>

class CKMVideoItem;
class IKMVideoEditInfo;
class IKMFrameZoomInfo;
class IAVManager;
class CKMEditProcessors;
class VKMFramePlayer;
class VEditorEffectPlayer;
class VKMVideoTrimBar;
class VPlayerSlider;
class ColorListEditor;
class CAppSetting;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QFontComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTextEdit;
class QTimer;
class QToolButton;
class QWidget;

class VKMVideoEditorDlg : public VBaseDialog {
    Q_OBJECT
public:
    explicit VKMVideoEditorDlg(QWidget* parent = nullptr, Qt::WindowFlags flags = kDialogFlags);
    ~VKMVideoEditorDlg() override;

    // Makes the four edit processors on the media manager (once).
    void SetMediaManager(IAVManager* owner);
    // With an item: edits a clone of it (the item itself is never written);
    // false, after telling the user, when the item's file is gone: then no
    // clone is held and both previews are black. Without: stops playback
    // and lets the held clone release its source.
    bool StopPlayback(CKMVideoItem* item = nullptr);
    // Shows the editor on its clone; without one it stays hidden.
    void ShowAndPlay();
    // The clone under edit (still owned by the dialog), or null.
    CKMVideoItem* GetEditedItem() const { return item_; }
    // Hands the clone to the caller (on accept); the dialog forgets it.
    CKMVideoItem* TakeEditedItem();

    void done(int result) override;

    // Widgets reached by tests and by the demonstration.
    VKMFramePlayer* framePlayer() const { return frmOrgPlayer; }
    VEditorEffectPlayer* effectPlayer() const { return frmOptPlayer; }
    VKMVideoTrimBar* trimBar() const { return trimBar_; }
    QTabWidget* tabs() const { return tabVideoEdit; }
    QTimer* updateTimer() const { return updateTimer_; }

public slots:
    void slot_videoEdited_rejected();
    void slot_UpdateResultRect();
    void slot_MouseMoveDragWatermark(QPoint pos, KMDragWatermarkType type, bool dragging);

    // Player bar.
    void on_btnPlay_clicked(bool checked);
    void on_btnStop_clicked();
    void on_btnPlayTrim_clicked();
    void on_btnMirrow_clicked();
    void on_btnVerReverse_clicked();
    void on_tabVideoEdit_currentChanged(int index);
    void slot_CheckPlaySliderTimer();
    void slot_videoEdtUpdataTimer();

    // Trim.
    void on_trimBar_valueChanged(int value);
    void on_trimBar_sliderMoved(int value);
    void on_btnTrimStart_clicked();
    void on_btnTrimEnd_clicked();
    void on_edtTrimStart_editingFinished();
    void on_edtTrimEnd_editingFinished();
    void on_btnTrimStartSet_clicked();
    void on_btnTrimEndSet_clicked();
    void on_btnResetTrim_clicked();
    void slot_TrimSliderValueChanged();

    // Crop.
    void on_edtCropLeftShow_valueChanged(int v);
    void on_edtCropTopShow_valueChanged(int v);
    void on_edtCropWidthShow_valueChanged(int v);
    void on_edtCropHeightShow_valueChanged(int v);
    void on_cbbxCropZoom_currentIndexChanged(int index);
    void slot_cropValueChanged();
    void on_btnResetCrop_clicked();

    // Effect.
    void on_edtEffectBrightnessShow_valueChanged(int v);
    void on_edtEffectContrastShow_valueChanged(int v);
    void on_edtEffectSaturationShow_valueChanged(int v);
    void on_cbxEffectDeinterace_stateChanged(int state);
    void on_cbbxEffectSelect_currentIndexChanged(int index);
    void slot_effectValueChanged();
    void on_btnResetEffect_clicked();

    // Audio.
    void on_btnAudioMute_toggled(bool on);
    void on_cbxAudioLoop_stateChanged(int state);
    void on_edtAudioVolumeShow_valueChanged(int v);
    void slot_AudioValueChanged();
    void on_cbxAudioReplaceEnable_stateChanged(int state);
    void on_btnAudioReplaceBrowse_clicked();
    void on_btnResetAudio_clicked();

    // Text watermark.
    void on_edtTxtWaterMarkAdd_textChanged();
    void on_cbbxTxtWatermarkFont_currentFontChanged(const QFont& font);
    void on_cbbxTxtWatermarkColor_currentIndexChanged(int index);
    void on_cbbxTxtWatermarkSize_currentIndexChanged(int index);
    void on_btnTxtWatermarkBold_toggled(bool on);
    void on_btnTxtWatermarkItalic_toggled(bool on);
    void on_btnTxtWatermarkUdrLine_toggled(bool on);
    void on_btnTxtWatermarkStrikeout_toggled(bool on);
    void on_edtTxtWatermarkHorPos_valueChanged(int v);
    void on_edtTxtWatermarkVerPos_valueChanged(int v);
    void on_edtTxtWatermarkAlpha_valueChanged(int v);
    void slot_TxtWatermarkValueChanged();
    void on_cbxTxtWatermarkEnable_stateChanged(int state);
    void on_btnResetTxtWatermark_clicked();

    // Picture watermark.
    void on_edtImgWatermarkLeftShow_valueChanged(int v);
    void on_edtImgWatermarkTopShow_valueChanged(int v);
    void on_edtImgWatermarkWidthShow_valueChanged(int v);
    void on_edtImgWatermarkHeightShow_valueChanged(int v);
    void slot_ImgWatermarkValueChanged();
    void on_cbxImgWatermarkEnable_stateChanged(int state);
    void on_btnImgWatermarkBrowse_clicked();
    void on_btnResetImgWatermark_clicked();

public:
    // Refreshers of the update tick (also used by tests).
    void ConnectTrimSignals();
    void UpdateCropControls();
    void UpdateEffectControls();
    void ConnectAudioValueSignals();
    void UpdateTxtWatermarkControls();
    void UpdateImgWatermarkControls();
    void UpdatePlayPosition();

    // The seek rule: the play target (ms) of a trim-bar value, and whether
    // it lies far enough from the current position to be worth a seek.
    qint64 SliderTargetMs(int value) const;
    bool NeedsSeek(int value) const;
    // Seeks the source player to a trim-bar value, playing on if it played.
    void SeekToSlider(int value);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* object, QEvent* e) override;

private:
    // Both previews black.
    void ClearPreviews();
    void SetupUi();
    // One tab each, built where its behaviour lives.
    void SetupTrimPage();
    void SetupCropPage();
    void SetupTxtWatermarkPage();
    void SetupImgWatermarkPage();
    void SetupEffectPage();
    void SetupAudioPage();
    void RetranslateUi();
    void InitWindowTitle();
    void ConnectEffectPlayer();
    void ConnectCropSignals(bool connect);
    void ConnectEffectSignals(bool connect);
    void ConnectTxtWatermarkSignals(bool connect);
    void ConnectImgWatermarkSignals(bool connect);
    // Ties each slider's moves to one page's slot, or unties them.
    void ConnectSliders(std::initializer_list<VPlayerSlider*> sliders, void (VKMVideoEditorDlg::*slot)(), bool on);
    // The value sliders and their spin boxes show the edit; a refresh spares
    // the spin box being typed in.
    void ShowCropRect(bool refresh);
    void ShowEffectValues(bool refresh);
    void ShowTxtWatermarkValues(bool refresh);
    void ShowImgWatermarkValues(bool refresh);
    void ConnectTrimBar(bool connect);
    void UpdateAudioReplaceControls(bool on);
    void DeleteProcessors();
    void StopTimers();

    void LoadTrim();
    void LoadCrop();
    void LoadTxtWatermark();
    void LoadImgWatermark();
    void LoadEffect();
    void LoadAudio();

    void ApplyTrimStart(const CBaseTime& time, bool seek);
    void ApplyTrimEnd(const CBaseTime& time, bool seek);
    void TypedTrim(bool start);
    void ShowTrimLength();
    qint64 CurrentPositionMs() const;
    QString BrowseFile(const QString& filter);
    bool Loaded() const { return item_ != nullptr; }

    // Form.
    QFrame* frmPlayerName = nullptr;
    QLabel* lblOrgView = nullptr;
    QLabel* lblOutputView = nullptr;
    QFrame* frmPlayer = nullptr;
    VKMFramePlayer* frmOrgPlayer = nullptr;
    VEditorEffectPlayer* frmOptPlayer = nullptr;
    QFrame* frame = nullptr;
    VKMVideoTrimBar* trimBar_ = nullptr;
    QToolButton* btnPlay = nullptr;
    QToolButton* btnStop = nullptr;
    QToolButton* btnPlayTrim = nullptr;
    QToolButton* btnTrimStart = nullptr;
    QToolButton* btnTrimEnd = nullptr;
    QToolButton* btnMirrow = nullptr;
    QToolButton* btnVerReverse = nullptr;
    QLabel* lblPlayerTime = nullptr;
    QTabWidget* tabVideoEdit = nullptr;
    QWidget* pageTrim = nullptr;
    QWidget* pageCrop = nullptr;
    QWidget* pageTxtWaterMark = nullptr;
    QWidget* pageImgWatermark = nullptr;
    QWidget* pageEffect = nullptr;
    QWidget* pageAudio = nullptr;
    QFrame* frmBtnBoxBG = nullptr;
    QDialogButtonBox* btnBoxFinish = nullptr;

    QLabel *lblTrimStart = nullptr, *lblTrimEnd = nullptr, *lblTrimLength = nullptr, *lblTrimLengthTime = nullptr;
    QLineEdit *edtTrimStart = nullptr, *edtTrimEnd = nullptr;
    QPushButton *btnTrimStartSet = nullptr, *btnTrimEndSet = nullptr, *btnResetTrim = nullptr;

    QLabel *lblCropLeft = nullptr, *lblCropTop = nullptr, *lblCropWidth = nullptr, *lblCropHeight = nullptr,
           *lblCropZoom = nullptr;
    VPlayerSlider *sldCropLeft = nullptr, *sldCropTop = nullptr, *sldCropWidth = nullptr, *sldCropHeight = nullptr;
    QSpinBox *edtCropLeftShow = nullptr, *edtCropTopShow = nullptr, *edtCropWidthShow = nullptr,
             *edtCropHeightShow = nullptr;
    QComboBox* cbbxCropZoom = nullptr;
    QPushButton* btnResetCrop = nullptr;

    QLabel *lblEffectBrightness = nullptr, *lblEffectContrast = nullptr, *lblEffectSaturation = nullptr,
           *lblEffectSelect = nullptr;
    VPlayerSlider *sldEffectBrightness = nullptr, *sldEffectContrast = nullptr, *sldEffectSaturation = nullptr;
    QSpinBox *edtEffectBrightnessShow = nullptr, *edtEffectContrastShow = nullptr, *edtEffectSaturationShow = nullptr;
    QToolButton *btnEffectBrightness = nullptr, *btnEffectConstrast = nullptr, *btnEffectSaturation = nullptr;
    QComboBox* cbbxEffectSelect = nullptr;
    QCheckBox* cbxEffectDeinterace = nullptr;
    QPushButton* btnResetEffect = nullptr;

    QGroupBox *gbxAudioReplace = nullptr, *gbxAudioVolume = nullptr;
    QCheckBox *cbxAudioReplaceEnable = nullptr, *cbxAudioLoop = nullptr;
    QLineEdit* edtAudioReplacePath = nullptr;
    QPushButton* btnAudioReplaceBrowse = nullptr;
    QToolButton* btnAudioMute = nullptr;
    VPlayerSlider* sldAudioVolume = nullptr;
    QSpinBox* edtAudioVolumeShow = nullptr;
    QPushButton* btnResetAudio = nullptr;

    QCheckBox* cbxTxtWatermarkEnable = nullptr;
    QPushButton* btnResetTxtWatermark = nullptr;
    QFrame *frmAddText = nullptr, *frmTextFont = nullptr, *frmTextPosition = nullptr;
    QLabel *lblTxtAdd = nullptr, *lblTxtFont = nullptr, *lblTxtSize = nullptr, *lblTxtColor = nullptr,
           *lblTxtStyle = nullptr, *lblTxtHorPos = nullptr, *lblTxtVerPos = nullptr, *lblTxtAlpha = nullptr;
    QTextEdit* edtTxtWaterMarkAdd = nullptr;
    QFontComboBox* cbbxTxtWatermarkFont = nullptr;
    QComboBox* cbbxTxtWatermarkSize = nullptr;
    ColorListEditor* cbbxTxtWatermarkColor = nullptr;
    QToolButton *btnTxtWatermarkBold = nullptr, *btnTxtWatermarkItalic = nullptr, *btnTxtWatermarkUdrLine = nullptr,
                *btnTxtWatermarkStrikeout = nullptr;
    VPlayerSlider *sldTxtWatermarkHorPos = nullptr, *sldTxtWatermarkVerPos = nullptr, *sldTxtWatermarkAlpha = nullptr;
    QSpinBox *edtTxtWatermarkHorPos = nullptr, *edtTxtWatermarkVerPos = nullptr, *edtTxtWatermarkAlpha = nullptr;

    QCheckBox* cbxImgWatermarkEnable = nullptr;
    QFrame* frmImageWatermark = nullptr;
    QLineEdit* edtImgWatermarkPath = nullptr;
    QPushButton *btnImgWatermarkBrowse = nullptr, *btnResetImgWatermark = nullptr;
    QLabel *lblImgLeft = nullptr, *lblImgTop = nullptr, *lblImgWidth = nullptr, *lblImgHeight = nullptr;
    VPlayerSlider *sldImgWatermarkLeft = nullptr, *sldImgWatermarkTop = nullptr, *sldImgWatermarkWidth = nullptr,
                  *sldImgWatermarkHeight = nullptr;
    QSpinBox *edtImgWatermarkLeftShow = nullptr, *edtImgWatermarkTopShow = nullptr, *edtImgWatermarkWidthShow = nullptr,
             *edtImgWatermarkHeightShow = nullptr;

    // State.
    IAVManager* owner_ = nullptr;
    CKMVideoItem* item_ = nullptr;
    IKMVideoEditInfo* edit_ = nullptr;
    IKMFrameZoomInfo* zoom_ = nullptr;
    QTimer* updateTimer_ = nullptr;
    std::unique_ptr<CKMEditProcessors> processors_;
    QTimer* seekTimer_ = nullptr;
    CBaseTime playPosition_;
    bool seekDone_ = false;
    bool playClip_ = false;
    CBaseTime trimStart_;
    CBaseTime trimEnd_;
    CBaseTime length_;
    int pendingSliderValue_ = 0;
    // Crop and watermark working values.
    float fullFrame_[4] = {0, 0, 0, 0};
    int frameWidth_ = 0;
    int frameHeight_ = 0;
    int rememberedVolume_ = 100;
    bool replaceAudio_ = false;
    bool textWatermarkOn_ = false;
    bool imgWatermarkOn_ = false;
    // Set while the tabs are filled from a new clone: no control writes then.
    bool loading_ = false;
    QString lastBrowseDir_;
    CAppSetting* settings_ = nullptr;
};
