#include "VKMBurnDiscFinishDlg.h"

VKMBurnDiscFinishDlg::VKMBurnDiscFinishDlg(QWidget* parent)
    : VBaseDialog(parent)
{
    setObjectName("VKMBurnDiscFinishDlg");
}

void VKMBurnDiscFinishDlg::slot_BurnDeviceChanged(AVBased::IDevice*, AVBased::DeviceChangeType) {}
