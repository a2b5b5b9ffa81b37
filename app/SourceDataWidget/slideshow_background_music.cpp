// The slideshow editor's background music: the file, volume, fades, loop,
// the trim range and the music preview.
#include "VKMSlideShowEditDlg.h"

#include "CUiSeam.h"
#include "KMMusicSeekNeeded.h"
#include "vkmframeplayer.h"
#include "VKMVideoTrimBar.h"
#include "vplayerslider.h"
#include "VRichMessageBox.h"
#include "base_exception.h"
#include "cappsetting.h"
#include "cbasetime.h"
#include "ckmmusicplayer.h"
#include "ckmmusicplayitem.h"
#include "ckmpicgroupitem.h"
#include "ckmpicitem.h"
#include "kmslideshowform.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>

#include <cmath>

using namespace KMSlideShowForm;

// ---------------------------------------------------------------- music

void VKMSlideShowEditDlg::LoadMusicSettings()
{
    if (!workingCopy_ || !musicItem_)
        throw CBaseException(KALVO_ERR_BAD_POINTER, "Bad pointer", __LINE__, kSource);
    Form& f = *ui_;
    const bool on = workingCopy_->IsBGMusicOn();
    {
        // The four boxes are set with their signals blocked, so loading does not reach their
        // stateChanged handlers and writes nothing back into the music item or the working copy.
        const QSignalBlocker b0(f.cbxEnableBGMusic), b1(f.cbxFadeIn), b2(f.cbxFadeOut), b3(f.cbxAutoRepeat);
        f.cbxEnableBGMusic->setChecked(on);
        f.cbxFadeIn->setChecked(musicItem_->GetFadeIn());
        f.cbxFadeOut->setChecked(musicItem_->GetFadeOut());
        f.cbxAutoRepeat->setChecked(musicItem_->GetAutoRepeat());
    }
    f.edtMusicPath->setEnabled(on);
    f.edtMusicPath->setText(QDir::toNativeSeparators(musicItem_->GetFilePath()));
    // Every music control follows the enable box, so with background music off none of them can
    // change the item.
    for (QWidget* w : {static_cast<QWidget*>(f.btnBrowse), static_cast<QWidget*>(f.btnMute),
                       static_cast<QWidget*>(f.sldVolume), static_cast<QWidget*>(f.cbxFadeIn),
                       static_cast<QWidget*>(f.cbxFadeOut), static_cast<QWidget*>(f.cbxAutoRepeat),
                       static_cast<QWidget*>(f.btnPlayMusic), static_cast<QWidget*>(f.btnStopMusic),
                       static_cast<QWidget*>(f.trimBar)})
        w->setEnabled(on);
    {
        const QSignalBlocker block(f.sldVolume);
        // The item keeps volume as a fraction and the slider shows percent: 0.755 becomes 75.5 and
        // rounds to 76. The block keeps the slider's valueChanged handler from storing the rounded
        // value back.
        f.sldVolume->setValue(int(std::lround(musicItem_->GetVolume() * 100.0)));
    }
    // The player is bound to the item only while background music is on; with it off HasSource is
    // false, and slot_check_musicPlayer then leaves the volume slider and end handle alone.
    musicPlayer_->SetSource(on ? musicItem_ : nullptr);
}

void VKMSlideShowEditDlg::on_cbxEnableBGMusic_stateChanged(int state)
{
    if (!workingCopy_)
        return;
    const bool on = state == Qt::Checked;
    // Nothing is stored or reloaded when the box already matches the working copy.
    if (on == workingCopy_->IsBGMusicOn())
        return;
    workingCopy_->SetBGMusicOn(on);
    try {
        // LoadMusicSettings throws when the music item is missing; the catch keeps that from
        // leaving the handler.
        LoadMusicSettings();
    }
    KALVO_CATCH_ALL(kSource)
}

