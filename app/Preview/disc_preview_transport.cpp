// The disc preview's transport: the position slider and its seek, the time
// label, chapter steps, play, stop and volume, and the tooltips over them.
#include "vkmdvdpreviewplayer.h"

#include "kmplayertypes.h"
#include "vkmframeplayer.h"
#include "vplayerslider.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using namespace KMDVDPreviewNavigation;

// ---- Transport ------------------------------------------------------------------

int VKMDVDPreviewPlayer::TargetMs(int value) const
{
    // Maps a slider value to an absolute player time in ms: the start plus the value's share of
    // the duration. For example, maximum 1000, value 250, start 2 s and duration 60 s give (2 +
    // 0.25*60)*1000 = 17000.
    double duration = frmPlayer_->GetDuration().GetSeconds();
    double start = frmPlayer_->GetStartTime().GetSeconds();
    return static_cast<int>(std::trunc((start + double(value) / sldPlayer_->maximum() * duration) * 1000.0));
}

bool VKMDVDPreviewPlayer::SeekNeeded(int value) const
{
    // A seek is wanted only when the target lies at least an eighth of the handle ratio's share of
    // the length away from positionMs_. For example, ratio 0.02 on 60 s gives 0.02*60000*0.125 =
    // 150 ms, so smaller moves do not seek.
    double durationMs = frmPlayer_->GetDuration().GetSeconds() * 1000.0;
    double threshold = sldPlayer_->GetHandleRatio() * durationMs * 0.125;
    return std::fabs(double(TargetMs(value)) - double(positionMs_)) >= threshold;
}

void VKMDVDPreviewPlayer::SeekTo(int value)
{
    // The state is read before seeking; only an item that was playing is set playing again
    // afterwards.
    int state = frmPlayer_->GetRunState();
    int target = TargetMs(value);
    // seekTime_ and seekPending_ let the paused display show the target until play, stop or an
    // empty player clears them.
    seekTime_ = target / 1000.0;
    seekPending_ = true;
    // A negative target is clamped to 0, since Seek takes an unsigned value.
    frmPlayer_->Seek(static_cast<uint32_t>(std::max(0, target)));
    if (state == KM_PLAYER_PLAYING)
        frmPlayer_->Play();
}

void VKMDVDPreviewPlayer::on_sldPlayer_sliderMoved(int value)
{
    // Drags are coalesced: only the latest value is kept, and a running timer is not restarted, so
    // at most one seek fires per kSeekDelayMs.
    if (frmPlayer_->GetRunState() == KM_PLAYER_CLOSED || !SeekNeeded(value))
        return;
    dragValue_ = value;
    if (!seekTimer_->isActive())
        seekTimer_->start(kSeekDelayMs);
}

void VKMDVDPreviewPlayer::slot_OnCheckPlaySliderTimerTrigger()
{
    // The need is checked again when the timer fires, because the position may have moved on
    // during the delay.
    if (SeekNeeded(dragValue_))
        SeekTo(dragValue_);
    seekTimer_->stop();
}

void VKMDVDPreviewPlayer::on_sldPlayer_valueChanged(int value)
{
    // Every setValue made by the tick blocks signals, so only the user's clicks and keys seek from
    // here.
    if (!frmPlayer_->IsEmpty() && frmPlayer_->GetRunState() != KM_PLAYER_CLOSED && SeekNeeded(value))
        SeekTo(value);
}

QString VKMDVDPreviewPlayer::TimeText(double seconds) const
{
    return QString::fromStdString(FormatTimeWithMs(CBaseTime(seconds), false));
}

void VKMDVDPreviewPlayer::ResetTimeLabel()
{
    lblPlayTime_->setText(QStringLiteral("00:00:00.000/00:00:00.000"));
}

