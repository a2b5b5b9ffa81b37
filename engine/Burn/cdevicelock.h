// CDeviceLock: the lock callers take around drive access. It is recursive
// like the mutex it stands for, and a lock whose owner died counts as a
// failed wait.
#pragma once

#include "burn.h"

#include <pthread.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace AVBased {

class CDeviceLock final : public IDeviceLock {
public:
    CDeviceLock();
    ~CDeviceLock();
    CDeviceLock(const CDeviceLock&) = delete;
    CDeviceLock& operator=(const CDeviceLock&) = delete;

    bool Lock(uint32_t timeout) override;
    bool Unlock() override;

private:
    pthread_mutex_t mutex_;
};

// Every drive's lock as one: taken in the drives' order with one deadline,
// or not at all. Recursive per thread as its parts are. Its own gate comes
// first, so two holders exclude each other even while no drive is listed
// yet, or when a drive appears between their calls.
class CAllDrivesLock final : public IDeviceLock {
public:
    using Locks = std::vector<std::shared_ptr<CDeviceLock>>;
    // Lists the drive locks there are when a Lock begins.
    explicit CAllDrivesLock(std::function<Locks()> list) : list_(std::move(list)) {}

    bool Lock(uint32_t timeout) override;
    bool Unlock() override;

private:
    std::function<Locks()> list_;
    CDeviceLock gate_;
    std::mutex lock_;
    std::map<std::thread::id, std::vector<Locks>> held_; // what each thread took, by Lock
};

} // namespace AVBased
