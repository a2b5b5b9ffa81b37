/*
 * Lock waits up to the time-out on a recursive timed mutex, then records the owning thread and the
 * nesting depth. Unlock refuses any thread other than the recorded owner.
 */
#include "x_mutex.h"

#include <chrono>

namespace KalvoBased {

bool CXMutex::Lock(uint32_t timeoutMs)
{
    if (!mutex_.try_lock_for(std::chrono::milliseconds(timeoutMs)))
        return false;
    owner_.store(std::this_thread::get_id());
    ++depth_;
    return true;
}

bool CXMutex::Unlock()
{
    if (owner_.load() != std::this_thread::get_id())
        return false;
    // The owner is cleared only by the outermost Unlock.
    if (--depth_ == 0)
        owner_.store(std::thread::id());
    mutex_.unlock();
    return true;
}

void SleepMs(uint32_t ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace KalvoBased
