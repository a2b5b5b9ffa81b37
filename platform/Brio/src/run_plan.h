// Which GOP-long units of a title each parallel run encodes. Runs that
// start together split the title so they end together; a run that joins
// later takes the end of a stretch nobody has taken, where that most
// shortens the time left (paying its start), leaving the rest to the run
// coming up to it. A run goes on unit by unit until it
// meets a unit another run took, so each run pays for one fresh encoder
// and one seek however long it goes on.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace Brio {

class RunPlan {
public:
    // `units` units in the title; a later run splits a stretch only when
    // each half keeps at least `minUnits`.
    RunPlan(int64_t units, int64_t minUnits);

    int64_t Units() const { return static_cast<int64_t>(taken_.size()); }
    // First units of up to `count` runs starting together, each at least
    // `minUnits` long (so fewer for a short title); the first is unit 0.
    // `startCost`, when given, holds for each unit what a run starting
    // there pays before its first unit, in units of work: the runs are cut
    // so that they end together, a run that starts dearly doing less.
    std::vector<int64_t> StartTogether(int count, int64_t minUnits, const std::vector<double>& startCost = {});
    // A later run's first unit, or -1 when no stretch is worth splitting.
    int64_t StartLate();
    // Whether StartLate would find a place now.
    bool Splittable() const;
    // Takes `unit` for the run that has just done the unit before it:
    // false past the end or when another run took it.
    bool Continue(int64_t unit);

private:
    // Starts of `runs` runs ending together when each pays its start's
    // cost (startCost_).
    std::vector<int64_t> Balanced(int64_t runs, int64_t minUnits) const;
    // Calls `each(first, end)` for every untaken stretch, in order.
    void Stretches(const std::function<void(int64_t, int64_t)>& each) const;
    // The longest untaken stretch [first, end); end == first when none.
    void Longest(int64_t* first, int64_t* end) const;
    bool SplitPoint(int64_t* unit) const;

    // A later run starts only where it shortens the title's time by this much.
    static constexpr double kMinGainUnits = 2.0;

    mutable std::mutex mutex_;
    std::vector<bool> taken_;
    int64_t minUnits_;
    std::vector<double> startCost_;  // as given to StartTogether, if it was
};

} // namespace Brio
