/*
 * Edits a cloned copy of a menu page's background music and lets the user preview it. SetBGMusic
 * clones the music, shows it in the checkboxes and builds a play item that becomes the player's
 * source. The checkbox, volume and browse handlers write into both the copy and the item, while
 * the time edits and trim handles change only the item. While the dialog is shown, a timer polls
 * the player and mirrors its state, time, trim and volume back into the controls with their
 * signals blocked. OK copies the item's settings into the copy, and accept and reject both end in
 * done, which detaches and deletes the preview item.
 */
#include "VKMBGMusicSettingDlg.h"

#include "ckmmusicplayer.h"
#include "CUiSeam.h"
#include "VKMVideoTrimBar.h"
#include "vplayerslider.h"
#include "base_exception.h"
#include "cappsetting.h"
#include "ckmmenubgmusic.h"
#include "ckmmusicplayitem.h"
#include "kmframedialogtools.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTime>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
// Interval of the polling timer that runs slot_timer_trigger while the dialog is visible.
const int kPollMs = 133;

// Sets the object name that connectSlotsByName matches against the on_<name>_<signal> slots, and
// returns the widget so it can be created and named in one expression.
template <typename W>
W* Named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Decides whether a trim bar value is far enough from the current play position to seek. The value
// is mapped onto the track length and truncated to whole milliseconds. For example, with a 200000
// ms track, a bar maximum of 2000 and a value of 500, the target is 50000 ms. The seek happens
// only if the gap is at least an eighth of the length times the bar's pixel ratio. With no source
// or a zero maximum it never seeks.
bool MusicSeekNeeded(CKMMusicPlayer* player, VKMVideoTrimBar* bar, int value)
{
    if (!player->HasSource() || bar->maximum() <= 0)
        return false;
    const double lengthMs = player->GetDuration().GetMilliseconds();
    const double target = static_cast<int64_t>(lengthMs * value / bar->maximum());
    const double position = player->GetPosition().GetMilliseconds();
    return std::fabs(target - position) >= lengthMs * bar->GetPixelRatio() * 0.125;
}
} // namespace

// BuildForm must run before connectSlotsByName because the slot connections rely on the object
// names it assigns. The volume range 0..400 is read as hundredths of a volume, and the trim range
// 0..2000 matches the scale used in slot_timer_trigger.
VKMBGMusicSettingDlg::VKMBGMusicSettingDlg(QWidget* parent) : VBaseDialog(parent)
{
    setObjectName("VKMBGMusicSettingDlg");
    settings_ = CAppSetting::instance();
    BuildForm();
    QMetaObject::connectSlotsByName(this);
    setFixedSizeMode(true);
    player_ = new CKMMusicPlayer(this);
    connect(btnBox_, &QDialogButtonBox::accepted, this, &VKMBGMusicSettingDlg::accept);
    connect(btnBox_, &QDialogButtonBox::rejected, this, &VKMBGMusicSettingDlg::reject);
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &VKMBGMusicSettingDlg::slot_timer_trigger);
    sldVolume_->setRange(0, 400);
    trimBar_->setRange(0, 2000);
    trimBar_->setMouseTracking(true);
    trimBar_->SetHandlesVisible(true, false);
    edtStartTime_->setWrapping(false);
    edtEndTime_->setWrapping(false);
    edtStartTime_->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    Retranslate();
    UpdateTimeEdits();
}

// The player's source is cleared before the item it played is deleted. The clone in music_ is
// owned here and deleted with the dialog.
VKMBGMusicSettingDlg::~VKMBGMusicSettingDlg()
{
    player_->SetSource(nullptr);
    delete player_;
    delete item_;
    delete music_;
}

