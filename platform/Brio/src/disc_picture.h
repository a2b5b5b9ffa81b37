// Brings rendered pictures in any pixel format and size to what the MPEG-2
// encoder takes: yuv420p at the disc's size in BT.601 limited range,
// interlaced pictures scaled one field at a time. Each object keeps its own
// scalers, so several can work side by side.
#pragma once

#include "av_util.h"
#include "encode_settings.h"
#include "picture.h"

struct SwsContext;

namespace Brio {

class DiscPicture {
public:
    explicit DiscPicture(const EncodeSettings& settings) : settings_(settings) {}
    ~DiscPicture();
    DiscPicture(const DiscPicture&) = delete;
    DiscPicture& operator=(const DiscPicture&) = delete;

    // `bars`, when any, go around the picture (in its pixels) as it is
    // scaled into the frame.
    MediaCore::FramePtr Convert(const MediaCore::Picture& picture, const MediaCore::Bars& bars = {});

private:
    EncodeSettings settings_;
    SwsContext* sws_ = nullptr;
};

} // namespace Brio
