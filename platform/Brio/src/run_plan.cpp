/*
 * Divides a title's units among parallel runs through one taken_ vector guarded by mutex_.
 * StartTogether claims the first units of the runs that begin at once, spaced evenly or placed by
 * Balanced when start costs are known. StartLate uses SplitPoint to claim the unit whose taking
 * most shortens the finish, and each run then claims the following units one by one through
 * Continue until it meets a taken one. The private helpers run under the lock their public caller
 * already holds.
 */
#include "run_plan.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <queue>

namespace Brio {

RunPlan::RunPlan(int64_t units, int64_t minUnits)
    : taken_(static_cast<size_t>(std::max<int64_t>(0, units)), false), minUnits_(std::max<int64_t>(1, minUnits))
{
}

std::vector<int64_t> RunPlan::StartTogether(int count, int64_t minUnits, const std::vector<double>& startCost)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<int64_t> starts;
    const int64_t units = static_cast<int64_t>(taken_.size());
    if (units == 0)
        return starts;
    minUnits = std::max<int64_t>(1, minUnits);
    // Example: 10 units, minUnits 3 and count 4 give 10 / 3 = 3 runs, evenly at 0, 3 and 6; a
    // title shorter than minUnits still gets one run.
    int64_t runs = std::clamp<int64_t>(units / minUnits, 1, std::max(1, count));
    if (static_cast<int64_t>(startCost.size()) == units)
        startCost_ = startCost;
    std::vector<int64_t> chosen;
    if (runs > 1 && !startCost_.empty())
        chosen = Balanced(runs, minUnits);
    if (chosen.empty())
        for (int64_t i = 0; i < runs; ++i)
            chosen.push_back(i * units / runs);
    // An already taken unit is skipped, and Balanced may plan fewer than runs, so fewer starts
    // than runs can come back.
    for (int64_t unit : chosen) {
        if (!taken_[static_cast<size_t>(unit)]) {
            taken_[static_cast<size_t>(unit)] = true;
            starts.push_back(unit);
        }
    }
    return starts;
}

std::vector<int64_t> RunPlan::Balanced(int64_t runs, int64_t minUnits) const
{
    const std::vector<double>& startCost = startCost_;
    const int64_t units = static_cast<int64_t>(taken_.size());
    // Whether at most `runs` runs of at most `span` units of work each
    // (start included) cover the title, and where they start: the fewest
    // runs ending at each unit, from the reachable start with the fewest.
    auto cover = [&](double span, std::vector<int64_t>* starts) {
        const int64_t none = std::numeric_limits<int64_t>::max();
        // runsTo[e] is the fewest runs covering units [0, e) exactly; from[e] is where the last of
        // them starts.
        std::vector<int64_t> runsTo(static_cast<size_t>(units) + 1, none);
        std::vector<int64_t> from(static_cast<size_t>(units) + 1, -1);
        runsTo[0] = 0;
        // A run from p reaches as far as the span left after its start cost; the run at unit 0
        // pays none.
        auto reach = [&](int64_t p) {
            return p + static_cast<int64_t>(std::floor(span - (p > 0 ? startCost[static_cast<size_t>(p)] : 0.0)));
        };
        using Start = std::pair<int64_t, int64_t>;  // runs before it, unit
        std::priority_queue<Start, std::vector<Start>, std::greater<Start>> open;
        for (int64_t e = 1; e <= units; ++e) {
            const int64_t p = e - minUnits;  // a run from p may end here and later
            if (p >= 0 && runsTo[static_cast<size_t>(p)] != none)
                open.emplace(runsTo[static_cast<size_t>(p)], p);
            // As e only grows, a start that falls short now never reaches later, so it is dropped;
            // the top is the usable start with the fewest runs.
            while (!open.empty() && reach(open.top().second) < e)
                open.pop();
            if (!open.empty()) {
                runsTo[static_cast<size_t>(e)] = open.top().first + 1;
                from[static_cast<size_t>(e)] = open.top().second;
            }
        }
        if (runsTo[static_cast<size_t>(units)] > runs)
            return false;
        starts->clear();
        for (int64_t e = units; e > 0; e = from[static_cast<size_t>(e)])
            starts->insert(starts->begin(), from[static_cast<size_t>(e)]);
        return true;
    };
    // The span lies between an even share without start costs and one run doing everything,
    // narrowed to within 0.05 units of work.
    double low = double(units) / runs;
    double high = double(units) + *std::max_element(startCost.begin(), startCost.end()) + 1;
    std::vector<int64_t> starts;
    if (!cover(high, &starts))
        return {};
    for (int i = 0; i < 40 && high - low > 0.05; ++i) {
        double mid = (low + high) / 2;
        if (cover(mid, &starts))
            high = mid;
        else
            low = mid;
    }
    // Rebuilds the starts for the smallest span known to cover.
    cover(high, &starts);
    return starts;
}

