/*
 * Builds the background dialog shell; only its object name is set.
 */
#include "VKMBGFrameSettingDlg.h"

VKMBGFrameSettingDlg::VKMBGFrameSettingDlg(QWidget* parent)
    : VBaseDialog(parent)
{
    setObjectName("VKMBGFrameSettingDlg");
}
