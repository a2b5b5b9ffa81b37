// The property view every source and play source answers; the stand-in
// always seeks frame-exactly, so the properties are only acknowledged.
#pragma once

#include "dravik.h"

namespace Dravik {

class CSetProperty final : public IAVSourceSetProperty {
public:
    bool SetProperty(int32_t, int32_t) override { return true; }
};

} // namespace Dravik
