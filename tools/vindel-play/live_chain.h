// The live picture chain of the preview: the named effects in the order the
// edit timeline applies them, then a text watermark, on format-30 frames.
#pragma once

#include "dravik.h"

#include <string>
#include <vector>

class LiveChain {
public:
    LiveChain() = default;
    ~LiveChain();
    LiveChain(const LiveChain&) = delete;
    LiveChain& operator=(const LiveChain&) = delete;

    // `list`: comma-separated filter names, each with optional
    // ":name=value" parameters ("gray,brightness_contrast:brightness=20").
    // False, with the reason, for an empty name.
    bool SetEffects(IAVManager* manager, const std::string& list, std::string* error);
    void SetWatermark(IAVManager* manager, const std::string& text);
    // Runs every step on the frame in place.
    void Apply(IAVFrame* frame);

private:
    struct Step {
        int rank;
        IAVVideoFilter* filter;
    };
    std::vector<Step> steps_;
    IAVVideoFilter* watermark_ = nullptr;
};