// Object names given here are what bind the private on_... slots, so renaming a widget silently
// disconnects its handler.
void VKMBGMusicSettingDlg::BuildForm()
{
    QWidget* client = clientArea();
    resize(548, 314);
    auto* vertical = Named(new QVBoxLayout, "verticalLayout");
    vertical->setSpacing(6);
    vertical->setContentsMargins(0, 0, 0, 0);

    // The file group holds the enable checkbox, which stays usable when the rest of the group is
    // disabled.
    frameFile_ = Named(new QFrame(client), "frameFile");
    auto* fileLayout = Named(new QVBoxLayout(frameFile_), "verticalLayout_2");
    fileLayout->setSpacing(4);
    cbxEnableBGMusic_ = Named(new QCheckBox(frameFile_), "cbxEnableBGMusic");
    fileLayout->addWidget(cbxEnableBGMusic_);
    auto* pathRow = Named(new QHBoxLayout, "horizontalLayout");
    edtMusicPath_ = Named(new QLineEdit(frameFile_), "edtMusicPath");
    edtMusicPath_->setReadOnly(true);
    btnBrowse_ = Named(new QToolButton(frameFile_), "btnBrowse");
    pathRow->addWidget(edtMusicPath_);
    pathRow->addWidget(btnBrowse_);
    fileLayout->addLayout(pathRow);
    auto* flagRow = Named(new QHBoxLayout, "horizontalLayout_2");
    cbxFadeIn_ = Named(new QCheckBox(frameFile_), "cbxFadeIn");
    cbxFadeOut_ = Named(new QCheckBox(frameFile_), "cbxFadeOut");
    cbxAutoRepeat_ = Named(new QCheckBox(frameFile_), "cbxAutoRepeat");
    flagRow->addWidget(cbxFadeIn_);
    flagRow->addWidget(cbxFadeOut_);
    flagRow->addWidget(cbxAutoRepeat_);
    flagRow->addStretch(1);
    fileLayout->addLayout(flagRow);
    vertical->addWidget(frameFile_);

    // The whole play frame is enabled and disabled as one unit by SetEnabledControls.
    framePlay_ = Named(new QFrame(client), "framePlay");
    auto* playLayout = Named(new QVBoxLayout(framePlay_), "verticalLayout_3");
    playLayout->setSpacing(4);
    auto* trimRow = Named(new QHBoxLayout, "horizontalLayout_3");
    trimBar_ = Named(new VKMVideoTrimBar(framePlay_), "trimBar");
    trimBar_->setOrientation(Qt::Horizontal);
    lblTime_ = Named(new QLabel(framePlay_), "lblTime");
    trimRow->addWidget(trimBar_, 1);
    trimRow->addWidget(lblTime_);
    playLayout->addLayout(trimRow);
    auto* controlRow = Named(new QHBoxLayout, "horizontalLayout_4");
    controlRow->setSpacing(6);
    btnPlay_ = Named(new QToolButton(framePlay_), "btnPlay");
    btnPlay_->setCheckable(true);
    btnStop_ = Named(new QToolButton(framePlay_), "btnStop");
    btnMute_ = Named(new QToolButton(framePlay_), "btnMute");
    btnMute_->setCheckable(true);
    sldVolume_ = Named(new VPlayerSlider(framePlay_), "sldVolume");
    sldVolume_->setOrientation(Qt::Horizontal);
    sldVolume_->setMinimumWidth(80);
    label_ = Named(new QLabel(framePlay_), "label");
    edtStartTime_ = Named(new QTimeEdit(framePlay_), "edtStartTime");
    edtStartTime_->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    label2_ = Named(new QLabel(framePlay_), "label_2");
    edtEndTime_ = Named(new QTimeEdit(framePlay_), "edtEndTime");
    edtEndTime_->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    controlRow->addWidget(btnPlay_);
    controlRow->addWidget(btnStop_);
    controlRow->addSpacing(8);
    controlRow->addWidget(btnMute_);
    controlRow->addWidget(sldVolume_);
    controlRow->addSpacing(8);
    controlRow->addWidget(label_);
    controlRow->addWidget(edtStartTime_);
    controlRow->addWidget(label2_);
    controlRow->addWidget(edtEndTime_);
    playLayout->addLayout(controlRow);
    vertical->addWidget(framePlay_);
    vertical->addStretch(1);

    auto* bottomRow = Named(new QHBoxLayout, "horizontalLayout_5");
    cbxApplyToAll_ = Named(new QCheckBox(client), "cbxApplyToAll");
    btnDefault_ = Named(new QToolButton(client), "btnDefault");
    bottomRow->addWidget(cbxApplyToAll_);
    bottomRow->addStretch(1);
    bottomRow->addWidget(btnDefault_);
    vertical->addLayout(bottomRow);
    btnBox_ = Named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, client), "btnBox");
    vertical->addWidget(btnBox_);
    // The layout is handed to the base dialog's client area.
    setClientLayout(vertical);
}

