#include "run_plan.h"

#include <algorithm>

namespace Brio {

RunPlan::RunPlan(int64_t units, int64_t minUnits)
    : taken_(static_cast<size_t>(std::max<int64_t>(0, units)), false), minUnits_(std::max<int64_t>(1, minUnits))
{
}

std::vector<int64_t> RunPlan::StartTogether(int count, int64_t minUnits)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<int64_t> starts;
    const int64_t units = static_cast<int64_t>(taken_.size());
    if (units == 0)
        return starts;
    int64_t runs = std::clamp<int64_t>(units / std::max<int64_t>(1, minUnits), 1, std::max(1, count));
    for (int64_t i = 0; i < runs; ++i) {
        int64_t unit = i * units / runs;
        if (!taken_[static_cast<size_t>(unit)]) {
            taken_[static_cast<size_t>(unit)] = true;
            starts.push_back(unit);
        }
    }
    return starts;
}

void RunPlan::Longest(int64_t* first, int64_t* end) const
{
    *first = *end = 0;
    const int64_t units = static_cast<int64_t>(taken_.size());
    for (int64_t i = 0; i < units;) {
        if (taken_[static_cast<size_t>(i)]) {
            ++i;
            continue;
        }
        int64_t j = i;
        while (j < units && !taken_[static_cast<size_t>(j)])
            ++j;
        if (j - i > *end - *first) {
            *first = i;
            *end = j;
        }
        i = j;
    }
}

bool RunPlan::SplitPoint(int64_t* unit) const
{
    int64_t first = 0;
    int64_t end = 0;
    Longest(&first, &end);
    if (end == first)
        return false;
    if (first == 0) {
        // Nobody is coming up to it.
        *unit = 0;
        return true;
    }
    if (end - first < 2 * minUnits_)
        return false;
    *unit = first + (end - first) / 2;
    return true;
}

int64_t RunPlan::StartLate()
{
    std::lock_guard<std::mutex> lock(mutex_);
    int64_t unit = -1;
    if (!SplitPoint(&unit))
        return -1;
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
