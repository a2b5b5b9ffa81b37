// Writes to a task record that pollers read from other threads without a
// lock: every field is stored whole and atomically.
#pragma once

#include "brio.h"

namespace Brio {

template <typename T>
void Publish(T* field, T value)
{
    __atomic_store_n(field, value, __ATOMIC_RELEASE);
}

inline void PublishProgress(ConverterTaskInfo* info, double value)
{
    __atomic_store(&info->progress, &value, __ATOMIC_RELEASE);
}

} // namespace Brio
