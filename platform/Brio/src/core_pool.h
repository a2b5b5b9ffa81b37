// The processor cores a converter's conversions share. Every running task
// holds at least one; the rest are dealt out evenly among the tasks that run
// or wait for a place, and the cores a finished task frees go to the tasks
// still running, so a lone task gets the whole machine whatever the number
// of places.
#pragma once

#include <mutex>

namespace Brio {

class CorePool {
public:
    // `total` below 1 means the processors this process may run on.
    explicit CorePool(int total = 0);

    int Total() const { return total_; }
    // How many tasks share the cores: those running and those about to.
    void SetContenders(int count);
    // A task's first core, granted whatever is free.
    void TakeFirst();
    // One more core for a task that holds `held` of at most `cap`: true when
    // one is free and the task holds less than its even share.
    bool TakeMore(int held, int cap);
    void Give(int count);
    int InUse() const;

private:
    mutable std::mutex mutex_;
    int total_;
    int used_ = 0;
    int contenders_ = 1;
};

// The processors this process may run on (its affinity mask, so `taskset`
// counts), at least 1.
int UsableProcessors();

} // namespace Brio