// The time label text is only a placeholder until the timer writes the real position. The play
// tooltip follows the button's checked state, so a language change keeps "Pause" while playing.
void VKMBGMusicSettingDlg::Retranslate()
{
    cbxEnableBGMusic_->setText(tr("Enable Background Music"));
    btnBrowse_->setToolTip(tr("Browse..."));
    cbxFadeIn_->setText(tr("Fade in"));
    cbxFadeOut_->setText(tr("Fade Out"));
    cbxAutoRepeat_->setText(tr("Loop"));
    lblTime_->setText(tr("00:00:00/00:00:00"));
    btnStop_->setToolTip(tr("Stop"));
    btnMute_->setToolTip(tr("Mute"));
    label_->setText(tr("Start:"));
    label2_->setText(tr("End:"));
    cbxApplyToAll_->setText(tr("Apply to all pages"));
    btnDefault_->setText(tr("Default"));
    setWindowTitle(tr("Background Music"));
    btnPlay_->setToolTip(btnPlay_->isChecked() ? tr("Pause") : tr("Play"));
}

bool VKMBGMusicSettingDlg::event(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        Retranslate();
    return VBaseDialog::event(e);
}

// Polling starts only while the dialog is visible. Apply-to-all is cleared on every show, so it
// never carries over from an earlier use.
void VKMBGMusicSettingDlg::showEvent(QShowEvent* e)
{
    VBaseDialog::showEvent(e);
    timer_->start(kPollMs);
    cbxApplyToAll_->setChecked(false);
}

void VKMBGMusicSettingDlg::hideEvent(QHideEvent* e)
{
    VBaseDialog::hideEvent(e);
    timer_->stop();
}

// The manager is also handed to every play item in FillItem, so it must be set before SetBGMusic
// for the first preview item to get it.
void VKMBGMusicSettingDlg::SetAVManager(IAVManager* manager)
{
    manager_ = manager;
    player_->SetAudioOwner(manager);
}

bool VKMBGMusicSettingDlg::IsApplyToAll() const
{
    return cbxApplyToAll_->isChecked();
}

// The enable checkbox, apply-to-all, Default and the button box are left out, so music can be
// switched back on while everything else is off.
void VKMBGMusicSettingDlg::SetEnabledControls(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*>{framePlay_, edtMusicPath_, btnBrowse_, cbxFadeIn_, cbxFadeOut_,
                                                      cbxAutoRepeat_})
        w->setEnabled(on);
}

// Loading shows the copy without writing anything back.
void VKMBGMusicSettingDlg::ShowMusic()
{
    // Blocking these signals matters because their handlers write into both music_ and item_. The
    // volume slider and time edits are filled by the timer and by UpdateTimeEdits instead.
    const QSignalBlocker a(cbxEnableBGMusic_), b(cbxFadeIn_), c(cbxFadeOut_), d(cbxAutoRepeat_);
    cbxEnableBGMusic_->setChecked(music_->IsEnabled());
    SetEnabledControls(music_->IsEnabled());
    edtMusicPath_->setText(music_->GetFilePath());
    cbxFadeIn_->setChecked(music_->IsFadeIn());
    cbxFadeOut_->setChecked(music_->IsFadeOut());
    cbxAutoRepeat_->setChecked(music_->IsLoop());
}

bool VKMBGMusicSettingDlg::FillItem(CKMMusicPlayItem* item, const QString& path, const CBaseTime& start,
                                    const CBaseTime& end, double volume) const
{
    item->SetAVManager(manager_);
    // An empty path counts as opened, so a page without a file still gets an item. The item is
    // filled either way, and the caller decides what a failed SetFile means.
    const bool opened = path.isEmpty() || item->SetFile(path);
    item->SetPlayLength(music_->GetFourthTime());
    item->SetStartTime(start);
    item->SetEndTime(end);
    item->SetVolume(volume);
    item->SetFadeIn(music_->IsFadeIn());
    item->SetFadeOut(music_->IsFadeOut());
    item->SetAutoRepeat(music_->IsLoop());
    return opened;
}

