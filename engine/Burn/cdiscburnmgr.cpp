#include "cdiscburnmgr.h"

#include "base_exception.h"
#include "cdevicemonitoring.h"
#include "cdevices.h"
#include "cdiscburnner.h"
#include "cwindevicesinfo.h"
#include "kalvo_log.h"
#include "ostra.h"
#include "quillon_drive.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

using KalvoBased::StringFormat;

namespace AVBased {

namespace {

const char kSource[] = "Burn\\CDiscBurnMgr";
constexpr uint32_t kMaxDrives = 64; // sr0 .. sr19, then the simulated drives

bool SameList(IDevice* a, IDevice* b, const uint32_t* (IDevice::*get)(int32_t*))
{
    int32_t na = 0, nb = 0;
    const uint32_t* la = (a->*get)(&na);
    const uint32_t* lb = (b->*get)(&nb);
    return na == nb && (na == 0 || std::equal(la, la + na, lb));
}

// Equal descriptions raise no change. The lists count too: a disc swap that
// changes only the speeds or modes must reach the caller.
bool SameDescription(IDevice* a, IDevice* b)
{
    return std::strcmp(a->GetName(), b->GetName()) == 0 && std::strcmp(a->GetPath(), b->GetPath()) == 0 &&
           a->GetDiscType() == b->GetDiscType() && a->IsDiscBlank() == b->IsDiscBlank() &&
           a->GetDiscCapacity() == b->GetDiscCapacity() && SameList(a, b, &IDevice::GetWriteSpeeds) &&
           SameList(a, b, &IDevice::GetEraseModes) && SameList(a, b, &IDevice::GetRecordModes);
}

} // namespace

CDiscBurnMgr::CDiscBurnMgr()
{
    CKalvoBasedThread::Start();
}

CDiscBurnMgr::~CDiscBurnMgr()
{
    // The monitor thread may be waiting for the manager's lock inside the
    // change handler: stop and join it first, then take the lock.
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        shuttingDown_ = true;
    }
    {
        std::lock_guard<std::mutex> guard(deferredLock_);
        stopDeferred_ = true;
        deferredChanged_.notify_all();
    }
    if (deferredThread_.joinable())
        deferredThread_.join();
    WaitForEnumeration();
    Join();
    std::unique_ptr<CDeviceMonitoring> changeMonitor;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        changeMonitor = std::move(changeMonitor_);
    }
    changeMonitor.reset();
    std::lock_guard<std::recursive_mutex> guard(lock_);
    monitor_ = nullptr;
    ClearDevices(devices_);
    ClearDevices(retired_);
}

void CDiscBurnMgr::Retire(CDevices* device)
{
    retired_.push_back(device);
}

int32_t CDiscBurnMgr::run()
{
    try {
        // The drives are read without the manager's lock (a slow drive takes
        // seconds per answer); callers of the list wait for the enumeration.
        // Whatever it found, the changes are watched from then on: without
        // the watch every count would read all the drives again.
        std::vector<CDevices*> found = Enumerate();
        std::lock_guard<std::recursive_mutex> guard(lock_);
        devices_.swap(found);
        ClearDevices(found);
        if (!shuttingDown_) {
            changeMonitor_.reset(new CDeviceMonitoring());
            changeMonitor_->Start(&CDiscBurnMgr::OnDriveChange, this);
        }
    }
    KALVO_CATCH_ALL(kSource)
    {
        std::lock_guard<std::mutex> e(enumerationLock_);
        enumerating_ = false;
    }
    enumerated_.notify_all();
    return 1;
}

bool CDiscBurnMgr::IsEnumerating()
{
    std::lock_guard<std::mutex> e(enumerationLock_);
    return enumerating_;
}

void CDiscBurnMgr::WaitForEnumeration()
{
    std::unique_lock<std::mutex> e(enumerationLock_);
    enumerated_.wait(e, [this] { return !enumerating_; });
}

void CDiscBurnMgr::ClearDevices(std::vector<CDevices*>& devices)
{
    for (CDevices* device : devices)
        device->Release();
    devices.clear();
}

