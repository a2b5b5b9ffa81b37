/*
 * Builds the output settings page with an object name and a styled background; its device-change
 * slot takes no action.
 */
#include "VKMOutputSettingPageWidget.h"

VKMOutputSettingPageWidget::VKMOutputSettingPageWidget(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("VKMOutputSettingPageWidget");
    setAttribute(Qt::WA_StyledBackground, true);
}

void VKMOutputSettingPageWidget::slot_BurnDeviceChanged(AVBased::IDevice*, AVBased::DeviceChangeType) {}
