// The timeline a "SimpleEditImporter" holds, shared with its editing view
// and the play sources made from it.
#pragma once

#include "dravik.h"
#include "seix_model.h"

#include <atomic>

namespace Dravik {

struct TimelineState {
    MediaCore::SeixTimeline timeline;
    int32_t nextHandle = 0;
    std::atomic<AVBased::IOnItemChangedCallBack*> callback{nullptr};
};

} // namespace Dravik