std::vector<CDevices*> CDiscBurnMgr::Enumerate()
{
    std::vector<CDevices*> found;
    std::unique_ptr<char[][1024]> names(new char[kMaxDrives][1024]());
    const uint32_t count = Quillon_EnumerateDrives(names.get(), kMaxDrives);
    for (uint32_t i = 0; i < count; ++i) {
        // A drive that fails while it is read is left out; the others are
        // listed all the same.
        try {
            CWinDevicesInfo info;
            if (!info.Open(names[i], 1)) {
                const std::string failed = StringFormat("Open Device path=%s failed", names[i]);
                KALVO_LOG(KALVO_LOG_WARNING, "%s", failed.c_str());
                GetKalvoException()->Report(KALVO_ERR_FAILED, failed.c_str(), __LINE__, kSource);
                continue;
            }
            info.ReleaseBurner();
            std::unique_ptr<CDevices, void (*)(CDevices*)> device(new CDevices(&info),
                                                                  [](CDevices* d) { d->Release(); });
            DriveLock(device->GetPath()); // every listed drive has its lock
            found.push_back(device.release());
            info.Close();
        }
        KALVO_CATCH_ALL(kSource)
    }
    return found;
}

CDevices* CDiscBurnMgr::Find(const std::string& path)
{
    for (CDevices* device : devices_)
        if (path == device->GetPath())
            return device;
    return nullptr;
}

bool CDiscBurnMgr::SetMonitor(IDeviceMonitoring* monitor)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    monitor_ = monitor;
    return true;
}

int32_t CDiscBurnMgr::GetDeviceCount()
{
    try {
        WaitForEnumeration();
        bool watched = false;
        {
            std::lock_guard<std::recursive_mutex> guard(lock_);
            watched = changeMonitor_ != nullptr;
            if (watched)
                return static_cast<int32_t>(devices_.size());
        }
        // Unwatched, the drives are read again, without the manager's lock;
        // the new list replaces the old one.
        std::vector<CDevices*> found = Enumerate();
        std::lock_guard<std::recursive_mutex> guard(lock_);
        for (CDevices* old : devices_)
            Retire(old);
        devices_.swap(found);
        return static_cast<int32_t>(devices_.size());
    }
    KALVO_CATCH_ALL(kSource)
    return 0;
}

IDevice* CDiscBurnMgr::GetDeviceByIndex(uint32_t index)
{
    WaitForEnumeration();
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return index < devices_.size() ? devices_[index] : nullptr;
}

IDevice* CDiscBurnMgr::GetDeviceByPath(const char* path)
{
    try {
        if (!path)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        WaitForEnumeration();
        std::lock_guard<std::recursive_mutex> guard(lock_);
        return Find(path);
    }
    KALVO_CATCH_ALL(kSource)
    return nullptr;
}

IDevice* CDiscBurnMgr::RefreshDevice(const char* path)
{
    try {
        if (!path)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        WaitForEnumeration();
        {
            std::lock_guard<std::recursive_mutex> guard(lock_);
            if (!Find(path))
                KALVO_THROW(KALVO_ERR_FAILED, StringFormat("War: specify device path=%s not exist", path), kSource);
        }
        // The drive is read under its own lock, not the manager's: callers
        // of the list never wait on a slow drive, and one asking for this
        // drive hears that it is busy.
        const std::shared_ptr<CDeviceLock> driveLock = DriveLock(path);
        if (!driveLock->Lock(0xFFFFFFFFu) && !driveLock->Lock(0xFFFFFFFFu))
            KALVO_THROW(KALVO_ERR_FAILED, StringFormat("War: Refresh only device path=%s fialed", path), kSource);
        struct Unlock {
            CDeviceLock* lock;
            ~Unlock() { lock->Unlock(); }
        } unlock{driveLock.get()};
        CWinDevicesInfo info;
        if (!info.Open(path, 0))
            KALVO_THROW(KALVO_ERR_FAILED, StringFormat("War: Refresh only device path=%s fialed", path), kSource);
        info.ReleaseBurner();
        std::lock_guard<std::recursive_mutex> guard(lock_);
        CDevices* device = Find(path);
        if (!device)
            KALVO_THROW(KALVO_ERR_FAILED, StringFormat("War: specify device path=%s not exist", path), kSource);
        device->Fill(&info);
        info.Close();
        return device;
    }
    KALVO_CATCH_ALL(kSource)
    return nullptr;
}

IBurnner* CDiscBurnMgr::CreateBurnner(const char* path)
{
    try {
        WaitForEnumeration();
        if (!path)
            return new CDiscBurnner(nullptr);
        IDevice* clone = nullptr;
        {
            std::lock_guard<std::recursive_mutex> guard(lock_);
            CDevices* device = Find(path);
            if (!device)
                KALVO_THROW(KALVO_ERR_FAILED, StringFormat("War: Create path=%s device not exist", path), kSource);
            clone = device->Clone();
        }
        if (!clone)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        CDiscBurnner* burnner = new CDiscBurnner(clone, DriveLock(path));
        clone->Release();
        return burnner;
    }
    KALVO_CATCH_ALL(kSource)
    return nullptr;
}

