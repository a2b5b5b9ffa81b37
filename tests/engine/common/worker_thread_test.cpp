/*
 * Checks that a worker thread calls its owner's loop once for a kind it knows and exits with that
 * loop's return value, while an unknown kind or a missing owner leaves the loop uncalled and the
 * exit code 0.
 */
#include "cworkerthread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

using namespace AVBased;
using namespace std::chrono_literals;

namespace {

class Owner : public IWorkerOwner {
public:
    int32_t WorkLoop(uint32_t kind) override
    {
        calls++;
        return static_cast<int32_t>(kind) + 10;
    }
    std::atomic<int> calls{0};
};

} // namespace

TEST(CWorkerThread, CallsTheOwnersLoopForItsKind)
{
    struct {
        bool withOwner;
        uint32_t kind;
        int32_t exitCode;
        int calls;
    } cases[] = {{true, WORKER_AUTHOR, 13, 1}, {true, WORKER_RECORDER, 15, 1}, {true, 6, 0, 0}, {false, 0, 0, 0}};
    for (const auto& c : cases) {
        Owner owner;
        CWorkerThread worker(c.withOwner ? &owner : nullptr, c.kind);
        worker.Start();
        ASSERT_TRUE(worker.WaitFinished(5s));
        EXPECT_EQ(worker.ExitCode(), c.exitCode);
        EXPECT_EQ(owner.calls, c.calls);
    }
}
