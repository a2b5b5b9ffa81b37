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

TEST(RunPlan, RunsThatStartDearlyDoLessSoAllEndTogether)
{
    // The work of each run planned: its start's cost and its units.
    auto worst = [](const std::vector<int64_t>& starts, const std::vector<double>& cost, int64_t units) {
        double most = 0;
        for (size_t i = 0; i < starts.size(); ++i) {
            int64_t end = i + 1 < starts.size() ? starts[i + 1] : units;
            EXPECT_GE(end - starts[i], 10) << "run from " << starts[i] << " is under the minimum";
            most = std::max(most, (starts[i] > 0 ? cost[size_t(starts[i])] : 0.0) + double(end - starts[i]));
        }
        return most;
    };
    // A source with a key picture every 17 units: a run starting u units
    // after one first decodes u units' pictures (each worth 5/3 of a unit
    // here), after its warm-up unit.
    std::vector<double> keyed(100);
    for (size_t u = 1; u < keyed.size(); ++u)
        keyed[u] = 1 + double(u % 17) * 5 / 3;
    RunPlan plan(100, 3);
    std::vector<int64_t> starts = plan.StartTogether(4, 10, keyed);
    ASSERT_EQ(starts.size(), 4u);
    const std::vector<int64_t> even{0, 25, 50, 75};
    EXPECT_LT(worst(starts, keyed, 100), worst(even, keyed, 100) - 5);
    for (size_t i = 1; i < starts.size(); ++i)
        EXPECT_LE(starts[i] % 17, 3) << "run " << i << " starts far from a key picture";

    // Starts that cost alike: runs of about the same length.
    std::vector<double> alike(100, 1.0);
    RunPlan evenPlan(100, 3);
    starts = evenPlan.StartTogether(4, 10, alike);
    ASSERT_EQ(starts.size(), 4u);
    EXPECT_LE(worst(starts, alike, 100), 26.0);

    // Starts dearer than a run: one run does it all.
    std::vector<double> dear(100, 1000.0);
    RunPlan dearPlan(100, 3);
    EXPECT_EQ(dearPlan.StartTogether(4, 10, dear), (std::vector<int64_t>{0}));
}

TEST(RunPlan, ALaterRunPaysItsStartAndComesOnlyWhereItGainsTime)
{
    // One run from 0 has done ten units of forty; a later run starting
    // anywhere pays three units first, so it takes a little less than half.
    for (double cost : {3.0, 100.0}) {
        RunPlan plan(40, 2);
        EXPECT_EQ(plan.StartTogether(1, 10, std::vector<double>(40, cost)), (std::vector<int64_t>{0}));
        for (int64_t u = 1; u < 10; ++u)
            EXPECT_TRUE(plan.Continue(u));
        if (cost < 10) {
            EXPECT_EQ(plan.StartLate(), 26);
        } else {
            // Dearer than what it would save.
            EXPECT_FALSE(plan.Splittable());
            EXPECT_EQ(plan.StartLate(), -1);
        }
    }
}
