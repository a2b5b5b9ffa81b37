#include "quillon_clock.h"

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
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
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

ScopedClock::ScopedClock(IClock* clock) : previous_(g_clock.load())
{
    SetClock(clock);
}

ScopedClock::~ScopedClock()
{
    SetClock(previous_);
}

} // namespace Quillon