std::shared_ptr<CDeviceLock> CDiscBurnMgr::DriveLock(const std::string& path)
{
    std::lock_guard<std::mutex> guard(driveLocksLock_);
    std::shared_ptr<CDeviceLock>& lock = driveLocks_[path];
    if (!lock)
        lock = std::make_shared<CDeviceLock>();
    return lock;
}

IDeviceLock* CDiscBurnMgr::GetDriveLock(const char* path)
{
    return path ? DriveLock(path).get() : nullptr;
}

void CDiscBurnMgr::OnDriveChange(void* manager, uint32_t event, const char* drive)
{
    if (!manager || !drive)
        return;
    static_cast<CDiscBurnMgr*>(manager)->HandleChange(event, drive);
}

void CDiscBurnMgr::Notify(IDevice* device, DeviceChangeType type)
{
    if (monitor_)
        monitor_->OnDeviceChanged(device, type);
}

void CDiscBurnMgr::HandleChange(uint32_t event, const char* drive)
{
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        if (shuttingDown_)
            return;
    }
    // Only this drive's lock, and never a wait on the monitor thread: while
    // a job holds the drive the change is kept, and applied once the job
    // lets go, so that the changes of the other drives go on meanwhile.
    {
        std::lock_guard<std::mutex> guard(deferredLock_);
        auto pending = deferred_.find(drive);
        if (pending != deferred_.end()) { // after the change already kept, in order
            pending->second = event == 3 && pending->second == 1 ? 1 : event;
            return;
        }
    }
    const std::shared_ptr<CDeviceLock> driveLock = DriveLock(drive);
    // A holder that died leaves it usable: the second try takes it.
    if (!driveLock->Lock(0) && !driveLock->Lock(0)) {
        Defer(event, drive);
        return;
    }
    ApplyChange(event, drive);
    driveLock->Unlock();
}

void CDiscBurnMgr::Defer(uint32_t event, const std::string& drive)
{
    std::lock_guard<std::mutex> guard(deferredLock_);
    deferred_[drive] = event;
    if (!deferredThread_.joinable())
        deferredThread_ = std::thread([this] { RunDeferred(); });
    deferredChanged_.notify_all();
}

void CDiscBurnMgr::RunDeferred()
{
    std::unique_lock<std::mutex> guard(deferredLock_);
    while (!stopDeferred_) {
        deferredChanged_.wait_for(guard, std::chrono::milliseconds(50));
        for (auto it = deferred_.begin(); it != deferred_.end() && !stopDeferred_;) {
            const std::string drive = it->first;
            const uint32_t event = it->second;
            const std::shared_ptr<CDeviceLock> driveLock = DriveLock(drive);
            if (!driveLock->Lock(0) && !driveLock->Lock(0)) {
                ++it;
                continue;
            }
            it = deferred_.erase(it);
            guard.unlock();
            ApplyChange(event, drive.c_str());
            driveLock->Unlock();
            guard.lock();
            it = deferred_.begin(); // the list may have changed meanwhile
        }
    }
}

void CDiscBurnMgr::ApplyChange(uint32_t event, const char* drive)
{
    try {
        // The drive is read before the manager's lock is taken: the list
        // stays readable while a slow drive answers (its own lock, held by
        // the caller, keeps its jobs and re-reads apart).
        CWinDevicesInfo info;
        const bool answered = (event == 1 || event == 3) && info.Open(drive, 0);
        if (answered)
            info.ReleaseBurner();
        std::lock_guard<std::recursive_mutex> guard(lock_);
        CDevices* device = shuttingDown_ ? nullptr : Find(drive);
        auto remove = [this](CDevices* gone) {
            Notify(gone, DEVICE_REMOVED);
            devices_.erase(std::find(devices_.begin(), devices_.end(), gone));
            Retire(gone);
        };
        if (shuttingDown_) {
            // nothing more
        } else if (event == 1 && !device) {
            if (answered) {
                CDevices* added = new CDevices(&info);
                Notify(added, DEVICE_ADDED);
                devices_.push_back(added);
                DriveLock(drive);
                if (changeMonitor_)
                    changeMonitor_->RouteSimulatedDrives(); // a drive listed since the monitor began
            }
        } else if ((event == 1 || event == 3) && device) {
            if (answered) {
                CDevices* fresh = new CDevices(&info);
                const bool same = SameDescription(fresh, device);
                fresh->Release();
                if (!same) {
                    device->Fill(&info);
                    Notify(device, DEVICE_CHANGED);
                }
            } else {
                remove(device);
            }
        } else if (event == 2 && device) {
            remove(device);
        }
    }
    KALVO_CATCH_ALL(kSource)
}

} // namespace AVBased
