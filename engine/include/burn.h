// The engine's burning interfaces: the burner manager that lists and watches
// the drives and makes burn jobs, one burn job, the drive lock, and the
// caller's change callback.
#pragma once

#include <cstdint>

namespace AVBased {

class IDevice;

// What a burn job does.
enum BurnTaskType : uint32_t {
    BURN_MAKE_IMAGE = 1,        // ISO image from a DVD-Video folder
    BURN_IMAGE = 2,             // write an ISO image
    BURN_FOLDER = 3,            // write a DVD-Video folder directly
    BURN_FOLDER_BY_IMAGE = 4,   // write a DVD-Video folder by way of an ISO image
    BURN_ERASE = 5,             // erase the disc
};

struct BurnTaskParam {
    uint32_t type;
    const char* folder;
    const char* image;
    const char* label;
    uint32_t eraseMode;   // from IDevice::GetEraseModes
    uint32_t recordMode;  // from IDevice::GetRecordModes
    uint32_t writeSpeed;  // from IDevice::GetWriteSpeeds
};

// Steps of a burn job.
enum BurnStep : uint8_t {
    BURN_STEP_IMAGE = 1,
    BURN_STEP_ERASE = 3,
    BURN_STEP_BURN = 4,
};

struct BurnnerStatus {
    uint8_t state; // 0 idle, 1 running, 3 cancel requested, 4 failed, 5 finished
    uint8_t step;
    uint8_t padding[6];
    double progress; // percent of the whole job
    uint32_t error;  // 0, 6 image, 7 erase, 8 burn
    uint32_t reserved;
};
static_assert(sizeof(BurnnerStatus) == 24, "the burn status is 24 bytes");

// A copy of a status record as the job published it: the job stores the
// state after the other fields, so the state is read first, then the others.
inline BurnnerStatus BurnStatusOf(const BurnnerStatus* status)
{
    BurnnerStatus copy{};
    copy.state = __atomic_load_n(&status->state, __ATOMIC_ACQUIRE);
    copy.step = __atomic_load_n(&status->step, __ATOMIC_ACQUIRE);
    __atomic_load(&status->progress, &copy.progress, __ATOMIC_ACQUIRE);
    copy.error = __atomic_load_n(&status->error, __ATOMIC_ACQUIRE);
    return copy;
}

inline uint8_t BurnStateOf(const BurnnerStatus* status)
{
    return __atomic_load_n(&status->state, __ATOMIC_ACQUIRE);
}

class IBurnner {
public:
    virtual bool SetTask(const BurnTaskParam* task) = 0;   // slot 0
    virtual bool Start() = 0;                              // slot 1
    virtual bool Cancel() = 0;                             // slot 2
    virtual bool Reserved1() = 0;                          // slot 3
    virtual bool Reserved2() = 0;                          // slot 4
    virtual const BurnnerStatus* GetStatus() = 0;          // slot 5
    virtual bool Reset() = 0;                              // slot 6
    virtual void Release() = 0;                            // slot 7
    // Why the job failed, in words: the step's message first, then its cause
    // (the recorder's text and the drive's answer) on the lines after it.
    // Empty until the job fails; valid until the next SetTask, Reset or Release.
    virtual const char* GetReason() = 0;                   // slot 8

protected:
    ~IBurnner() = default;
};

class IDeviceLock {
public:
    // Milliseconds; 0xFFFFFFFF waits for ever. True only when the lock was taken.
    virtual bool Lock(uint32_t timeout) = 0;               // slot 0
    virtual bool Unlock() = 0;                             // slot 1

protected:
    ~IDeviceLock() = default;
};

// How long a caller on the GUI side waits for a drive's lock before it
// tells the user the drive is busy (a burn or an erase holds it).
constexpr uint32_t kDriveLockGuiWaitMs = 300;
constexpr char kDriveBusy[] = "busy";

// The bounded wait for callers that must not block: null when the lock was
// taken (the caller unlocks it), else "busy".
inline const char* LockDriveOrBusy(IDeviceLock* lock, uint32_t ms = kDriveLockGuiWaitMs)
{
    // A holder that died leaves the lock usable: the second wait takes it.
    return lock && (lock->Lock(ms) || lock->Lock(0)) ? nullptr : kDriveBusy;
}

enum DeviceChangeType : uint32_t {
    DEVICE_ADDED = 1,
    DEVICE_REMOVED = 2,
    DEVICE_CHANGED = 3,
};

// Implemented by the caller; called on an engine thread (the change
// monitor's, or for a drive a job held, the one that applies its changes
// once the job lets go), one call at a time.
class IDeviceMonitoring {
public:
    virtual void OnDeviceChanged(IDevice* device, DeviceChangeType type) = 0; // slot 0

protected:
    ~IDeviceMonitoring() = default;
};

class IBurnnerMgr {
public:
    virtual bool SetMonitor(IDeviceMonitoring* monitor) = 0;  // slot 0
    virtual int32_t GetDeviceCount() = 0;                     // slot 1
    // The drives' descriptions are the manager's: a path stays readable for
    // the manager's life; the rest changes only under the drive's lock, so
    // a copy (Clone) is taken under it.
    virtual IDevice* GetDeviceByIndex(uint32_t index) = 0;    // slot 2
    virtual IDevice* GetDeviceByPath(const char* path) = 0;   // slot 3
    virtual IDevice* RefreshDevice(const char* path) = 0;     // slot 4
    // A new burn job that the caller releases; a null path makes one without
    // a drive, which only makes images.
    virtual IBurnner* CreateBurnner(const char* path) = 0;    // slot 5
    // Every drive's lock at once (the drives listed when it is taken).
    virtual IDeviceLock* GetDeviceLock() = 0;                 // slot 6
    // The lock of one drive, held by its jobs through their erase and burn
    // steps and by the re-read of a change of that drive; valid for the
    // manager's life. Null for a null path.
    virtual IDeviceLock* GetDriveLock(const char* path) = 0;  // slot 7
    // True while the manager looks for the drives there are, after it is
    // made (a moment: no drive is asked). Then each drive is read on its own
    // thread, under its lock, and listed as it answers: a slow drive takes
    // minutes, and holds back no other. GetDeviceCount and GetDeviceByIndex
    // wait for every drive's first answer; the calls that name a drive wait
    // for that drive's only. A drive that has answered has let its lock go
    // by the time such a wait ends.
    virtual bool IsEnumerating() = 0;                         // slot 8
    // The path of every drive found, whether it has answered yet or not, in
    // the order found (arrivals at the end); null past the end. Waits only
    // while IsEnumerating. A drive whose lock is held is still answering.
    // Valid for the manager's life.
    virtual const char* GetDrivePath(uint32_t index) = 0;     // slot 9
    // The program ends: from now on no drive is asked any more, every drive
    // read gives up at its next command, and nothing waits for a drive
    // still answering. Burn jobs are not touched.
    virtual void StopDriveReads() = 0;                        // slot 10

protected:
    ~IBurnnerMgr() = default;
};

} // namespace AVBased
