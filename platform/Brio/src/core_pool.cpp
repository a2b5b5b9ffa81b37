/*
 * Counts the cores handed out, under one mutex so each call stands on its own. TakeFirst never
 * refuses, TakeMore grants only within a task's even share, and Give floors the count at zero, so
 * giving back more than is held cannot drive it negative.
 */
#include "core_pool.h"

#include <algorithm>
#include <sched.h>
#include <thread>

namespace Brio {

int UsableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    return std::max(1u, std::thread::hardware_concurrency());
}

CorePool::CorePool(int total) : total_(total > 0 ? total : UsableProcessors()) {}

void CorePool::SetContenders(int count)
{
    std::lock_guard<std::mutex> lock(mutex_);
    contenders_ = std::max(1, count);
}

void CorePool::TakeFirst()
{
    std::lock_guard<std::mutex> lock(mutex_);
    ++used_;
}

bool CorePool::TakeMore(int held, int cap)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Rounded up, so no core stays idle when the tasks do not divide them evenly.
    int share = (total_ + contenders_ - 1) / contenders_;
    // With 8 cores and 3 contenders the share is 3, so a task holding 3 is refused even while
    // cores are free, unless cap is lower.
    if (used_ >= total_ || held >= std::min(share, cap))
        return false;
    ++used_;
    return true;
}

void CorePool::Give(int count)
{
    std::lock_guard<std::mutex> lock(mutex_);
    used_ = std::max(0, used_ - count);
}

int CorePool::InUse() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return used_;
}

} // namespace Brio