void VKMDVDPreviewPlayer::ShowVolume()
{
    int volume = frmPlayer_->GetVolume();
    if (!sldVolume_->hasFocus() && sldVolume_->value() != volume) {
        sldVolume_->blockSignals(true);
        sldVolume_->setValue(volume);
        sldVolume_->blockSignals(false);
    }
    btnVolume_->blockSignals(true);
    btnVolume_->setChecked(muted_ || volume == 0);
    btnVolume_->blockSignals(false);
}

// Runs in a fixed order. An open failure ends the media at once. An empty player resets the
// display and sets the volume to a quarter of the slider's range. In a menu the time stays at zero
// and only the end of media is watched. Otherwise the position is derived and the slider moves
// unless a drag is pending; reaching the end stops the player.
void VKMDVDPreviewPlayer::slot_OnUpdatePlayerTime()
{
    RefreshControlEnables();
    if (openFailed_) {
        openFailed_ = false;
        EndOfMedia();
        return;
    }
    if (frmPlayer_->IsEmpty()) {
        seekTime_ = 0.0;
        seekPending_ = false;
        ResetTimeLabel();
        sldPlayer_->blockSignals(true);
        sldPlayer_->setValue(0);
        sldPlayer_->blockSignals(false);
        muted_ = false;
        sldVolume_->setValue(sldVolume_->maximum() / 4);
        return;
    }
    if (inMenu_) {
        seekTime_ = 0.0;
        seekPending_ = false;
        ResetTimeLabel();
        sldPlayer_->setEnabled(false);
        sldPlayer_->blockSignals(true);
        sldPlayer_->setValue(0);
        sldPlayer_->blockSignals(false);
        ShowVolume();
        if (frmPlayer_->IsEndOfMedia() && frmPlayer_->Stop())
            EndOfMedia();
        return;
    }
    sldPlayer_->setEnabled(controlsEnabled_);
    CBaseTime duration = frmPlayer_->GetDuration();
    double seconds = duration.GetSeconds();
    int startMs = frmPlayer_->GetStartTime().GetMilliseconds();
    int state = frmPlayer_->GetRunState();
    int position = 0;
    // Stopped shows 0; paused after a seek shows the seek target; otherwise the player position is
    // taken relative to the item's start.
    if (state == KM_PLAYER_STOPPED)
        position = 0;
    else if (state == KM_PLAYER_PAUSED && seekPending_)
        position = seekTime_.GetMilliseconds();
    else
        position = frmPlayer_->GetPositionMs() - startMs;
    // The threshold compares with where the player is, not with the drag
    // target shown meanwhile, or the pending seek would never be needed.
    positionMs_ = static_cast<uint32_t>(std::max(0, position));
    // While a drag is pending, the label shows the drag target rather than the player position.
    if (seekTimer_->isActive())
        position = TargetMs(dragValue_);
    if (!seekTimer_->isActive()) {
        // A media without length keeps the slider at its start.
        int value = seconds > 0.0 ? static_cast<int>(std::trunc(sldPlayer_->maximum() * position / 1000.0 / seconds)) : 0;
        sldPlayer_->blockSignals(true);
        sldPlayer_->setValue(value);
        sldPlayer_->blockSignals(false);
    }
    lblPlayTime_->setText(QStringLiteral("%1/%2").arg(TimeText(position / 1000.0), TimeText(seconds)));
    ShowVolume();
    bool pastEnd = duration.GetMilliseconds() > 0 && position >= duration.GetMilliseconds();
    // EndOfMedia runs only when Stop reports success, so a failed stop does not end the media.
    if ((frmPlayer_->IsEndOfMedia() || pastEnd) && frmPlayer_->Stop())
        EndOfMedia();
}

