// The picture effects by name ("gray", "reverse", "brightness_contrast",
// ...), each one libavfilter chain run one picture at a time. The timeline
// and the live filters use these same objects.
#pragma once

#include "picture.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace MediaCore {

class FilterGraph;

using EffectParams = std::vector<std::pair<std::string, std::string>>;

// The value of the first parameter called `name`, or `fallback`.
std::string EffectParam(const EffectParams& params, const char* name, const char* fallback = "");

class VideoEffect {
public:
    // Null for a name that is no picture effect (transitions are drawn elsewhere).
    static std::unique_ptr<VideoEffect> Create(const std::string& name, const EffectParams& params);
    // The filter chain for a name, or "" when there is none.
    static std::string ChainFor(const std::string& name, const EffectParams& params);

    explicit VideoEffect(std::string chain);
    ~VideoEffect();
    VideoEffect(const VideoEffect&) = delete;
    VideoEffect& operator=(const VideoEffect&) = delete;

    // The picture with the effect applied (a new picture; the input is
    // kept), in the input's own format, except that a YUV picture comes
    // out BGRA from an effect that mixes RGB channels. A colour effect
    // changes a BGRA picture as it changes the YUV picture it came from.
    Picture Apply(const Picture& picture);
    // Applies the effect to the picture's own pixels when it can be done
    // there (gray on planar YUV: the colour planes set to neutral); false
    // when Apply must run instead.
    bool ApplyInPlace(AVFrame* picture) const;
    // True when the effect works on RGB channels, so a YUV picture is
    // converted for it.
    bool NeedsRgb() const;
    // True for mirrors and turns: pixels move, colours stay.
    bool MovesOnly() const;
    // True for a quarter turn: the picture comes out with width and height swapped.
    bool SwapsSides() const { return chain_.rfind("transpose", 0) == 0; }

private:
    std::string chain_;
    std::unique_ptr<FilterGraph> graph_;
    Scaler rgb_;
    Scaler yuv_;
    int64_t pts_ = 0;
};

} // namespace MediaCore