// A null argument is ignored and the previous copy is kept. The old item is detached from the
// player before it is deleted. FillItem's result is ignored here, so a saved path that no longer
// opens still gets a preview item. Mute is always reset on load.
void VKMBGMusicSettingDlg::SetBGMusic(CKMMenuBGMusic* music)
{
    if (!music)
        return;
    delete music_;
    music_ = music->Clone();
    ShowMusic();
    player_->SetSource(nullptr);
    delete item_;
    item_ = new CKMMusicPlayItem;
    FillItem(item_, music_->GetFilePath(), music_->GetStartTime(), music_->GetEndTime(), music_->GetVolume());
    player_->SetSource(item_);
    player_->slot_SetMute(false);
    UpdateTimeEdits();
}

void VKMBGMusicSettingDlg::UpdateTimeEdits()
{
    // Blocking is required because both timeChanged handlers call back into this method.
    const QSignalBlocker a(edtStartTime_), b(edtEndTime_);
    const QTime zero(0, 0, 0);
    if (!item_) {
        for (QTimeEdit* edit : {edtStartTime_, edtEndTime_}) {
            edit->setMinimumTime(zero);
            edit->setMaximumTime(zero);
            edit->setTime(zero);
        }
        return;
    }
    const CBaseTime length = *item_->GetDuration();
    // The start limit is the length minus one second, truncated. For example, a 95.4 s track gives
    // a start maximum of 00:01:34 and an end maximum of 00:01:35. A 0.5 s track gives 0 and 1 s.
    const int startMax = std::max(0, static_cast<int>((length - 1.0).GetSeconds()));
    edtStartTime_->setMinimumTime(zero);
    edtEndTime_->setMinimumTime(zero);
    edtStartTime_->setMaximumTime(zero.addSecs(startMax));
    edtEndTime_->setMaximumTime(zero.addSecs(startMax + 1));
    edtStartTime_->setTime(zero.addSecs(static_cast<int>(item_->GetStartTime()->GetSeconds())));
    edtEndTime_->setTime(zero.addSecs(static_cast<int>(item_->GetEndTime()->GetSeconds())));
}

void VKMBGMusicSettingDlg::on_cbxEnableBGMusic_stateChanged(int state)
{
    const bool on = state == Qt::Checked;
    // When music is switched off, playback stops and one poll runs at once so the play button and
    // time label show the stop immediately. Switching on does not restart playback.
    if (!on) {
        player_->slot_Stop();
        slot_timer_trigger();
    }
    SetEnabledControls(on);
    // music_ is null until SetBGMusic, so early signals only change the controls.
    if (music_)
        music_->SetEnabled(on);
}

void VKMBGMusicSettingDlg::on_btnBrowse_clicked()
{
    const QString file = CUiSeam::getOpenFileName(this, tr("Open"), settings_->musicPath,
                                                  CAppSetting::getAudioFileFilter());
    if (file.isEmpty() || !music_)
        return;
    // Polling is paused while the new item is opened and swapped in. It resumes only when visible,
    // since hideEvent is what stops it otherwise.
    timer_->stop();
    const QString path = QDir::toNativeSeparators(file);
    auto* item = new CKMMusicPlayItem;
    // A new file is previewed over its whole length, from 0 to the music's fourth time, at volume
    // 1.0. music_'s own volume is left alone until accept copies the item's.
    if (!FillItem(item, path, 0.0, music_->GetFourthTime(), 1.0)) {
        // The page keeps the music it had; the reason is with the exception service.
        delete item;
        if (isVisible())
            timer_->start(kPollMs);
        // On failure, the path field, music_ and the current item are unchanged. Trimming the text
        // keeps an empty reason from leaving a trailing space.
        KMShowWarning(this, (tr("Invalid Audio File.") + " " + CKMMusicPlayItem::RefusalReason()).trimmed());
        return;
    }
    music_->SetFilePath(path);
    edtMusicPath_->setText(path);
    // The new item becomes the source before the old one is deleted.
    player_->SetSource(item);
    delete item_;
    item_ = item;
    if (isVisible())
        timer_->start(kPollMs);
    UpdateTimeEdits();
    // The folder is remembered only after a file opened successfully.
    settings_->musicPath = QDir::toNativeSeparators(QFileInfo(file).absolutePath());
}

