#include "cdiscburnmgr.h"

#include "base_exception.h"
#include "cdevicemonitoring.h"
#include "cdevices.h"
#include "cdiscburnner.h"
#include "cwindevicesinfo.h"
#include "kalvo_log.h"
#include "ostra.h"
#include "quillon_clock.h"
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

// While it lives, the calling thread's drive commands give up once the
// manager stops its drive reads.
class GiveUpOnStop {
public:
    explicit GiveUpOnStop(const std::atomic<bool>* stop) { Quillon::SetThreadGiveUp(stop); }
    ~GiveUpOnStop() { Quillon::SetThreadGiveUp(nullptr); }
    GiveUpOnStop(const GiveUpOnStop&) = delete;
    GiveUpOnStop& operator=(const GiveUpOnStop&) = delete;
};

} // namespace

CDiscBurnMgr::CDiscBurnMgr()
{
    CKalvoBasedThread::Start();
}

CDiscBurnMgr::~CDiscBurnMgr()
{
    // No drive still answering holds the end back.
    StopDriveReads();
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
    Join();
    for (std::thread& reader : firstReads_)
        reader.join();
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
        // Each drive is read on its own thread, under its own lock, and
        // listed as it answers: a slow drive (seconds per answer) holds back
        // neither the others nor the callers of the list, who see it as
        // still answering while its lock is held. The paths are handed out
        // only once every reader holds its lock.
        std::unique_ptr<char[][1024]> names(new char[kMaxDrives][1024]());
        const uint32_t count = Quillon_EnumerateDrives(names.get(), kMaxDrives);
        std::vector<std::string> paths;
        for (uint32_t i = 0; i < count; ++i) {
            char node[1024] = {};
            paths.emplace_back(Quillon_GetDeviceNameFromDrive(names[i], node) == 0 ? node : names[i]);
        }
        {
            std::lock_guard<std::mutex> e(enumerationLock_);
            answering_ = paths;
        }
        for (const std::string& path : paths)
            Remember(path);
        for (uint32_t i = 0; i < count; ++i)
            firstReads_.emplace_back(&CDiscBurnMgr::FirstRead, this, std::string(names[i]), paths[i]);
        {
            std::unique_lock<std::mutex> e(enumerationLock_);
            enumerated_.wait(e, [&] { return firstReadsLocked_ == count; });
        }
        // Whatever is found, the changes are watched from then on: without
        // the watch every count would read all the drives again.
        std::lock_guard<std::recursive_mutex> guard(lock_);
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

void CDiscBurnMgr::FirstRead(const std::string& name, const std::string& path)
{
    const GiveUpOnStop giveUp(&stopReads_);
    const std::shared_ptr<CDeviceLock> driveLock = DriveLock(path);
    const bool locked = driveLock->Lock(0xFFFFFFFFu) || driveLock->Lock(0xFFFFFFFFu);
    {
        std::lock_guard<std::mutex> e(enumerationLock_);
        ++firstReadsLocked_;
    }
    enumerated_.notify_all();
    CDevices* device = ReadDrive(name.c_str());
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        if (device && !shuttingDown_) {
            // In the order found, whichever answers first.
            const auto rank = [this](const std::string& p) {
                return std::find(paths_.begin(), paths_.end(), p) - paths_.begin();
            };
            devices_.insert(std::find_if(devices_.begin(), devices_.end(),
                                         [&](CDevices* d) { return rank(d->GetPath()) > rank(path); }),
                            device);
            if (changeMonitor_)
                changeMonitor_->RouteSimulatedDrives(); // a drive listed since the monitor began
        } else if (device) {
            device->Release();
        }
    }
    // Answered and let go as one step: whoever takes the lock finds the
    // drive answered, and whoever is told it answered (a count, a wait for
    // the drive) finds its lock free.
    {
        std::lock_guard<std::mutex> e(enumerationLock_);
        answering_.erase(std::remove(answering_.begin(), answering_.end(), path), answering_.end());
        if (locked)
            driveLock->Unlock();
    }
    enumerated_.notify_all();
}

bool CDiscBurnMgr::IsEnumerating()
{
    std::lock_guard<std::mutex> e(enumerationLock_);
    return enumerating_ && !stopReads_;
}

const char* CDiscBurnMgr::GetDrivePath(uint32_t index)
{
    WaitForNames();
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return index < paths_.size() ? paths_[index].c_str() : nullptr;
}

void CDiscBurnMgr::Remember(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (std::find(paths_.begin(), paths_.end(), path) == paths_.end())
        paths_.push_back(path);
}

void CDiscBurnMgr::StopDriveReads()
{
    {
        std::lock_guard<std::mutex> e(enumerationLock_);
        stopReads_ = true;
    }
    enumerated_.notify_all();
}

void CDiscBurnMgr::WaitForNames()
{
    std::unique_lock<std::mutex> e(enumerationLock_);
    enumerated_.wait(e, [this] { return !enumerating_ || stopReads_; });
}

void CDiscBurnMgr::WaitForEnumeration()
{
    std::unique_lock<std::mutex> e(enumerationLock_);
    enumerated_.wait(e, [this] { return (!enumerating_ && answering_.empty()) || stopReads_; });
}

void CDiscBurnMgr::WaitForDrive(const std::string& path)
{
    std::unique_lock<std::mutex> e(enumerationLock_);
    enumerated_.wait(e, [&] {
        return (!enumerating_ && std::find(answering_.begin(), answering_.end(), path) == answering_.end()) ||
               stopReads_;
    });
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
    for (uint32_t i = 0; i < count; ++i)
        if (CDevices* device = ReadDrive(names[i]))
            found.push_back(device);
    return found;
}

CDevices* CDiscBurnMgr::ReadDrive(const char* name)
{
    // A drive that fails while it is read is left out; the others are
    // listed all the same.
    try {
        CWinDevicesInfo info;
        if (!info.Open(name, 1)) {
            if (stopReads_)
                return nullptr; // given up, not failed
            const std::string failed = StringFormat("Open Device path=%s failed", name);
            KALVO_LOG(KALVO_LOG_WARNING, "%s", failed.c_str());
            GetKalvoException()->Report(KALVO_ERR_FAILED, failed.c_str(), __LINE__, kSource);
            return nullptr;
        }
        info.ReleaseBurner();
        std::unique_ptr<CDevices, void (*)(CDevices*)> device(new CDevices(&info), [](CDevices* d) { d->Release(); });
        DriveLock(device->GetPath()); // every listed drive has its lock
        Remember(device->GetPath());
        info.Close();
        return device.release();
    }
    KALVO_CATCH_ALL(kSource)
    return nullptr;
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
        WaitForDrive(path);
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
        WaitForDrive(path);
        const GiveUpOnStop giveUp(&stopReads_);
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
        if (!path)
            return new CDiscBurnner(nullptr);
        WaitForDrive(path);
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
        const GiveUpOnStop giveUp(&stopReads_);
        CWinDevicesInfo info;
        const bool answered = (event == 1 || event == 3) && info.Open(drive, 0);
        if (answered)
            info.ReleaseBurner();
        if (stopReads_)
            return; // a read given up says nothing about the drive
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
                Remember(drive);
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
