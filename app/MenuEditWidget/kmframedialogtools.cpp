/*
 * Helpers over the shared background-frame form that both dialogs call with their own player and
 * element. They enable the choice controls according to the checked radio button. They show paths
 * and clip times without firing the time edits' slots. On each poll they keep the play button,
 * time label and trim bar following the player, and they seek the player when the trim bar moves
 * far enough. KMShowTrimState decides whether the frame tools and trim handles are on, and
 * KMFollowPlayer does nothing while those tools are off.
 */
#include "kmframedialogtools.h"

#include "Ui_VKMBGFrameSettingDlg.h"
#include "vkmframeplayer.h"
#include "VKMVideoTrimBar.h"
#include "VRichMessageBox.h"
#include "ckmvideoplayer.h"

#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTime>
#include <QTimeEdit>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstdlib>

bool KMSeekNeeded(VKMFramePlayer* player, VKMVideoTrimBar* bar, double fraction)
{
    if (!player || player->IsEmpty())
        return false;
    const double lengthMs = player->GetDuration().GetMilliseconds();
    const double target = static_cast<int64_t>(fraction * lengthMs);
    const double position = player->GetPositionMs();
    // Example: for 60000 ms of media at fraction 0.5, the target is 30000 ms. With a pixel ratio
    // of 0.01 the threshold is 60000 × 0.01 × 0.125 = 75 ms, so a position of 29950 ms is not
    // sought but 29900 ms is.
    return std::fabs(target - position) >= lengthMs * bar->GetPixelRatio() * 0.125;
}

void KMShowChoicePaths(Ui_VKMBGFrameSettingDlg& ui, const QString& video, const QString& picture)
{
    ui.edtVideoPath->setText(QDir::toNativeSeparators(video));
    ui.edtPicturePath->setText(QDir::toNativeSeparators(picture));
}

void KMUpdateChoiceControls(Ui_VKMBGFrameSettingDlg& ui, bool videoOpen)
{
    bool video, frame, picture, all;
    // With no radio button checked, nothing changes. The video choice enables the clip settings
    // only when a video is open and its path is set.
    if (ui.rbtnDefault->isChecked()) {
        video = frame = picture = all = false;
    } else if (ui.rbtnVideo->isChecked()) {
        video = true;
        frame = videoOpen && !ui.edtVideoPath->text().isEmpty();
        picture = false;
        all = true;
    } else if (ui.rbtnPicture->isChecked()) {
        video = frame = false;
        picture = all = true;
    } else {
        return;
    }
    ui.edtVideoPath->setEnabled(video);
    ui.btnBrowseVideo->setEnabled(video);
    ui.frameVideoSetting->setEnabled(frame);
    ui.edtPicturePath->setEnabled(picture);
    ui.btnBrowsePicture->setEnabled(picture);
    ui.cbxApplyToAll->setEnabled(all);
}

void KMShowClipTimes(Ui_VKMBGFrameSettingDlg& ui, bool has, const CBaseTime& length, const CBaseTime& start,
                     const CBaseTime& end)
{
    const QSignalBlocker blockStart(ui.edtStartTime);
    const QSignalBlocker blockEnd(ui.edtEndTime);
    const QTime zero(0, 0, 0);
    if (!has) {
        for (QTimeEdit* edit : {ui.edtStartTime, ui.edtEndTime}) {
            edit->setMinimumTime(zero);
            edit->setMaximumTime(zero);
            edit->setTime(zero);
        }
        return;
    }
    // Media under a second has no room for a start: both limits stay >= 0.
    const int startMax = std::max(0, static_cast<int>((length - 1.0).GetSeconds()));
    ui.edtStartTime->setMinimumTime(zero);
    ui.edtEndTime->setMinimumTime(zero);
    // Example: a length of 90.4 s gives startMax 89, so the start may reach 00:01:29 and the end
    // 00:01:30; seconds are truncated.
    ui.edtStartTime->setMaximumTime(zero.addSecs(startMax));
    ui.edtEndTime->setMaximumTime(zero.addSecs(startMax + 1));
    ui.edtStartTime->setTime(zero.addSecs(static_cast<int>(start.GetSeconds())));
    ui.edtEndTime->setTime(zero.addSecs(static_cast<int>(end.GetSeconds())));
}

