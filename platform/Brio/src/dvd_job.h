// The DVD job task: an engine project file run by the engine's creator,
// whose status is copied into the task record.
#pragma once

#include "brio.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace Brio {

// The record's error for a creator that failed with `error` in `stage`;
// `createMode` is the project's (an image job reports its burn-stage set-up
// failure as an image failure).
uint16_t DvdJobError(uint16_t error, uint8_t stage, uint32_t createMode);

// True when `path` is an engine project file.
bool IsProjectFile(const std::string& path);

// Runs the job to its end and returns the record's final state. `cancel`
// asks the creator to stop; a burn that cannot be stopped runs to its end,
// and the state is then 3 all the same.
uint32_t RunDvdJob(IAVManager* manager, const std::string& project, ConverterTaskInfo* info,
                   const std::atomic<bool>& cancel);

} // namespace Brio
