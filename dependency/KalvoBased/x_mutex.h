// CXMutex: an unnamed lock with a time-out, taken by the video player thread
// and the GUI thread around the current frame. Recursive like the system
// mutex it stands for; Unlock by a thread that does not hold it fails
// instead of corrupting the lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace KalvoBased {

class CXMutex {
public:
    CXMutex() = default;
    virtual ~CXMutex() = default;
    CXMutex(const CXMutex&) = delete;
    CXMutex& operator=(const CXMutex&) = delete;

    // True when the lock was taken within timeoutMs.
    bool Lock(uint32_t timeoutMs);
    // True when the calling thread held the lock.
    bool Unlock();

private:
    std::recursive_timed_mutex mutex_;
    std::atomic<std::thread::id> owner_{};
    int depth_ = 0; // guarded by mutex_
};

void SleepMs(uint32_t ms);

} // namespace KalvoBased
