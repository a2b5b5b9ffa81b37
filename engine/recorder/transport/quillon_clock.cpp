/*
 * Serves every sleep and time read through a process-wide clock pointer that falls back to a real
 * steady clock. A per-thread give-up flag cuts waits short. ScopedClock saves the current pointer
 * and restores it on destruction, so nested scopes unwind in order.
 */
#include "quillon_clock.h"

#include <algorithm>

#include <chrono>
#include <thread>

namespace Quillon {

namespace {
RealClock g_realClock;
std::atomic<IClock*> g_clock{nullptr};
} // namespace

uint64_t RealClock::NowMs()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void RealClock::SleepMs(uint32_t ms)
{
    // In short steps: a thread that gives up (its program ends) leaves a
    // wait for a slow unit at once.
    using namespace std::chrono;
    // Sleeps in steps of at most 20 ms and checks the flag between steps: 50 ms runs as 20, 20 and
    // 10.
    const steady_clock::time_point end = steady_clock::now() + milliseconds(ms);
    for (steady_clock::time_point now = steady_clock::now(); now < end && !ThreadGivesUp(); now = steady_clock::now())
        std::this_thread::sleep_for(std::min<steady_clock::duration>(milliseconds(20), end - now));
}

IClock& GetClock()
{
    IClock* clock = g_clock.load();
    return clock ? *clock : g_realClock;
}

void SetClock(IClock* clock)
{
    g_clock.store(clock);
}

namespace {
// Each thread may point at a flag owned elsewhere. Null means the thread never gives up.
thread_local const std::atomic<bool>* t_giveUp = nullptr;
}

void SetThreadGiveUp(const std::atomic<bool>* flag)
{
    t_giveUp = flag;
}

bool ThreadGivesUp()
{
    return t_giveUp && t_giveUp->load();
}

ScopedClock::ScopedClock(IClock* clock) : previous_(g_clock.load())
{
    SetClock(clock);
}

ScopedClock::~ScopedClock()
{
    SetClock(previous_);
}

} // namespace Quillon