double KMTimeEditSeconds(const QTime& time)
{
    return time.hour() * 3600.0 + time.minute() * 60.0 + time.second();
}

QSize KMSnapshotSize(uint32_t displayWidth, uint32_t displayHeight)
{
    if (displayWidth == 0 || displayHeight == 0)
        return QSize(-1, -1);
    // Example: 1920 × 1080 gives 720 × 405.
    return QSize(720, static_cast<int>(720.0 * displayHeight / displayWidth));
}

void KMShowWarning(QWidget* parent, const QString& text)
{
    VRichMessageBox box(parent, QDialogButtonBox::Ok, VRichMessageBox::Warning, VRichMessageBox::Caption);
    box.setText(text);
    box.setDefaultButton(QDialogButtonBox::Ok);
    box.exec();
}

QString KMPlayTimeText(const CBaseTime& position, const CBaseTime& length)
{
    return QString::fromStdString(FormatTimeHms(position)) + "/" + QString::fromStdString(FormatTimeHms(length));
}

int KMSliderPosition(const CBaseTime& position, const CBaseTime& length, int range)
{
    if (length <= 0.0)
        return 0;
    // Example: 30 s of 120 s over a range of 2000 gives 500.
    return static_cast<int>(position.GetSeconds() / length.GetSeconds() * range);
}

void KMShowTrimState(Ui_VKMBGFrameSettingDlg& ui, bool tool, bool trim)
{
    // Trimming is forced off while the enabled still option is checked or the default is chosen.
    if (ui.cbxUseVideoFrame->isEnabled() && ui.cbxUseVideoFrame->isChecked())
        trim = false;
    if (ui.rbtnDefault->isChecked())
        trim = false;
    ui.frameTool->setEnabled(tool);
    if (!tool) {
        // The poll stops following the player: nothing plays any more, so
        // the time and position of the previous choice must not stay.
        ui.lblPlayTime->setText(KMPlayTimeText(0.0, 0.0));
        ui.trimBar->SetPosition(0);
    }
    ui.trimBar->SetHandlesVisible(trim, trim);
    ui.trimBar->SetTrimEnabled(trim);
    ui.trimBar->update();
}

bool KMFollowPlayer(Ui_VKMBGFrameSettingDlg& ui, VKMFramePlayer* player, CBaseTime& length)
{
    if (!ui.frameTool->isEnabled())
        return false;
    if (player->IsEndOfMedia())
        player->Stop();
    const int state = player->GetRunState();
    // Run state 0, which KMSeekToTrimBar also treats as playing, checks the play button; states 1
    // to 3 uncheck it; any other value leaves it unchanged.
    if (state == 0)
        ui.btnPlay->setChecked(true);
    else if (state >= 1 && state <= 3)
        ui.btnPlay->setChecked(false);
    length = player->GetDuration();
    const CBaseTime position = player->GetPositionMs() / 1000.0;
    ui.lblPlayTime->setText(KMPlayTimeText(position, length));
    ui.trimBar->SetPosition(KMSliderPosition(position, length, 2000));
    return true;
}

void KMBindPreview(VKMFramePlayer* player, IKMPlaySourceItem* item)
{
    player->OpenSource(item);
    if (!item)
        if (CKMVideoPlayer* video = player->GetVideoPlayer())
            video->RefreshFrame();
}

bool KMSeekToTrimBar(Ui_VKMBGFrameSettingDlg& ui, VKMFramePlayer* player, int value)
{
    const int maximum = ui.trimBar->maximum();
    // A bar with no range seeks to the start.
    const double fraction = maximum > 0 ? static_cast<double>(value) / maximum : 0.0;
    // Read before the seek so that a player in state 0 is told to play again afterwards.
    const bool playing = player->GetRunState() == 0;
    if (!KMSeekNeeded(player, ui.trimBar, fraction))
        return false;
    player->Seek(static_cast<uint32_t>(fraction * player->GetDuration().GetMilliseconds()));
    if (playing)
        player->Play();
    return true;
}
