#include "core_pool.h"
#include "run_plan.h"

#include <gtest/gtest.h>

using Brio::CorePool;
using Brio::RunPlan;

namespace {

// Takes cores for a task holding `held` until none is granted; returns how many it holds then.
int TakeAll(CorePool& pool, int held, int cap)
{
    while (pool.TakeMore(held, cap))
        ++held;
    return held;
}

} // namespace

TEST(CorePool, ALoneTaskGetsEveryCoreWhateverThePlaces)
{
    CorePool pool(8);
    // Four places, one task: it is the only contender.
    pool.SetContenders(1);
    pool.TakeFirst();
    EXPECT_EQ(TakeAll(pool, 1, 64), 8);
    EXPECT_EQ(pool.InUse(), 8);
    // Never past the cores set for one task.
    CorePool capped(8);
    capped.TakeFirst();
    EXPECT_EQ(TakeAll(capped, 1, 3), 3);
}

TEST(CorePool, TasksShareEvenlyAndFreedCoresGoToThoseStillRunning)
{
    CorePool pool(8);
    pool.SetContenders(3);
    int held[3];
    for (int& h : held) {
        pool.TakeFirst();
        h = TakeAll(pool, 1, 64);
    }
    // Shares rounded up, so no core stays idle.
    EXPECT_EQ(held[0] + held[1] + held[2], 8);
    EXPECT_EQ(held[0], 3);
    EXPECT_EQ(held[2], 2);
    // The first task ends: the other two share the machine.
    pool.Give(held[0]);
    pool.SetContenders(2);
    held[1] = TakeAll(pool, held[1], 64);
    held[2] = TakeAll(pool, held[2], 64);
    EXPECT_EQ(held[1], 4);
    EXPECT_EQ(held[2], 4);
    // More places than cores: every task still runs on one of its own.
    CorePool small(2);
    small.SetContenders(4);
    for (int i = 0; i < 4; ++i)
        small.TakeFirst();
    EXPECT_FALSE(small.TakeMore(1, 64));
    EXPECT_GE(Brio::UsableProcessors(), 1);
}

TEST(RunPlan, RunsSplitEvenlyThenLaterRunsHalveTheLongestStretch)
{
    RunPlan plan(100, 3);
    EXPECT_EQ(plan.StartTogether(4, 10), (std::vector<int64_t>{0, 25, 50, 75}));
    // The run from 0 goes on until it meets the run that started at 25.
    for (int64_t u = 1; u < 25; ++u)
        EXPECT_TRUE(plan.Continue(u));
    EXPECT_FALSE(plan.Continue(25));
    for (int64_t u = 26; u < 30; ++u)
        EXPECT_TRUE(plan.Continue(u));
    for (int64_t u = 51; u < 61; ++u)
        EXPECT_TRUE(plan.Continue(u));
    for (int64_t u = 76; u < 91; ++u)
        EXPECT_TRUE(plan.Continue(u));
    // A later run takes the middle of the longest stretch nobody has taken:
    // [30, 50), before [61, 75) and [91, 100).
    EXPECT_TRUE(plan.Splittable());
    EXPECT_EQ(plan.StartLate(), 40);
    EXPECT_FALSE(plan.Continue(40));
    EXPECT_FALSE(plan.Continue(100));
}

TEST(RunPlan, ShortTitlesAndShortStretchesAreNotSplit)
{
    // Fewer runs than asked when each would be shorter than the minimum.
    RunPlan shortPlan(25, 3);
    EXPECT_EQ(shortPlan.StartTogether(8, 10), (std::vector<int64_t>{0, 12}));
    RunPlan one(5, 3);
    EXPECT_EQ(one.StartTogether(8, 10), (std::vector<int64_t>{0}));
    // Four units left after unit 0: halves of two are under the minimum of three.
    EXPECT_FALSE(one.Splittable());
    EXPECT_EQ(one.StartLate(), -1);
    RunPlan empty(0, 3);
    EXPECT_TRUE(empty.StartTogether(4, 10).empty());
    EXPECT_EQ(empty.StartLate(), -1);
}
