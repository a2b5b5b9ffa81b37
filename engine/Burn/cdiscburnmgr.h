// CDiscBurnMgr: the engine's entry to disc burning, handed out as
// IBurnnerMgr. It lists the optical drives (one CDevices each), hands out
// their descriptions and new burn jobs, reports drive and disc changes from
// its change monitor to the caller's IDeviceMonitoring, and owns the drive
// lock with which callers serialise drive access (its burn jobs hold it
// while they erase or write).
#pragma once

#include "burn.h"
#include "cdevicelock.h"
#include "kalvo_based_thread.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace AVBased {

class CDevices;
class CDeviceMonitoring;

class CDiscBurnMgr final : public IBurnnerMgr, public KalvoBased::CKalvoBasedThread {
public:
    // Enumerates the drives on its own thread at once.
    CDiscBurnMgr();
    ~CDiscBurnMgr() override;
    CDiscBurnMgr(const CDiscBurnMgr&) = delete;
    CDiscBurnMgr& operator=(const CDiscBurnMgr&) = delete;

    bool SetMonitor(IDeviceMonitoring* monitor) override;
    int32_t GetDeviceCount() override;
    IDevice* GetDeviceByIndex(uint32_t index) override;
    IDevice* GetDeviceByPath(const char* path) override;
    IDevice* RefreshDevice(const char* path) override;
    IBurnner* CreateBurnner(const char* path) override;
    IDeviceLock* GetDeviceLock() override { return deviceLock_.get(); }

    // The change monitor's handler: event 1 arrival, 2 removal, 3 medium
    // removed or changed, for the drive with that path.
    static void OnDriveChange(void* manager, uint32_t event, const char* drive);

protected:
    int32_t run() override;

private:
    void WaitForEnumeration();
    void Enumerate();
    void ClearDevices();
    CDevices* Find(const std::string& path);
    void HandleChange(uint32_t event, const char* drive);
    void Notify(IDevice* device, DeviceChangeType type);

    std::mutex enumerationLock_;
    std::condition_variable enumerated_;
    bool enumerating_ = true;
    std::recursive_mutex lock_;
    IDeviceMonitoring* monitor_ = nullptr;
    std::vector<CDevices*> devices_;
    std::unique_ptr<CDeviceMonitoring> changeMonitor_;
    // Shared with the burn jobs, which hold it through their erase and burn
    // steps and may outlive the manager.
    std::shared_ptr<CDeviceLock> deviceLock_ = std::make_shared<CDeviceLock>();
    bool shuttingDown_ = false;
};

} // namespace AVBased
