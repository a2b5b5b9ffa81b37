// ModuleStatus: the status block every stage module publishes and the
// creator copies at each poll without taking the module's lock.
#pragma once

#include <cstdint>

namespace AVBased {

enum ModuleState : uint32_t {
    MODULE_NOT_STARTED = 0,
    MODULE_RUNNING = 1,
    MODULE_CANCELLING = 3,
    MODULE_FAILED = 4,
    MODULE_FINISHED = 5,
};

struct ModuleStatus {
    uint32_t state;
    uint32_t reserved;
    double progress; // percent
    uint32_t step;   // the burn step for the burn stage, else 0
    uint32_t error;  // the stage's own error code, 0 when none
};
static_assert(sizeof(ModuleStatus) == 24, "the status block is 24 bytes");

} // namespace AVBased