void VKMSlideShowEditDlg::on_btnBrowse_clicked()
{
    // The dialog opens in the folder of the last accepted file, kept in settings_->musicPath.
    const QString chosen =
        CUiSeam::getOpenFileName(this, tr("Open"), settings_->musicPath, CAppSetting::getAudioFileFilter());
    ui_->btnBrowse->setChecked(false);
    // A cancelled dialog returns an empty string, and nothing changes.
    if (chosen.isEmpty() || !musicItem_)
        return;
    // Polling stops and the player is unbound before the item takes another file, so
    // slot_check_musicPlayer never reads a half-changed item; both are restored at the end.
    musicTimer_->stop();
    const QString path = QDir::toNativeSeparators(chosen);
    musicPlayer_->SetSource(nullptr);
    // An accepted file starts with fade in, fade out and repeat all on, whatever the previous file
    // had.
    if (musicItem_->SetFile(path)) {
        musicItem_->SetFadeIn(true);
        musicItem_->SetFadeOut(true);
        musicItem_->SetAutoRepeat(true);
        try {
            LoadMusicSettings();
        }
        KALVO_CATCH_ALL(kSource)
        ui_->edtMusicPath->setText(path);
        settings_->musicPath = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
    } else {
        // The music that was there stays, with its own settings.
        VRichMessageBox box(this, QDialogButtonBox::Ok, VRichMessageBox::Warning, VRichMessageBox::Caption);
        // The file name and the refusal reason are joined by a space; trimmed drops it when the
        // reason is empty.
        box.setText((tr("The file \"%1\" cannot be used as background music.").arg(QFileInfo(path).fileName()) +
                     " " + CKMMusicPlayItem::RefusalReason())
                        .trimmed());
        box.exec();
    }
    // The player is rebound on both paths, by the same rule LoadMusicSettings uses.
    musicPlayer_->SetSource(workingCopy_ && workingCopy_->IsBGMusicOn() ? musicItem_ : nullptr);
    if (isVisible())
        musicTimer_->start(kPollMs);
}

void VKMSlideShowEditDlg::on_btnMute_clicked(bool checked)
{
    musicPlayer_->slot_SetMute(checked);
}

void VKMSlideShowEditDlg::SetVolumeFromSlider(int value)
{
    // Both slider signals end here: a value of 50 stores 0.5.
    if (musicItem_)
        musicItem_->SetVolume(value / 100.0);
}

void VKMSlideShowEditDlg::on_sldVolume_sliderMoved(int value)
{
    SetVolumeFromSlider(value);
}

void VKMSlideShowEditDlg::on_sldVolume_valueChanged(int value)
{
    SetVolumeFromSlider(value);
}

void VKMSlideShowEditDlg::on_cbxFadeIn_stateChanged(int state)
{
    if (musicItem_)
        musicItem_->SetFadeIn(state == Qt::Checked);
}

void VKMSlideShowEditDlg::on_cbxFadeOut_stateChanged(int state)
{
    if (musicItem_)
        musicItem_->SetFadeOut(state == Qt::Checked);
}

void VKMSlideShowEditDlg::on_cbxAutoRepeat_stateChanged(int state)
{
    if (musicItem_)
        musicItem_->SetAutoRepeat(state == Qt::Checked);
}

void VKMSlideShowEditDlg::on_btnPlayMusic_clicked(bool checked)
{
    // A file gone since it was chosen plays nothing: the user is told why.
    if (checked && musicItem_ && !musicItem_->GetFilePath().isEmpty() &&
        !QFileInfo(musicItem_->GetFilePath()).isFile()) {
        {
            // Unchecked with signals blocked, so the toggled handler does not run; the next poll
            // of slot_check_musicPlayer sets the tooltip.
            const QSignalBlocker block(ui_->btnPlayMusic);
            ui_->btnPlayMusic->setChecked(false);
        }
        VRichMessageBox box(this, QDialogButtonBox::Ok, VRichMessageBox::Warning, VRichMessageBox::Caption);
        box.setObjectName("musicMissingBox");
        box.setText(tr("The music file \"%1\" is missing: it was moved, renamed or deleted.")
                        .arg(QDir::toNativeSeparators(musicItem_->GetFilePath())));
        box.exec();
        return;
    }
    if (checked) {
        // The frame preview is stopped first, so it and the music never play together.
        framePlayer_->Stop();
        musicPlayer_->slot_Play();
    } else {
        musicPlayer_->slot_Pause();
    }
}

void VKMSlideShowEditDlg::on_btnPlayMusic_toggled(bool checked)
{
    // The tooltip names what a click would do: pause while checked, play otherwise.
    ui_->btnPlayMusic->setToolTip(checked ? Shown(tr("@Pause")) : tr("Play"));
}

