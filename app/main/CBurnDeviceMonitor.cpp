#include "CBurnDeviceMonitor.h"

CBurnDeviceMonitor::CBurnDeviceMonitor(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<AVBased::DeviceChangeType>("AVBased::DeviceChangeType");
    qRegisterMetaType<AVBased::IDevice*>("AVBased::IDevice*");
}

void CBurnDeviceMonitor::OnDeviceChanged(AVBased::IDevice* device, AVBased::DeviceChangeType type)
{
    // The receivers are connected directly and finish with the device
    // before this returns: after a removal the engine releases it.
    emit signal_BurnDeviceChanged(device, type);
}
