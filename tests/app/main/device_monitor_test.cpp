// Drive changes arrive on the engine's monitoring thread and reach every
// directly connected receiver before the callback returns.
#include "CBurnDeviceMonitor.h"

#include <QtTest>

#include <atomic>
#include <thread>

class DeviceMonitorTest : public QObject {
    Q_OBJECT
private slots:
    void removalReachesEveryReceiverBeforeReturning();
};

void DeviceMonitorTest::removalReachesEveryReceiverBeforeReturning()
{
    CBurnDeviceMonitor monitor;
    // Queued connections need their argument types registered with the meta-type system;
    // QMetaType::type returns UnknownType for any unregistered name.
    QVERIFY(QMetaType::type("AVBased::DeviceChangeType") != QMetaType::UnknownType);
    QVERIFY(QMetaType::type("AVBased::IDevice*") != QMetaType::UnknownType);
    std::atomic<int> calls{0};
    std::atomic<int> wrong{0};
    std::thread::id receiverThread;
    // The receivers only compare this pointer with what they are given.
    auto* device = reinterpret_cast<AVBased::IDevice*>(0x1234);
    // Three receivers, each on a direct connection, so each runs on the emitting thread inside the
    // emitting call.
    for (int i = 0; i < 3; ++i)
        connect(&monitor, &CBurnDeviceMonitor::signal_BurnDeviceChanged, &monitor,
                [&](AVBased::IDevice* d, AVBased::DeviceChangeType type) {
                    if (d != device || type != AVBased::DEVICE_REMOVED)
                        ++wrong;
                    receiverThread = std::this_thread::get_id();
                    ++calls;
                },
                Qt::DirectConnection);
    std::thread::id engineThread;
    int callsWhenReturned = -1;
    // Stands in for the engine's monitoring thread, calling through the engine-facing interface.
    std::thread engine([&] {
        engineThread = std::this_thread::get_id();
        static_cast<AVBased::IDeviceMonitoring&>(monitor).OnDeviceChanged(device, AVBased::DEVICE_REMOVED);
        // Read before the callback's thread ends, so 3 here means all receivers had already run.
        callsWhenReturned = calls;
    });
    // Joining makes the plain variables written on the engine thread visible here.
    engine.join();
    QCOMPARE(callsWhenReturned, 3);
    QCOMPARE(wrong.load(), 0);
    QVERIFY(receiverThread == engineThread);
}

QTEST_GUILESS_MAIN(DeviceMonitorTest)
#include "device_monitor_test.moc"