void RunPlan::Stretches(const std::function<void(int64_t, int64_t)>& each) const
{
    const int64_t units = static_cast<int64_t>(taken_.size());
    for (int64_t i = 0; i < units;) {
        if (taken_[static_cast<size_t>(i)]) {
            ++i;
            continue;
        }
        int64_t j = i;
        while (j < units && !taken_[static_cast<size_t>(j)])
            ++j;
        each(i, j);
        i = j;
    }
}

void RunPlan::Longest(int64_t* first, int64_t* end) const
{
    *first = *end = 0;
    Stretches([&](int64_t i, int64_t j) {
        if (j - i > *end - *first) {
            *first = i;
            *end = j;
        }
    });
}

bool RunPlan::SplitPoint(int64_t* unit) const
{
    int64_t first = 0;
    int64_t end = 0;
    Longest(&first, &end);
    if (end == first)
        return false;
    // When the longest untaken stretch begins at unit 0, no run is heading toward it, so it starts
    // at its head without the gain test.
    if (first == 0) {
        // Nobody is coming up to it.
        *unit = 0;
        return true;
    }
    // The split that most shortens the time until the title is done: the
    // run coming up to a stretch keeps its first part, the new run pays its
    // start and does the rest; each part at least minUnits_ long.
    double best = kMinGainUnits - 1e-9;
    bool found = false;
    Stretches([&](int64_t f, int64_t e) {
        if (f == 0)
            return;
        for (int64_t u = f + minUnits_; u <= e - minUnits_; ++u) {
            const double cost = startCost_.empty() ? 0.0 : startCost_[static_cast<size_t>(u)];
            // Example: stretch [10, 30) with cost 2 at u = 21: the parts take 11 and 9 + 2 = 11
            // units, so the finish drops from 20 to 11, a gain of 9.
            const double gain = double(e - f) - std::max(double(u - f), double(e - u) + cost);
            // Only a gain of at least kMinGainUnits passes, and the strict comparison keeps the
            // earliest unit among equal gains.
            if (gain > best) {
                best = gain;
                *unit = u;
                found = true;
            }
        }
    });
    return found;
}

int64_t RunPlan::StartLate()
{
    std::lock_guard<std::mutex> lock(mutex_);
    int64_t unit = -1;
    if (!SplitPoint(&unit))
        return -1;
    // Taking the unit under the same lock as the search keeps two late runs from getting the same
    // start.
    taken_[static_cast<size_t>(unit)] = true;
    return unit;
}

bool RunPlan::Splittable() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    int64_t unit = -1;
    return SplitPoint(&unit);
}

bool RunPlan::Continue(int64_t unit)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (unit < 0 || unit >= static_cast<int64_t>(taken_.size()) || taken_[static_cast<size_t>(unit)])
        return false;
    taken_[static_cast<size_t>(unit)] = true;
    return true;
}

} // namespace Brio