void VKMSlideShowEditDlg::on_btnStopMusic_clicked()
{
    musicPlayer_->slot_Stop();
}

void VKMSlideShowEditDlg::on_trimBar_valueChanged(int value)
{
    SeekMusicPlayer(value);
}

void VKMSlideShowEditDlg::on_trimBar_sliderMoved(int value)
{
    SeekMusicPlayer(value);
}

void VKMSlideShowEditDlg::SeekMusicPlayer(int value)
{
    // An empty bar counts as maximum 1, so there is no division by zero. With value 250 of 1000
    // and 120 s of music, the seek goes to 0.25 × 120 × 1000 = 30000 ms.
    const int maximum = ui_->trimBar->maximum() > 0 ? ui_->trimBar->maximum() : 1;
    const double fraction = double(value) / maximum;
    // The run state is read before the seek, and play is resumed after it only when the state was
    // 0 before.
    const bool playing = musicPlayer_->GetRunState() == 0;
    // The seek happens only when KMMusicSeekNeeded returns true for this value.
    if (KMMusicSeekNeeded(musicPlayer_, ui_->trimBar, value)) {
        musicPlayer_->slot_Seek(uint32_t(musicPlayer_->GetDuration().GetSeconds() * 1000.0 * fraction));
        if (playing)
            musicPlayer_->slot_Play();
    }
}

// Runs on musicTimer_'s polls: the buttons, time label, bar, volume and trim length follow the
// player, and a dragged trim handle is written into the item.
void VKMSlideShowEditDlg::slot_check_musicPlayer()
{
    Form& f = *ui_;
    {
        const QSignalBlocker block(f.btnPlayMusic);
        // Blocked, so setting the check from the player does not go through the toggled handler;
        // the tooltip is updated by the direct call below instead.
        f.btnPlayMusic->setChecked(musicPlayer_->GetRunState() == 0);
    }
    on_btnPlayMusic_toggled(f.btnPlayMusic->isChecked());
    const double length = musicPlayer_->GetDuration().GetSeconds();
    const double position = musicPlayer_->GetPosition().GetSeconds();
    f.lblTime->setText(Hms(CBaseTime(position)) + "/" + Hms(CBaseTime(length)));
    f.trimBar->SetPosition(BarPosition(position, length));
    if (musicItem_) {
        const double musicLength = musicItem_->GetDuration()->GetSeconds();
        // While a handle is held its ratio becomes the stored time: a start handle at 0.2 on 150 s
        // of music stores 30 s.
        if (f.trimBar->IsStartHandlePressed())
            musicItem_->SetStartTime(CBaseTime(musicLength * f.trimBar->GetTrimStartRatio()));
        else if (f.trimBar->IsEndHandlePressed())
            musicItem_->SetEndTime(CBaseTime(musicLength * f.trimBar->GetTrimEndRatio()));
        // The handles are then set from what the item stored. Music of zero length shows the full
        // range 0 to 1 rather than dividing by zero, and without a bound source the end handle
        // stays at 1.0.
        if (musicLength > 0.0) {
            f.trimBar->SetTrimStart(musicItem_->GetStartTime()->GetSeconds() / musicLength);
            f.trimBar->SetTrimEnd(musicPlayer_->HasSource() ? musicItem_->GetEndTime()->GetSeconds() / musicLength
                                                            : 1.0);
        } else {
            f.trimBar->SetTrimStart(0.0);
            f.trimBar->SetTrimEnd(1.0);
        }
    }
    // The slider mirrors the stored volume only while music is bound, and
    // without reaching its own handler: the mirror must never store a value.
    if (musicPlayer_->HasSource()) {
        const QSignalBlocker block(f.sldVolume);
        // A slider the user is holding is not moved under their hand.
        if (!f.sldVolume->isSliderDown())
            f.sldVolume->setValue(int(std::lround(musicPlayer_->GetVolume() * 100.0)));
    }
    {
        const QSignalBlocker block(f.btnMute);
        f.btnMute->setChecked(musicPlayer_->IsMuted());
    }
    // Without a music item the trim length reads as zero.
    CBaseTime trimmed = musicItem_ ? musicItem_->GetTrimmedLength() : CBaseTime(0.0);
    f.lblTrimLength->setText(Shown(tr("@Trim Length: %1")).arg(Hms(trimmed)));
}
