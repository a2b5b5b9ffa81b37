/*
 * Builds the quick-burn dialog, named for style sheets; its device-change slot takes no action.
 */
#include "VKMBurnSettingDlg.h"

VKMBurnSettingDlg::VKMBurnSettingDlg(QWidget* parent)
    : VBaseDialog(parent)
{
    setObjectName("VKMBurnSettingDlg");
}

void VKMBurnSettingDlg::slot_BurnDeviceChanged(AVBased::IDevice*, AVBased::DeviceChangeType) {}
