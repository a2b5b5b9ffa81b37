// What the background and title thumbnail dialogs share on their common
// form: the seek rule of the trim bar, enabling the choice controls, the
// time edits, the snapshot size and the warning box.
#pragma once

#include "Ui_VKMBGFrameSettingDlg.h"
#include "VKMVideoTrimBar.h"
#include "cbasetime.h"
#include "vkmframeplayer.h"

#include <QSize>
#include <QString>

class QWidget;

// True when the player holds media and the fraction of its length lies far
// enough from the position (an eighth of the handle's share of the groove).
bool KMSeekNeeded(VKMFramePlayer* player, VKMVideoTrimBar* bar, double fraction);
// Enables the path, video and picture controls by the checked choice; the
// clip and still options only while a chosen video is open (`videoOpen`).
void KMUpdateChoiceControls(Ui_VKMBGFrameSettingDlg& ui, bool videoOpen);
// The path fields as the edited element has them: its own video or picture
// for those choices, empty otherwise (never another page's or title's).
void KMShowChoicePaths(Ui_VKMBGFrameSettingDlg& ui, const QString& video, const QString& picture);
// Shows a clip in the time edits without their slots running; `has` false
// sets every limit and value to 00:00:00.
void KMShowClipTimes(Ui_VKMBGFrameSettingDlg& ui, bool has, const CBaseTime& length, const CBaseTime& start,
                     const CBaseTime& end);
// Enables the frame tools and, where the media can be trimmed and no still
// or default is chosen, the trim bar with its handles.
void KMShowTrimState(Ui_VKMBGFrameSettingDlg& ui, bool tool, bool trim);
// Follows the player on the form: the play button, the time label and the
// bar position. False (nothing shown) while the frame tools are off;
// `length` is the player's media length.
bool KMFollowPlayer(Ui_VKMBGFrameSettingDlg& ui, VKMFramePlayer* player, CBaseTime& length);
// Seeks the player to a trim bar value when it lies far enough from the
// position, going on playing if it was; true when it sought.
bool KMSeekToTrimBar(Ui_VKMBGFrameSettingDlg& ui, VKMFramePlayer* player, int value);
// Gives the player the preview item; without one the player's picture is
// blanked, since nothing else would draw over the previous choice's.
void KMBindPreview(VKMFramePlayer* player, IKMPlaySourceItem* item);
// Seconds of a time edit's value.
double KMTimeEditSeconds(const class QTime& time);
// 720 wide at the display aspect; (-1, -1) without a size.
QSize KMSnapshotSize(uint32_t displayWidth, uint32_t displayHeight);
// The skinned warning box with its Ok button.
void KMShowWarning(QWidget* parent, const QString& text);
// position / length as "HH:MM:SS/HH:MM:SS".
QString KMPlayTimeText(const CBaseTime& position, const CBaseTime& length);
// position / length x range, 0 for an empty length.
int KMSliderPosition(const CBaseTime& position, const CBaseTime& length, int range);
// Follows the player on the form and, while a trim handle is held, moves the
// item's clip start or end with it (`moved` runs then); the bar shows the
// item's clip as the item keeps it.
template <class Item, class Moved>
void KMFollowPlayerAndTrim(Ui_VKMBGFrameSettingDlg& ui, VKMFramePlayer* player, Item* item, Moved moved)
{
    CBaseTime length;
    if (!KMFollowPlayer(ui, player, length) || !item)
        return;
    if (ui.trimBar->IsStartHandlePressed()) {
        item->SetClipStart(ui.trimBar->GetTrimStartRatio() * length.GetSeconds());
        moved();
    } else if (ui.trimBar->IsEndHandlePressed()) {
        item->SetClipEnd(ui.trimBar->GetTrimEndRatio() * length.GetSeconds());
        moved();
    }
    if (length > 0.0) {
        ui.trimBar->SetTrimStart(item->GetClipStart().GetSeconds() / length.GetSeconds());
        ui.trimBar->SetTrimEnd(player->IsEmpty() ? 1.0 : item->GetClipEnd().GetSeconds() / length.GetSeconds());
    }
}