void VKMBGMusicSettingDlg::on_cbxFadeIn_stateChanged(int state)
{
    // Flags go into music_ as well as item_ because FillItem reads them from music_ whenever a
    // later item is built.
    if (music_)
        music_->SetFadeIn(state == Qt::Checked);
    if (item_)
        item_->SetFadeIn(state == Qt::Checked);
}

void VKMBGMusicSettingDlg::on_cbxFadeOut_stateChanged(int state)
{
    if (music_)
        music_->SetFadeOut(state == Qt::Checked);
    if (item_)
        item_->SetFadeOut(state == Qt::Checked);
}

void VKMBGMusicSettingDlg::on_cbxAutoRepeat_stateChanged(int state)
{
    if (music_)
        music_->SetLoop(state == Qt::Checked);
    if (item_)
        item_->SetAutoRepeat(state == Qt::Checked);
}

// Only clicked drives the player, and it fires only on user action. The timer sets the checked
// state with signals blocked and sets the tooltip itself.
void VKMBGMusicSettingDlg::on_btnPlay_clicked(bool checked)
{
    if (checked)
        player_->slot_Play();
    else
        player_->slot_Pause();
}

void VKMBGMusicSettingDlg::on_btnPlay_toggled(bool checked)
{
    btnPlay_->setToolTip(checked ? tr("Pause") : tr("Play"));
}

void VKMBGMusicSettingDlg::on_btnStop_clicked()
{
    player_->slot_Stop();
}

void VKMBGMusicSettingDlg::on_trimBar_valueChanged(int value)
{
    const int maximum = trimBar_->maximum();
    const double fraction = maximum > 0 ? static_cast<double>(value) / maximum : 0.0;
    // The run state is captured before seeking, because afterwards play is restarted only if the
    // state was 0, which the timer shows as playing.
    const bool playing = player_->GetRunState() == 0;
    if (!MusicSeekNeeded(player_, trimBar_, value))
        return;
    player_->slot_Seek(static_cast<uint32_t>(player_->GetDuration().GetMilliseconds() * fraction));
    if (playing)
        player_->slot_Play();
    UpdateTimeEdits();
}

void VKMBGMusicSettingDlg::on_trimBar_sliderMoved(int value)
{
    on_trimBar_valueChanged(value);
}

void VKMBGMusicSettingDlg::on_btnMute_clicked(bool checked)
{
    player_->slot_SetMute(checked);
}

// Slider hundredths become a volume. For example, 150 becomes 1.5, and the top of the range, 400,
// becomes 4.0.
void VKMBGMusicSettingDlg::on_sldVolume_sliderMoved(int value)
{
    const double volume = value / 100.0;
    if (music_)
        music_->SetVolume(volume);
    if (item_)
        item_->SetVolume(volume);
}

// Routed to the same handler so keyboard and wheel changes also apply. The timer's own setValue is
// blocked, so mirroring never writes back.
void VKMBGMusicSettingDlg::on_sldVolume_valueChanged(int value)
{
    on_sldVolume_sliderMoved(value);
}

void VKMBGMusicSettingDlg::on_btnDefault_clicked()
{
    if (!music_)
        return;
    // A new item is built from the restored values only when a preview item exists. The volume
    // slider catches up on the next poll.
    music_->RestoreSaved();
    if (item_) {
        player_->SetSource(nullptr);
        auto* item = new CKMMusicPlayItem;
        FillItem(item, music_->GetFilePath(), music_->GetStartTime(), music_->GetEndTime(), music_->GetVolume());
        delete item_;
        item_ = item;
        player_->SetSource(item_);
    }
    ShowMusic();
    UpdateTimeEdits();
}

void VKMBGMusicSettingDlg::on_edtStartTime_timeChanged(const QTime& time)
{
    // The time edits change only the item. music_ receives the times in accept. Afterwards the
    // edits are re-read from the item.
    if (item_)
        item_->SetStartTime(KMTimeEditSeconds(time));
    UpdateTimeEdits();
}

