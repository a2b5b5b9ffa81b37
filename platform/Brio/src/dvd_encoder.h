// Encodes a rendered timeline into one DVD-Video MPEG-2 program stream:
// mpeg2video at the disc's size and rate with closed GOPs and the aspect
// flag, AC-3 or MP2 audio at 48 kHz, through libavformat's "dvd" muxer.
// A long title is cut into GOP-aligned runs, one per core the encode holds,
// whose pictures are encoded in parallel and joined in order; cores that
// come free later start more runs. The sound is encoded once, on one
// continuous clock.
#pragma once

#include "encode_settings.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace MediaCore {
class TimelineRenderer;
}

namespace Brio {

// Thrown when the caller's cancel flag stops an encode.
struct EncodeCancelled {};

// Opens a renderer over the timeline whose decoders use `threads` threads.
using RendererFactory = std::function<std::unique_ptr<MediaCore::TimelineRenderer>(int threads)>;

// The cores an encode may use besides the one it runs on: `more` asks for
// one more (false when none is free now), `back` returns one. At most
// `settings.threads` are asked for in all.
struct CoreGrant {
    std::function<bool()> more;
    std::function<void()> back;
};

// Writes `destination` only once the stream is complete (a file beside it is
// renamed over it); on failure or cancel nothing is left behind. `renderer`
// is the timeline, which gives the sound; `open` makes the renderers that
// give the pictures; `progress` gets the media time done so far, in ms.
void EncodeDvdStream(std::unique_ptr<MediaCore::TimelineRenderer> renderer, const RendererFactory& open,
                     const EncodeSettings& settings, const CoreGrant& cores, const std::string& destination,
                     const std::atomic<bool>& cancel, const std::function<void(int64_t doneMs)>& progress);

} // namespace Brio
