/*
 * Runs the video editor dialog. It builds the form, wires the source player (frmOrgPlayer) to the
 * output preview, and edits a clone of the video item that StopPlayback opens. ShowAndPlay starts
 * a repeating tick that refreshes every page from the clone and moves the trim bar and time label
 * to the playing position. Trim-bar targets reach the player after a delay (seekTimer_ holding
 * pendingSliderValue_), and NeedsSeek drops targets too close to the current position. The clone
 * is destroyed on reject or when the next StopPlayback replaces it, or it is handed out by
 * TakeEditedItem.
 */
#include "VKMVideoEditorDlg.h"

#include "CUiSeam.h"
#include "VKMVideoTrimBar.h"
#include "cappsetting.h"
#include "ckmeditprocessors.h"
#include "VRichMessageBox.h"
#include "ckmvideoitem.h"
#include "ckmvideoplayer.h"
#include "kmvideoeditorform.h"
#include "ostra.h"
#include "veditoreffectplayer.h"
#include "vkmframeplayer.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

using namespace KMVideoEditorForm;

// ---- construction and form ---------------------------------------------

VKMVideoEditorDlg::VKMVideoEditorDlg(QWidget* parent, Qt::WindowFlags flags) : VBaseDialog(parent, flags)
{
    setObjectName("VKMVideoEditorDlg");
    settings_ = CAppSetting::instance();
    // SetupUi must come before connectSlotsByName, because the on_<object>_<signal> slots are
    // matched by the object names it sets; widgets made later would stay unwired.
    SetupUi();
    QMetaObject::connectSlotsByName(this);
    setFixedSizeMode(true);
    setContentsMargins(-4, 5, -4, 5);
    tabVideoEdit->setCurrentIndex(0);
    connect(btnBoxFinish, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(btnBoxFinish, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Every way of cancelling (the button box, Escape, closing) ends in the rejected signal, so
    // each one frees the clone.
    connect(this, &QDialog::rejected, this, &VKMVideoEditorDlg::slot_videoEdited_rejected);
    // updateTimer_ is started only by ShowAndPlay; seekTimer_ is started when a trim-bar target is
    // queued and stops itself after one check.
    updateTimer_ = new QTimer(this);
    connect(updateTimer_, &QTimer::timeout, this, &VKMVideoEditorDlg::slot_videoEdtUpdataTimer);
    seekTimer_ = new QTimer(this);
    connect(seekTimer_, &QTimer::timeout, this, &VKMVideoEditorDlg::slot_CheckPlaySliderTimer);
    btnPlay->setFocusPolicy(Qt::ClickFocus);
    tabVideoEdit->setFocusPolicy(Qt::ClickFocus);
    trimBar_->setMouseTracking(true);
    // The filter lets eventFilter show the time under the mouse as a tooltip over the bar.
    trimBar_->installEventFilter(this);
    trimBar_->SetHandlesVisible(true, true);
    trimBar_->SetTrimEnabled(true);
    cbbxEffectSelect->view()->setMinimumWidth(160);
    // Needs both players, so it must follow SetupUi.
    ConnectEffectPlayer();
    // Fills every text through RetranslateUi, which needs all tab pages already built.
    InitWindowTitle();
}

VKMVideoEditorDlg::~VKMVideoEditorDlg()
{
    // Timers stop first, so no tick reaches a player or clone while they are being torn down.
    StopTimers();
    // The players hold the processors by pointer: unbind before freeing.
    if (frmOrgPlayer) {
        frmOrgPlayer->OpenSource(nullptr);
        CKMEditProcessors::Detach(frmOrgPlayer);
    }
    if (item_) {
        // The clone lets go of its play source before Destroy frees it.
        item_->ReleasePlaySource();
        item_->Destroy();
        item_ = nullptr;
    }
    // Runs only after the player has detached the processors above.
    DeleteProcessors();
}

void VKMVideoEditorDlg::SetupUi()
{
    // Stacks, top to bottom: the name row, the two 456x324 previews, the trim bar with its button
    // row, the edit tabs and the OK/Cancel box.
    auto* client = new QVBoxLayout;
    client->setSpacing(0);
    client->setContentsMargins(0, 0, 0, 0);

    frmPlayerName = new QFrame(this);
    frmPlayerName->setObjectName("frmPlayerName");
    frmPlayerName->setFixedHeight(20);
    auto* names = new QHBoxLayout(frmPlayerName);
    names->setContentsMargins(6, 0, 6, 0);
    names->setSpacing(6);
    lblOrgView = Label(frmPlayerName, "lblOrgView");
    lblOutputView = Label(frmPlayerName, "lblOutputView");
    lblOrgView->setFixedHeight(20);
    lblOutputView->setFixedHeight(20);
    lblOrgView->setAlignment(Qt::AlignCenter);
    lblOutputView->setAlignment(Qt::AlignCenter);
    names->addWidget(lblOrgView, 1);
    names->addWidget(lblOutputView, 1);
    client->addWidget(frmPlayerName);

    frmPlayer = new QFrame(this);
    frmPlayer->setObjectName("frmPlayer");
    auto* players = new QHBoxLayout(frmPlayer);
    players->setContentsMargins(6, 0, 6, 4);
    players->setSpacing(6);
    // The source preview gets the edit processors (SetMediaManager) and drives the output preview
    // through the links made in ConnectEffectPlayer.
    frmOrgPlayer = new VKMFramePlayer(frmPlayer);
    frmOrgPlayer->setObjectName("frmOrgPlayer");
    frmOrgPlayer->setFixedSize(456, 324);
    frmOptPlayer = new VEditorEffectPlayer(frmPlayer);
    frmOptPlayer->setObjectName("frmOptPlayer");
    frmOptPlayer->setFixedSize(456, 324);
    players->addWidget(frmOrgPlayer);
    players->addWidget(frmOptPlayer);
    client->addWidget(frmPlayer);

    frame = new QFrame(this);
    frame->setObjectName("frame");
    auto* bar = new QVBoxLayout(frame);
    bar->setContentsMargins(0, 2, 0, 0);
    bar->setSpacing(0);
    trimBar_ = new VKMVideoTrimBar(frame);
    trimBar_->setObjectName("trimBar");
    bar->addWidget(trimBar_);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->setContentsMargins(12, 6, 12, 6);
    btnPlay = ToolButton(frame, "btnPlay", true);
    btnStop = ToolButton(frame, "btnStop");
    btnPlayTrim = ToolButton(frame, "btnPlayTrim");
    btnTrimStart = ToolButton(frame, "btnTrimStart");
    btnTrimEnd = ToolButton(frame, "btnTrimEnd");
    btnMirrow = ToolButton(frame, "btnMirrow");
    btnVerReverse = ToolButton(frame, "btnVerReverse");
    for (QToolButton* b : {btnPlay, btnStop, btnPlayTrim, btnTrimStart, btnTrimEnd, btnMirrow, btnVerReverse})
        row->addWidget(b);
    row->addStretch(1);
    lblPlayerTime = Label(frame, "lblPlayerTime");
    lblPlayerTime->setText("00:00:00.000/00:00:00.000");
    row->addWidget(lblPlayerTime);
    bar->addLayout(row);
    client->addWidget(frame);

    // The pages are added in the order below. The indices 0 to 5 used in RetranslateUi and
    // on_tabVideoEdit_currentChanged depend on that order.
    tabVideoEdit = new QTabWidget(this);
    tabVideoEdit->setObjectName("tabVideoEdit");
    // The busiest page (text watermark) needs more than the 170 the tabs ask at least.
    tabVideoEdit->setMinimumHeight(206);

    // Trim.
    SetupTrimPage();

    // Crop.
    SetupCropPage();

    // Text watermark.
    SetupTxtWatermarkPage();

    // Picture watermark.
    SetupImgWatermarkPage();

    // Effect.
    SetupEffectPage();

    // Audio.
    SetupAudioPage();

    auto* tabsHolder = new QVBoxLayout;
    tabsHolder->setContentsMargins(6, 6, 6, 6);
    tabsHolder->addWidget(tabVideoEdit);
    client->addLayout(tabsHolder);

    frmBtnBoxBG = new QFrame(this);
    frmBtnBoxBG->setObjectName("frmBtnBoxBG");
    auto* box = new QHBoxLayout(frmBtnBoxBG);
    box->setContentsMargins(12, 8, 12, 8);
    btnBoxFinish = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, frmBtnBoxBG);
    btnBoxFinish->setObjectName("btnBoxFinish");
    box->addWidget(btnBoxFinish);
    client->addWidget(frmBtnBoxBG);

    setClientLayout(client);
}

void VKMVideoEditorDlg::RetranslateUi()
{
    lblOrgView->setText(tr("Original Preview"));
    lblOutputView->setText(tr("Output Preview"));
    // The play tooltip follows the button's state, so a language change during playback keeps
    // "Pause".
    btnPlay->setToolTip(btnPlay->isChecked() ? tr("Pause") : tr("Play"));
    btnStop->setToolTip(tr("Stop"));
    btnPlayTrim->setToolTip(tr("Play clip"));
    btnTrimStart->setToolTip(tr("Set start point"));
    btnTrimEnd->setToolTip(tr("Set end point"));
    btnMirrow->setToolTip(tr("Flip horizontally"));
    btnVerReverse->setToolTip(tr("Flip vertically"));
    tabVideoEdit->setTabText(0, tr("Trim"));
    tabVideoEdit->setTabText(1, tr("Crop"));
    tabVideoEdit->setTabText(2, tr("Text Watermark"));
    tabVideoEdit->setTabText(3, tr("Image/Video Watermark"));
    tabVideoEdit->setTabText(4, tr("Effect"));
    tabVideoEdit->setTabText(5, tr("Audio"));

    lblTrimStart->setText(tr("Start:"));
    lblTrimEnd->setText(tr("End:"));
    lblTrimLength->setText(tr("Length:"));
    btnTrimStartSet->setText(tr("Apply"));
    btnTrimEndSet->setText(tr("Apply"));
    btnResetTrim->setText(tr("Reset"));
    btnResetTrim->setToolTip(tr("Reset"));

    lblCropLeft->setText(tr("Left:"));
    lblCropTop->setText(tr("Top:"));
    lblCropWidth->setText(tr("Width:"));
    lblCropHeight->setText(tr("Height:"));
    lblCropZoom->setText(tr("Zoom :"));
    // Item texts are set by position, so this order must match the order in which the crop page
    // added its zoom items; the effect list below works the same way.
    const QStringList zooms = {tr("Keep original"), tr("4:3"), tr("16:9"), tr("Full screen")};
    for (int i = 0; i < zooms.size(); ++i)
        cbbxCropZoom->setItemText(i, zooms[i]);
    btnResetCrop->setText(tr("Reset"));
    btnResetCrop->setToolTip(tr("Reset"));

    lblEffectBrightness->setText(tr("Brightness:"));
    lblEffectContrast->setText(tr("Contrast:"));
    lblEffectSaturation->setText(tr("Saturation:"));
    lblEffectSelect->setText(tr("Effect:"));
    cbbxEffectSelect->setToolTip(tr("Effect Type"));
    const QStringList effects = {tr("None"), tr("Simple Gauss Blur"), tr("Simple Laplacian Sharpen"), tr("Gray"),
                                 tr("Flip Color"), tr("Invert"), tr("Aged Film")};
    for (int i = 0; i < effects.size(); ++i)
        cbbxEffectSelect->setItemText(i, effects[i]);
    cbxEffectDeinterace->setText(tr("Deinterlacing"));
    btnResetEffect->setText(tr("Reset"));
    btnResetEffect->setToolTip(tr("Reset"));

    gbxAudioReplace->setTitle(tr("Replace Audio"));
    cbxAudioReplaceEnable->setText(tr("Enable"));
    cbxAudioLoop->setText(tr("Loop"));
    btnAudioReplaceBrowse->setText(tr("Browse..."));
    gbxAudioVolume->setTitle(tr("Volume Size"));
    btnAudioMute->setToolTip(tr("Mute"));
    btnResetAudio->setText(tr("Reset"));
    btnResetAudio->setToolTip(tr("Reset"));

    cbxTxtWatermarkEnable->setText(tr("Enable"));
    btnResetTxtWatermark->setText(tr("Reset"));
    btnResetTxtWatermark->setToolTip(tr("Reset"));
    lblTxtAdd->setText(tr("Add Text:"));
    lblTxtFont->setText(tr("Font:"));
    lblTxtSize->setText(tr("Size:"));
    lblTxtColor->setText(tr("Color:"));
    lblTxtStyle->setText(tr("Style:"));
    lblTxtHorPos->setText(tr("Horizontal:"));
    lblTxtVerPos->setText(tr("Vertical:"));
    lblTxtAlpha->setText(tr("Transparence:"));
    btnTxtWatermarkBold->setToolTip(tr("Bold"));
    btnTxtWatermarkItalic->setToolTip(tr("Italic"));
    btnTxtWatermarkUdrLine->setToolTip(tr("Underline"));
    btnTxtWatermarkStrikeout->setToolTip(tr("Strikeout"));

    cbxImgWatermarkEnable->setText(tr("Enable"));
    btnImgWatermarkBrowse->setText(tr("Browse..."));
    lblImgLeft->setText(tr("Left:"));
    lblImgTop->setText(tr("Top:"));
    lblImgWidth->setText(tr("Width:"));
    lblImgHeight->setText(tr("Height:"));
    btnResetImgWatermark->setText(tr("Reset"));
    btnResetImgWatermark->setToolTip(tr("Reset"));
}

void VKMVideoEditorDlg::InitWindowTitle()
{
    RetranslateUi();
    setWindowTitle(tr("Video Editor"));
}

bool VKMVideoEditorDlg::event(QEvent* e)
{
    // The null check keeps a LanguageChange that arrives before SetupUi from touching widgets that
    // are not built yet.
    if (e->type() == QEvent::LanguageChange && tabVideoEdit)
        InitWindowTitle();
    return VBaseDialog::event(e);
}

void VKMVideoEditorDlg::ConnectEffectPlayer()
{
    frmOrgPlayer->SetCropEditingShown(true);
    frmOrgPlayer->SetCropMouseEnabled(true);
    frmOrgPlayer->SetShowResult(false);
    frmOrgPlayer->SetDriverMode(1);
    frmOrgPlayer->AttachWindow();
    frmOptPlayer->SetOwnFlag(true);
    // The output preview's window and rectangles go to the source player once now, and again each
    // time the source player emits signal_UpdateResultRect.
    slot_UpdateResultRect();

    connect(frmOrgPlayer, &VKMFramePlayer::signal_UpdataWatermarkLine, frmOptPlayer,
            &VEditorEffectPlayer::slot_UpdataWatermarkLine);
    connect(frmOrgPlayer, &VKMFramePlayer::signal_PlayerStateUpdata, frmOptPlayer,
            &VEditorEffectPlayer::slot_PlayerStateUpdata);
    connect(frmOrgPlayer, &VKMFramePlayer::signal_UpdateResultRect, this, &VKMVideoEditorDlg::slot_UpdateResultRect);
    // The output preview gets its crop rectangle and frame size from the source player through
    // these links.
    connect(frmOptPlayer, &VEditorEffectPlayer::signal_GetCropRect, frmOrgPlayer, &VKMFramePlayer::slot_GetCropRect);
    connect(frmOptPlayer, &VEditorEffectPlayer::signal_MouseMoveDragWatermark, this,
            &VKMVideoEditorDlg::slot_MouseMoveDragWatermark);
    connect(frmOptPlayer, &VEditorEffectPlayer::signal_GetFrameWidthAndHeight, frmOrgPlayer,
            &VKMFramePlayer::slot_GetFrameWidthAndHeight);
    // Space clicks the checkable play button, which reaches on_btnPlay_clicked with the new
    // checked state.
    btnPlay->setShortcut(QKeySequence(Qt::Key_Space));
}

void VKMVideoEditorDlg::slot_UpdateResultRect()
{
    // Does nothing until both players exist.
    if (!frmOrgPlayer || !frmOptPlayer)
        return;
    // The window, its area and its result rectangle are read in one pass, so the source player
    // gets three values that describe the same layout.
    const WId window = frmOptPlayer->LayoutAndGetWindow();
    frmOrgPlayer->SetSecondWindow(window);
    frmOrgPlayer->SetSecondViewport(frmOptPlayer->GetAreaRectF());
    frmOrgPlayer->SetSecondFrameRect(frmOptPlayer->GetResultRectF());
}

void VKMVideoEditorDlg::slot_MouseMoveDragWatermark(QPoint, KMDragWatermarkType, bool)
{
    // Watermarks are placed with the controls; the output preview offers no drag.
}

// ---- media manager, opening and closing ------------------------------------

void VKMVideoEditorDlg::SetMediaManager(IAVManager* owner)
{
    // A repeated call with the same manager keeps the current processors. A first call, or a new
    // manager, builds a fresh set.
    if (owner == owner_ && processors_)
        return;
    owner_ = owner;
    // The player holds the new set before the old one is freed.
    auto processors = std::make_unique<CKMEditProcessors>(owner);
    processors->AttachTo(frmOrgPlayer);
    processors_ = std::move(processors);
}

void VKMVideoEditorDlg::DeleteProcessors()
{
    processors_.reset();
}

void VKMVideoEditorDlg::StopTimers()
{
    if (updateTimer_)
        updateTimer_->stop();
    if (seekTimer_)
        seekTimer_->stop();
}

bool VKMVideoEditorDlg::StopPlayback(CKMVideoItem* item)
{
    // An error left pending by an earlier source must not be taken for this one's.
    GetKalvoException()->Clear();
    // Without an item, the timers and the source player stop (Stop is skipped in state 2), and the
    // clone releases its source but stays held.
    if (!item) {
        StopTimers();
        if (frmOrgPlayer) {
            frmOrgPlayer->OpenSource(nullptr);
            if (frmOrgPlayer->GetRunState() != 2)
                frmOrgPlayer->Stop();
        }
        if (item_)
            item_->ReleasePlaySource();
        return true;
    }

    // A clone held from an earlier edit is replaced.
    if (item_) {
        // The null call does the stopping before the old clone is destroyed.
        StopPlayback(nullptr);
        item_->Destroy();
        item_ = nullptr;
        edit_ = nullptr;
        zoom_ = nullptr;
    }
    // Every session starts with the flip buttons at rest: a button clicked
    // last time may still be held down or lit as under the mouse, which
    // looks like a flip this clip does not have.
    for (QToolButton* flip : {btnMirrow, btnVerReverse}) {
        flip->setDown(false);
        flip->setAttribute(Qt::WA_UnderMouse, false);
        flip->clearFocus();
        flip->update();
    }
    // A clip whose file is gone opens nothing: the user is told, and no
    // preview keeps the picture of the clip edited before.
    if (!QFileInfo(item->GetFilePath()).isFile()) {
        ClearPreviews();
        VRichMessageBox box(parentWidget() ? parentWidget() : this, QDialogButtonBox::Ok, VRichMessageBox::Warning,
                            VRichMessageBox::Caption);
        box.setObjectName("missingFileBox");
        box.setDefaultButton(QDialogButtonBox::Ok);
        box.setText(tr("The file of this clip is missing: it was moved, renamed or deleted:\n%1\nPut it back or "
                       "remove the clip from the project.")
                        .arg(QDir::toNativeSeparators(item->GetFilePath())));
        box.exec();
        return false;
    }
    // edit_ and zoom_ are this same clone, seen through its edit and zoom interfaces.
    item_ = static_cast<CKMVideoItem*>(item->Clone());
    if (owner_)
        item_->SetAVManager(owner_);
    edit_ = item_;
    zoom_ = item_;
    playClip_ = false;
    seekDone_ = false;
    playPosition_ = 0.0;

    // loading_ is raised only around the six Load calls, so slots that they set off leave the
    // clone's record as it was loaded.
    loading_ = true;
    LoadTrim();
    LoadCrop();
    LoadTxtWatermark();
    LoadImgWatermark();
    LoadEffect();
    LoadAudio();
    loading_ = false;

    btnPlay->setChecked(false);
    btnPlay->setToolTip(tr("Play"));
    // If the source fails to open, or opens but reports itself not opened, the previews go blank.
    // The clone stays held and true is still returned.
    if (!frmOrgPlayer->OpenSource(item_) || !frmOrgPlayer->IsOpened())
        ClearPreviews();
    return true;
}

void VKMVideoEditorDlg::ClearPreviews()
{
    if (CKMVideoPlayer* player = frmOrgPlayer->GetVideoPlayer())
        player->DrawBlank();
}

CKMVideoItem* VKMVideoEditorDlg::TakeEditedItem()
{
    // After this, reject and the destructor find item_ null and free nothing.
    CKMVideoItem* taken = item_;
    item_ = nullptr;
    edit_ = nullptr;
    zoom_ = nullptr;
    return taken;
}

void VKMVideoEditorDlg::ShowAndPlay()
{
    // Nothing was opened (the clip's file is gone): nothing to show.
    if (!item_)
        return;
    // An empty source player gives the output preview zoom mode 0; otherwise the output preview
    // takes the source player's zoom mode.
    frmOptPlayer->SetZoomMode(frmOrgPlayer->IsEmpty() ? 0 : frmOrgPlayer->GetZoomMode());
    // The tick starts only here, once a clone is known to be held.
    updateTimer_->start(kUpdateTickMs);
    tabVideoEdit->setCurrentIndex(0);
    setModalFollowParent(true);
    showNormal();
    slot_UpdateResultRect();
    // Stop and then play restart the clip from its start: stop seeks to the start time, and
    // play(true) runs from there.
    on_btnStop_clicked();
    on_btnPlay_clicked(true);
}

void VKMVideoEditorDlg::done(int result)
{
    // Every close, whether accepted or rejected, stops playback first. The clone stays held for
    // TakeEditedItem or for the rejected slot.
    StopPlayback(nullptr);
    VBaseDialog::done(result);
}

void VKMVideoEditorDlg::slot_videoEdited_rejected()
{
    StopTimers();
    StopPlayback(nullptr);
    // A rejected clone is nobody's: free it so the next edit starts clean.
    if (item_) {
        item_->Destroy();
        item_ = nullptr;
        edit_ = nullptr;
        zoom_ = nullptr;
    }
}

void VKMVideoEditorDlg::on_tabVideoEdit_currentChanged(int index)
{
    // Tab indices 0 to 5 become the player's edit mode; any other index, such as -1 when no tab is
    // current, becomes kNoEditMode.
    if (frmOrgPlayer)
        frmOrgPlayer->SetEditMode(index >= 0 && index <= 5 ? index : kNoEditMode);
}

// ---- playback ------------------------------------------------------------

void VKMVideoEditorDlg::on_btnPlay_clicked(bool checked)
{
    // Any play or pause ends clip play and drops a held seek time, so the position is read from
    // the player again.
    playPosition_ = 0.0;
    seekDone_ = false;
    playClip_ = false;
    if (checked) {
        if (frmOrgPlayer->Play())
            btnPlay->setToolTip(tr("Pause"));
    } else {
        // The tooltip changes only when Play or Pause succeeds, while the checked state below
        // always follows the request.
        if (frmOrgPlayer->Pause())
            btnPlay->setToolTip(tr("Play"));
    }
    btnPlay->setChecked(checked);
    btnStop->setEnabled(true);
}

void VKMVideoEditorDlg::on_btnStop_clicked()
{
    playPosition_ = 0.0;
    seekDone_ = false;
    // Only a successful Stop seeks to the start and pauses. Either way, the stop button ends up
    // disabled until play is pressed again.
    if (frmOrgPlayer->Stop()) {
        // Stopping lets go of the picture: the first one is read again, so
        // both previews show it and every edit redraws it while stopped.
        const qint64 startMs = std::llround(frmOrgPlayer->GetStartTime().GetSeconds() * 1000.0);
        frmOrgPlayer->Seek(uint32_t(qMax<qint64>(0, startMs)));
        // Pausing at that frame also unchecks play and enables btnStop, which the line after this
        // block disables again.
        on_btnPlay_clicked(false);
    }
    btnStop->setEnabled(false);
    btnPlay->setToolTip(tr("Play"));
    // The time is back at the start now, not only at the next tick.
    lblPlayerTime->setText(QString("%1/%2").arg(TimeText(CBaseTime(0.0)), TimeText(length_)));
}

void VKMVideoEditorDlg::on_btnPlayTrim_clicked()
{
    playPosition_ = 0.0;
    seekDone_ = false;
    playClip_ = true;
    // Example: maximum 1000 and a trim start ratio of 0.25 give value 250, the bar position of the
    // trim start.
    const int value = int(trimBar_->maximum() * trimBar_->GetTrimStartRatio());
    trimBar_->SetPosition(value);
    // In state 3 nothing is queued. Otherwise a target far enough away is held and sought after
    // kSeekDelayMs; a timer already running is not restarted, so the latest value held is the one
    // sought when it fires.
    if (frmOrgPlayer->GetRunState() != 3 && NeedsSeek(value)) {
        pendingSliderValue_ = value;
        if (!seekTimer_->isActive())
            seekTimer_->start(kSeekDelayMs);
    }
    // Play starts at once and the queued seek lands later; playClip_ lets UpdatePlayPosition stop
    // at the trim end.
    if (frmOrgPlayer->Play()) {
        btnPlay->setChecked(true);
        btnPlay->setToolTip(tr("Pause"));
    }
    btnPlay->setEnabled(true);
}

qint64 VKMVideoEditorDlg::SliderTargetMs(int value) const
{
    // The value is a share of the whole length, offset by the start time. Example: start 2 s,
    // length 60 s, maximum 1000 and value 250 give (2 + 15) s = 17000 ms. A maximum of 0 counts as
    // 1.
    const int maximum = qMax(1, trimBar_->maximum());
    const double start = frmOrgPlayer->GetStartTime().GetSeconds();
    return std::llround((start + double(value) / maximum * length_.GetSeconds()) * 1000.0);
}

qint64 VKMVideoEditorDlg::CurrentPositionMs() const
{
    // State 2 reads as 0. In state 1 after a seek, the sought time is used. Otherwise the result
    // is the player's position less the start time: 17500 ms with a 2 s start gives 15500.
    const int state = frmOrgPlayer->GetRunState();
    if (state == 2)
        return 0;
    if (state == 1 && seekDone_)
        return std::llround(playPosition_.GetSeconds() * 1000.0);
    return qint64(frmOrgPlayer->GetPositionMs()) - std::llround(frmOrgPlayer->GetStartTime().GetSeconds() * 1000.0);
}

bool VKMVideoEditorDlg::NeedsSeek(int value) const
{
    const double lengthMs = length_.GetSeconds() * 1000.0;
    // Example: 60000 ms with a pixel ratio of 0.001 gives a threshold of 7.5 ms. Because the test
    // is written as !(distance < threshold), an equal distance seeks, and a zero length (threshold
    // 0) seeks on every move.
    const double threshold = lengthMs * trimBar_->GetPixelRatio() * 0.125;
    return !(std::fabs(double(SliderTargetMs(value) - CurrentPositionMs())) < threshold);
}

void VKMVideoEditorDlg::slot_CheckPlaySliderTimer()
{
    // The check runs again when the delay ends, because the position or state may have changed
    // meanwhile. The timer stops either way, so each queued value is checked once.
    if (frmOrgPlayer->GetRunState() != 3 && NeedsSeek(pendingSliderValue_))
        SeekToSlider(pendingSliderValue_);
    seekTimer_->stop();
}

void VKMVideoEditorDlg::SeekToSlider(int value)
{
    const qint64 target = SliderTargetMs(value);
    // Only state 0 counts as playing, and only then is Play called again after the seek.
    const bool playing = frmOrgPlayer->GetRunState() == 0;
    playPosition_ = double(target) / 1000.0;
    // The sought time stands for the position only while the player
    // rests; once it plays on, the player's own position counts.
    seekDone_ = !playing;
    // A negative target is clamped to 0 before the unsigned cast.
    frmOrgPlayer->Seek(static_cast<uint32_t>(qMax<qint64>(0, target)));
    if (playing)
        frmOrgPlayer->Play();
}

void VKMVideoEditorDlg::slot_videoEdtUpdataTimer()
{
    // The pages are refreshed from the clone only while one is held; the play position and the
    // preview repaint run on every tick.
    if (Loaded()) {
        ConnectTrimSignals();
        UpdateCropControls();
        UpdateEffectControls();
        ConnectAudioValueSignals();
        UpdateTxtWatermarkControls();
        UpdateImgWatermarkControls();
    }
    UpdatePlayPosition();
    const int state = frmOrgPlayer->GetRunState();
    if (state == 1 || state == 2) {
        // A resting player shows edits only when it is painted again; the
        // preview is a window of its own, so it is asked by name.
        update();
        if (CKMVideoPlayer* player = frmOrgPlayer->GetVideoPlayer())
            player->RefreshFrame();
    }
}

void VKMVideoEditorDlg::UpdatePlayPosition()
{
    if (!frmOrgPlayer)
        return;
    // The clip button is enabled only while the trim differs from the whole video (start 0, end at
    // the length).
    btnPlayTrim->setEnabled(trimStart_ != 0.0 || trimEnd_ != length_);
    const int state = frmOrgPlayer->GetRunState();
    // In state 3 the bar and the time label are left untouched.
    if (state == 3)
        return;
    qint64 position = CurrentPositionMs();
    // While a seek is pending, the label shows the pending target, and the bar is left where it
    // was put.
    if (seekTimer_->isActive())
        position = SliderTargetMs(pendingSliderValue_);
    const double lengthMs = length_.GetSeconds() * 1000.0;
    const int maximum = trimBar_->maximum();
    if (!seekTimer_->isActive()) {
        // A video without length stays at the start.
        const int value = lengthMs > 0.0 ? int(double(position) / lengthMs * maximum) : 0;
        // The by-name link is cut by name: a pointer-to-member disconnect
        // would not find it.
        disconnect(trimBar_, SIGNAL(valueChanged(int)), this, SLOT(on_trimBar_valueChanged(int)));
        // Example: 15000 ms of 60000 with maximum 1000 gives value 250. Clamping keeps a position
        // past either end on the bar.
        trimBar_->SetPosition(qBound(trimBar_->minimum(), value, maximum));
        // UniqueConnection ensures that repeated ticks never stack a second link.
        connect(trimBar_, SIGNAL(valueChanged(int)), this, SLOT(on_trimBar_valueChanged(int)), Qt::UniqueConnection);
    }
    // A negative position is shown as 0.
    lblPlayerTime->setText(
        QString("%1/%2").arg(TimeText(CBaseTime(double(qMax<qint64>(0, position)) / 1000.0)), TimeText(length_)));

    // In clip play, reaching the trim end's bar position (ratio 0.75 of 1000 is 750) puts the bar
    // back at the trim start, passes that value to on_trimBar_sliderMoved, pauses and ends clip
    // play.
    if (playClip_ && trimBar_->sliderPosition() >= int(maximum * trimBar_->GetTrimEndRatio())) {
        const int back = int(maximum * trimBar_->GetTrimStartRatio());
        trimBar_->SetPosition(back);
        on_trimBar_sliderMoved(back);
        if (frmOrgPlayer->Pause())
            btnPlay->setChecked(false);
        btnPlay->setToolTip(tr("Play"));
        playClip_ = false;
        return;
    }
    // End of media, or a position at or past the length (with a zero length, any position), stops
    // playback and rewinds to the start.
    if (frmOrgPlayer->IsEndOfMedia() || !(lengthMs > double(position)))
        on_btnStop_clicked();
}

bool VKMVideoEditorDlg::eventFilter(QObject* object, QEvent* e)
{
    // Hover times are shown only over a non-empty, enabled trim bar.
    if (object == trimBar_ && frmOrgPlayer && !frmOrgPlayer->IsEmpty() && trimBar_->isEnabled()) {
        const QEvent::Type t = e->type();
        if (t == QEvent::MouseButtonPress || t == QEvent::MouseMove || t == QEvent::Wheel) {
            const QPoint pos = t == QEvent::Wheel ? static_cast<QWheelEvent*>(e)->position().toPoint()
                                                  : static_cast<QMouseEvent*>(e)->pos();
            if (trimBar_->rect().contains(pos) && trimBar_->width() > 0) {
                // The time is the share of the bar's width under the mouse, not of its slider
                // range. Example: width 500, x 125 and a 60 s length give 15 s.
                const double at = length_.GetSeconds() / trimBar_->width() * pos.x();
                if (at >= 0.0 && at <= length_.GetSeconds())
                    QToolTip::showText(trimBar_->mapToGlobal(pos), TimeText(CBaseTime(at)), trimBar_);
            } else {
                QToolTip::hideText();
            }
        }
    }
    // The event is passed on rather than eaten, so the bar still gets its clicks and wheel turns.
    return VBaseDialog::eventFilter(object, e);
}
