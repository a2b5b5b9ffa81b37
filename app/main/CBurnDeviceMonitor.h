// Turns the burning engine's drive-change callback, which arrives on the
// engine's monitoring thread, into a Qt signal.
#pragma once

#include "burn.h"
#include "idevice.h"

#include <QObject>

Q_DECLARE_METATYPE(AVBased::DeviceChangeType)
Q_DECLARE_METATYPE(AVBased::IDevice*)

class CBurnDeviceMonitor : public QObject, public AVBased::IDeviceMonitoring {
    Q_OBJECT
public:
    explicit CBurnDeviceMonitor(QObject* parent = nullptr);

    void OnDeviceChanged(AVBased::IDevice* device, AVBased::DeviceChangeType type) override;

signals:
    void signal_BurnDeviceChanged(AVBased::IDevice* device, AVBased::DeviceChangeType type);
};