void VKMBGMusicSettingDlg::on_edtEndTime_timeChanged(const QTime& time)
{
    if (item_)
        item_->SetEndTime(KMTimeEditSeconds(time));
    UpdateTimeEdits();
}

void VKMBGMusicSettingDlg::slot_timer_trigger()
{
    const int state = player_->GetRunState();
    {
        const QSignalBlocker block(btnPlay_);
        // State 0 shows as playing and states 1 to 3 as not playing. Any other state leaves the
        // button as it was.
        if (state == 0)
            btnPlay_->setChecked(true);
        else if (state >= 1 && state <= 3)
            btnPlay_->setChecked(false);
        btnPlay_->setToolTip(btnPlay_->isChecked() ? tr("Pause") : tr("Play"));
    }
    const CBaseTime length = player_->GetDuration();
    const CBaseTime position = player_->GetPosition();
    lblTime_->setText(KMPlayTimeText(position, length));
    // Position is put on the same 0..2000 scale as the trim bar's range.
    trimBar_->SetPosition(KMSliderPosition(position, length, 2000));
    if (music_ && item_) {
        // While a handle is held, the item's start or end follows it. For example, with a 120 s
        // track and a start ratio of 0.25, the start becomes 30 s.
        if (trimBar_->IsStartHandlePressed())
            item_->SetStartTime(length.GetSeconds() * trimBar_->GetTrimStartRatio());
        else if (trimBar_->IsEndHandlePressed())
            item_->SetEndTime(length.GetSeconds() * trimBar_->GetTrimEndRatio());
        UpdateTimeEdits();
    }
    // This guard avoids dividing by a zero length. Without a source, the end marker is placed at
    // the far right.
    if (length > 0.0) {
        trimBar_->SetTrimStart(player_->GetTrimStart().GetSeconds() / length.GetSeconds());
        trimBar_->SetTrimEnd(player_->HasSource() ? player_->GetTrimEnd().GetSeconds() / length.GetSeconds() : 1.0);
    }
    // Mirroring the player must not write a volume back.
    const QSignalBlocker blockVolume(sldVolume_);
    sldVolume_->setValue(static_cast<int>(std::lround(player_->GetVolume() * 100.0)));
    const QSignalBlocker blockMute(btnMute_);
    btnMute_->setChecked(player_->IsMuted());
}

void VKMBGMusicSettingDlg::accept()
{
    // The item's values replace the copy's only when both exist. Otherwise the copy keeps what the
    // handlers wrote directly. An empty path passes the existence check.
    if (music_ && item_) {
        // A file deleted since it was chosen: say so and change nothing.
        if (!item_->GetFilePath().isEmpty() && !QFileInfo::exists(item_->GetFilePath())) {
            KMShowWarning(this, (tr("Invalid Audio File.") + " " + CKMMusicPlayItem::RefusalReason()).trimmed());
            // Returning here keeps the dialog open.
            return;
        }
        music_->SetEnabled(cbxEnableBGMusic_->isChecked());
        music_->SetFilePath(item_->GetFilePath());
        music_->SetStartTime(*item_->GetStartTime());
        music_->SetEndTime(*item_->GetEndTime());
        music_->SetVolume(item_->GetVolume());
        music_->SetFadeIn(item_->GetFadeIn());
        music_->SetFadeOut(item_->GetFadeOut());
        music_->SetLoop(item_->GetAutoRepeat());
    }
    // This path ends in done, so the preview is released after the copy is filled.
    QDialog::accept();
}

void VKMBGMusicSettingDlg::done(int result)
{
    // Every accept and reject passes here, so playback stops on any close. Afterwards
    // GetPreviewItem returns null, while GetBGMusic still holds the edited copy.
    ReleasePreview();
    QDialog::done(result);
}

void VKMBGMusicSettingDlg::ReleasePreview()
{
    // The source is cleared before the item is deleted. item_ is nulled so the destructor's delete
    // does nothing and later null checks skip the item.
    player_->SetSource(nullptr);
    player_->slot_Stop();
    delete item_;
    item_ = nullptr;
}
