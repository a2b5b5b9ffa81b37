// The clock and sleeper seam of the recording library. Every wait and retry
// of the drive side sleeps through it, so that tests (and the simulated
// drive) can run on virtual time.
#pragma once

#include <atomic>
#include <cstdint>

namespace Quillon {

class IClock {
public:
    virtual ~IClock() = default;
    // Milliseconds since an arbitrary start.
    virtual uint64_t NowMs() = 0;
    virtual void SleepMs(uint32_t ms) = 0;
};

// Wall-clock time and real sleeps.
class RealClock : public IClock {
public:
    uint64_t NowMs() override;
    void SleepMs(uint32_t ms) override;
};

// A sleep advances the time at once and returns.
class VirtualClock : public IClock {
public:
    explicit VirtualClock(uint64_t startMs = 0) : now_(startMs) {}
    uint64_t NowMs() override { return now_.load(); }
    void SleepMs(uint32_t ms) override { now_ += ms; }
    void Advance(uint64_t ms) { now_ += ms; }
    uint64_t SleptMs() const { return now_.load(); }

private:
    std::atomic<uint64_t> now_;
};

// The library-wide clock; the real one unless a test installed another.
IClock& GetClock();
// Installs a clock (null restores the real one). The caller keeps it alive
// while the library may sleep.
void SetClock(IClock* clock);

// A caller that must not wait for a slow drive (a program that ends) gives
// the threads that read drives a flag: while it is set, each command such a
// thread sends fails at once as a failed system call, and a simulated drive
// cuts its answer delay short. Null takes the thread's flag away.
void SetThreadGiveUp(const std::atomic<bool>* flag);
bool ThreadGivesUp();

// Installs a clock for one scope and restores the previous one after it.
class ScopedClock {
public:
    explicit ScopedClock(IClock* clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    IClock* previous_;
};

} // namespace Quillon
