// CDiscBurnMgr: the engine's entry to disc burning, handed out as
// IBurnnerMgr. It lists the drives, hands out their descriptions and new
// burn jobs, and owns the drive lock.
#pragma once

#include "burn.h"
#include "cdevicelock.h"

namespace AVBased {

class CDiscBurnMgr final : public IBurnnerMgr {
public:
    CDiscBurnMgr() = default;
    ~CDiscBurnMgr() = default;
    CDiscBurnMgr(const CDiscBurnMgr&) = delete;
    CDiscBurnMgr& operator=(const CDiscBurnMgr&) = delete;

    bool SetMonitor(IDeviceMonitoring* monitor) override;
    int32_t GetDeviceCount() override;
    IDevice* GetDeviceByIndex(uint32_t index) override;
    IDevice* GetDeviceByPath(const char* path) override;
    IDevice* RefreshDevice(const char* path) override;
    IBurnner* CreateBurnner(const char* path) override;
    IDeviceLock* GetDeviceLock() override { return &deviceLock_; }

private:
    IDeviceMonitoring* monitor_ = nullptr;
    CDeviceLock deviceLock_;
};

} // namespace AVBased
