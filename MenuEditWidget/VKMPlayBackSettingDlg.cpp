/*
 * Builds the play-back settings dialog on VBaseDialog, named so style sheets can select it.
 */
#include "VKMPlayBackSettingDlg.h"

VKMPlayBackSettingDlg::VKMPlayBackSettingDlg(QWidget* parent)
    : VBaseDialog(parent)
{
    setObjectName("VKMPlayBackSettingDlg");
}
