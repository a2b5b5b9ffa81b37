// CDiscBurnMgr: the engine's entry to disc burning, handed out as
// IBurnnerMgr. It lists the optical drives (one CDevices each), hands out
// their descriptions and new burn jobs, reports drive and disc changes from
// its change monitor to the caller's IDeviceMonitoring, and owns the drive
// locks with which callers serialise drive access, one per drive (its burn
// jobs hold their drive's while they erase or write).
#pragma once

#include "burn.h"
#include "cdevicelock.h"
#include "kalvo_based_thread.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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
    IDeviceLock* GetDeviceLock() override { return &allDrives_; }
    IDeviceLock* GetDriveLock(const char* path) override;
    bool IsEnumerating() override;
    const char* GetDrivePath(uint32_t index) override;
    void StopDriveReads() override;

    // The change monitor's handler: event 1 arrival, 2 removal, 3 medium
    // removed or changed, for the drive with that path.
    static void OnDriveChange(void* manager, uint32_t event, const char* drive);

protected:
    int32_t run() override;

private:
    // Until the drives are found (a moment), or the reads are stopped.
    void WaitForNames();
    // Until every drive found has answered once, or the reads are stopped.
    void WaitForEnumeration();
    // Until that drive has answered once, or the reads are stopped.
    void WaitForDrive(const std::string& path);
    // Reads every drive there is, one after the other (seconds per slow
    // drive); takes no lock.
    std::vector<CDevices*> Enumerate();
    // Reads one drive by its name; null (reported) when it does not answer.
    CDevices* ReadDrive(const char* name);
    // The first reading of one drive, on its own thread, under its lock.
    void FirstRead(const std::string& name, const std::string& path);
    // Adds a drive's path to the paths found, once.
    void Remember(const std::string& path);
    static void ClearDevices(std::vector<CDevices*>& devices);
    // A drive taken off the list stays readable until the manager goes:
    // a caller may still be reading the description it was handed.
    void Retire(CDevices* device);
    CDevices* Find(const std::string& path);
    void HandleChange(uint32_t event, const char* drive);
    // Under the drive's lock: re-reads, adds or removes the drive and tells the monitor.
    void ApplyChange(uint32_t event, const char* drive);
    // Keeps a change of a drive that a job holds, for the deferred thread.
    void Defer(uint32_t event, const std::string& drive);
    void RunDeferred();
    void Notify(IDevice* device, DeviceChangeType type);

    std::mutex enumerationLock_;
    std::condition_variable enumerated_;
    bool enumerating_ = true;             // the drives are being looked for
    std::vector<std::string> answering_;  // paths of drives not yet read once
    size_t firstReadsLocked_ = 0;         // first readers holding their drive's lock
    std::vector<std::thread> firstReads_; // joined by the destructor
    std::atomic<bool> stopReads_{false};
    // Every drive path found, answered or not; append only, so that a path
    // handed out stays valid.
    std::deque<std::string> paths_;
    std::recursive_mutex lock_;
    IDeviceMonitoring* monitor_ = nullptr;
    std::vector<CDevices*> devices_;
    std::vector<CDevices*> retired_;
    std::unique_ptr<CDeviceMonitoring> changeMonitor_;
    // The lock of a drive path, made on first use and kept for the
    // manager's life.
    std::shared_ptr<CDeviceLock> DriveLock(const std::string& path);

    // One lock per drive path, shared with the burn jobs, which hold their
    // drive's through their erase and burn steps and may outlive the manager.
    std::mutex driveLocksLock_;
    std::map<std::string, std::shared_ptr<CDeviceLock>> driveLocks_;
    CAllDrivesLock allDrives_{[this] {
        WaitForNames(); // every drive found has its lock by then
        std::lock_guard<std::mutex> guard(driveLocksLock_);
        CAllDrivesLock::Locks locks;
        for (const auto& entry : driveLocks_)
            locks.push_back(entry.second);
        return locks;
    }};
    bool shuttingDown_ = false;

    // Changes of drives held by a job, newest event per drive, applied by
    // their own thread once the drive's lock is free.
    std::mutex deferredLock_;
    std::condition_variable deferredChanged_;
    std::map<std::string, uint32_t> deferred_;
    std::thread deferredThread_;
    bool stopDeferred_ = false;
};

} // namespace AVBased
