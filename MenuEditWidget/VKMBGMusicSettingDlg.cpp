/*
 * Builds the music dialog shell; only its object name is set.
 */
#include "VKMBGMusicSettingDlg.h"

VKMBGMusicSettingDlg::VKMBGMusicSettingDlg(QWidget* parent)
    : VBaseDialog(parent)
{
    setObjectName("VKMBGMusicSettingDlg");
}