void VKMDVDPreviewPlayer::RefreshControlEnables()
{
    int state = frmPlayer_->GetRunState();
    // In menus the button is made non-checkable and acts as OK, so only the transport form mirrors
    // the playing state.
    if (btnPlay_->isCheckable())
        btnPlay_->setChecked(state == KM_PLAYER_PLAYING);
    if (inMenu_)
        nextEnabled_ = previousEnabled_ = false;
    if (!frmPlayer_->IsEmpty()) {
        sldPlayer_->setEnabled(controlsEnabled_ && (state == KM_PLAYER_PLAYING || state == KM_PLAYER_PAUSED));
        sldVolume_->setEnabled(controlsEnabled_ && state != KM_PLAYER_CLOSED);
        if (!inMenu_ && (state == KM_PLAYER_PLAYING || state == KM_PLAYER_PAUSED))
            ChapterStep(CBaseTime(frmPlayer_->GetPositionMs() / 1000.0));
        btnNext_->setEnabled(controlsEnabled_ && nextEnabled_);
        btnPreNext_->setEnabled(controlsEnabled_ && previousEnabled_);
    }
    btnVolume_->blockSignals(true);
    btnVolume_->setChecked(muted_);
    btnVolume_->blockSignals(false);
    RefreshRemotePad();
}

// Keeps chapterIndex_ in step with position p and sets which steps are allowed. Before the first
// start only Next is on; past the last start only Previous. In between, the index moves at most
// one chapter per call. For example, starts 0, 10 and 20 s, index 0 and p 12 s give j 1, and 12 >
// 10 moves the index to 1.
void VKMDVDPreviewPlayer::ChapterStep(const CBaseTime& p)
{
    const int n = static_cast<int>(chapterStarts_.size());
    if (n == 0)
        return;
    if (n == 1) {
        nextEnabled_ = previousEnabled_ = false;
    } else if (p < chapterStarts_.front()) {
        nextEnabled_ = true;
        previousEnabled_ = false;
        chapterIndex_ = 0;
    } else if (p > chapterStarts_.back()) {
        previousEnabled_ = true;
        nextEnabled_ = false;
        chapterIndex_ = n - 1;
    } else {
        nextEnabled_ = previousEnabled_ = true;
        if (!jumped_) {
            int j = std::min(chapterIndex_ + 1, n - 1);
            if (p > chapterStarts_[static_cast<size_t>(j)])
                chapterIndex_ = j;
            else if (p < chapterStarts_[static_cast<size_t>(chapterIndex_)])
                chapterIndex_ = std::max(0, chapterIndex_ - 1);
        }
    }
    // A jump's index is held for exactly one tick, then normal tracking resumes.
    jumped_ = false;
}

void VKMDVDPreviewPlayer::JumpToChapter(int index)
{
    const int n = static_cast<int>(chapterStarts_.size());
    if (n == 0)
        return;
    chapterIndex_ = std::max(0, std::min(index, n - 1));
    jumped_ = true;
    int state = frmPlayer_->GetRunState();
    // Adding 5 ms lands just past the chapter start. For the last chapter, that makes p compare
    // greater than the last start, so ChapterStep turns Next off.
    frmPlayer_->Seek(static_cast<uint32_t>(chapterStarts_[static_cast<size_t>(chapterIndex_)].GetMilliseconds() + 5));
    if (state == KM_PLAYER_PLAYING)
        frmPlayer_->Play();
}

void VKMDVDPreviewPlayer::on_btnPreNext_clicked()
{
    // Steps outside the list are clamped by JumpToChapter, so Previous from the first chapter
    // seeks to its start again.
    JumpToChapter(chapterIndex_ - 1);
}

void VKMDVDPreviewPlayer::on_btnNext_clicked()
{
    JumpToChapter(chapterIndex_ + 1);
}

void VKMDVDPreviewPlayer::on_btnPlay_clicked(bool checked)
{
    seekTime_ = 0.0;
    seekPending_ = false;
    // In a menu, Play presses the lit button, as Enter does.
    if (inMenu_) {
        PressLit();
        return;
    }
    // Leaving a menu restores the checkable play/pause form of the button.
    btnPlay_->setCheckable(true);
    if (checked) {
        if (frmPlayer_->Play())
            btnPlay_->setToolTip(tr("Pause"));
    } else if (frmPlayer_->Pause()) {
        btnPlay_->setToolTip(tr("Play"));
    }
    btnPlay_->setChecked(checked);
}

