/*
 * Implements the drive locks. CDeviceLock is a recursive, robust pthread mutex with a millisecond
 * timeout. CAllDrivesLock takes its gate and then every drive lock listed at call time under one
 * deadline, or releases all it took. Each thread's successful Locks are kept as a stack, so Unlock
 * releases the set its latest Lock took.
 */
#include "cdevicelock.h"

#include <cerrno>
#include <chrono>
#include <ctime>

namespace AVBased {

CDeviceLock::CDeviceLock()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    // Robust, so a mutex whose holding thread ended reports EOWNERDEAD instead of staying held
    // forever.
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(&mutex_, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

CDeviceLock::~CDeviceLock()
{
    pthread_mutex_destroy(&mutex_);
}

bool CDeviceLock::Lock(uint32_t timeout)
{
    int result;
    // 0xFFFFFFFF waits without limit; any other value is milliseconds.
    if (timeout == 0xFFFFFFFFu) {
        result = pthread_mutex_lock(&mutex_);
    } else {
        struct timespec deadline;
        // timedlock wants an absolute CLOCK_REALTIME time: 1500 ms adds 1 s and 500000000 ns, and
        // a nanosecond sum past one second carries into tv_sec.
        clock_gettime(CLOCK_REALTIME, &deadline);
        deadline.tv_sec += timeout / 1000;
        deadline.tv_nsec += static_cast<long>(timeout % 1000) * 1000000L;
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
        result = pthread_mutex_timedlock(&mutex_, &deadline);
    }
    if (result == EOWNERDEAD) {
        // The owner died holding it: make it usable again, but report the wait as failed.
        pthread_mutex_consistent(&mutex_);
        pthread_mutex_unlock(&mutex_);
        return false;
    }
    return result == 0;
}

bool CDeviceLock::Unlock()
{
    return pthread_mutex_unlock(&mutex_) == 0;
}

bool CAllDrivesLock::Lock(uint32_t timeout)
{
    // One deadline for the whole call: each drive waits only for the time that remains, and for
    // zero once it has passed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
    // A holder that died leaves the gate usable: the second wait takes it.
    if (!gate_.Lock(timeout) && !gate_.Lock(0))
        return false;
    const Locks locks = list_();
    Locks taken;
    for (const std::shared_ptr<CDeviceLock>& one : locks) {
        uint32_t left = timeout;
        if (timeout != 0xFFFFFFFFu) {
            const auto now = std::chrono::steady_clock::now();
            left = now >= deadline ? 0
                                   : static_cast<uint32_t>(
                                         std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count());
        }
        // A holder that died leaves it usable: the second wait takes it.
        if (!one->Lock(left) && !one->Lock(0)) {
            // On failure the drives taken so far are released last-first, then the gate.
            for (auto it = taken.rbegin(); it != taken.rend(); ++it)
                (*it)->Unlock();
            gate_.Unlock();
            return false;
        }
        taken.push_back(one);
    }
    std::lock_guard<std::mutex> guard(lock_);
    // Nested Locks on one thread each push their own set, which Unlock pops last-first.
    held_[std::this_thread::get_id()].push_back(std::move(taken));
    return true;
}

bool CAllDrivesLock::Unlock()
{
    Locks taken;
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto it = held_.find(std::this_thread::get_id());
        if (it == held_.end() || it->second.empty())
            return false;
        taken = std::move(it->second.back());
        it->second.pop_back();
        if (it->second.empty())
            held_.erase(it);
    }
    bool ok = true;
    // Every drive is unlocked even after one of them fails; the gate goes last.
    for (auto it = taken.rbegin(); it != taken.rend(); ++it)
        ok = (*it)->Unlock() && ok;
    return gate_.Unlock() && ok;
}

} // namespace AVBased