void VKMDVDPreviewPlayer::on_btnStop_clicked()
{
    seekTime_ = 0.0;
    seekPending_ = false;
    if (frmPlayer_->Stop()) {
        btnPlay_->setChecked(false);
        btnPlay_->setToolTip(tr("Play"));
    }
    if (!stopped_)
        StartPlayback();
}

void VKMDVDPreviewPlayer::slot_AudioValueChanged()
{
    int value = sldVolume_->value();
    frmPlayer_->SetVolume(value);
    btnVolume_->blockSignals(true);
    btnVolume_->setChecked(muted_ || value == 0);
    btnVolume_->blockSignals(false);
}

void VKMDVDPreviewPlayer::on_btnVolume_toggled(bool checked)
{
    // Only a real change of muted_ acts, so the pre-mute volume is saved once per mute. Checking
    // the button with signals blocked never reaches here.
    if (checked == muted_)
        return;
    muted_ = checked;
    if (checked) {
        volumeBeforeMute_ = sldVolume_->value();
        sldVolume_->setValue(0);
    } else {
        sldVolume_->setValue(volumeBeforeMute_);
    }
}

void VKMDVDPreviewPlayer::EnableControls(bool on)
{
    controlsEnabled_ = on;
    if (!on) {
        // Disabling also unbinds the item, so nothing keeps playing behind disabled controls.
        frmPlayer_->OpenSource(nullptr);
        ResetTimeLabel();
    }
    for (QWidget* w : {static_cast<QWidget*>(btnPlay_), static_cast<QWidget*>(btnStop_),
                       static_cast<QWidget*>(btnPreNext_), static_cast<QWidget*>(btnNext_),
                       static_cast<QWidget*>(btnVolume_), static_cast<QWidget*>(sldPlayer_),
                       static_cast<QWidget*>(sldVolume_)})
        w->setEnabled(on);
    // Runs after the blanket setEnabled, so the slider, volume and chapter buttons are narrowed
    // again by run state and chapter position.
    RefreshControlEnables();
}

bool VKMDVDPreviewPlayer::eventFilter(QObject* watched, QEvent* event)
{
    QEvent::Type type = event->type();
    // Only mouse moves, wheel and presses drive tooltips; every event is still passed on and never
    // consumed.
    if (type != QEvent::MouseMove && type != QEvent::Wheel && type != QEvent::MouseButtonPress)
        return QWidget::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    QPoint local = type == QEvent::Wheel ? static_cast<QWheelEvent*>(event)->position().toPoint()
                                         : static_cast<QMouseEvent*>(event)->pos();
    QPoint global = widget ? widget->mapToGlobal(local) : QPoint();
    // The volume tip shows over either the slider or its button, but only while the pointer lies
    // on the slider; while muted it reads 0.
    if (watched == sldVolume_ || watched == btnVolume_) {
        QPoint onSlider = sldVolume_->mapFromGlobal(global);
        if (sldVolume_->rect().contains(onSlider))
            QToolTip::showText(global, tr("Volume:") + QStringLiteral(" %1").arg(muted_ ? 0 : sldVolume_->value()),
                               sldVolume_);
        else
            QToolTip::hideText();
    } else if (watched == sldPlayer_ && sldPlayer_->isEnabled() && !frmPlayer_->IsEmpty()) {
        double duration = frmPlayer_->GetDuration().GetSeconds();
        // The time under the pointer is its share of the width. For example, width 400, x 100 and
        // 60 s give 15 s; a zero width gives -1, which hides the tip.
        double at = sldPlayer_->width() > 0 ? duration / sldPlayer_->width() * local.x() : -1.0;
        if (sldPlayer_->rect().contains(local) && at >= 0.0 && at <= duration)
            QToolTip::showText(global, TimeText(at), sldPlayer_);
        else
            QToolTip::hideText();
    }
    return QWidget::eventFilter(watched, event);
}
