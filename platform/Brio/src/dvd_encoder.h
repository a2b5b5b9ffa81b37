// Encodes a rendered timeline into one DVD-Video MPEG-2 program stream:
// mpeg2video at the disc's size and rate with closed GOPs and the aspect
// flag, AC-3 or MP2 audio at 48 kHz, through libavformat's "dvd" muxer.
#pragma once

#include "encode_settings.h"

#include <atomic>
#include <functional>
#include <string>

namespace MediaCore {
class TimelineRenderer;
}

namespace Brio {

// Thrown when the caller's cancel flag stops an encode.
struct EncodeCancelled {};

// Writes `destination` only once the stream is complete (a file beside it is
// renamed over it); on failure or cancel nothing is left behind. `progress`
// gets the media time written so far, in ms.
void EncodeDvdStream(MediaCore::TimelineRenderer& renderer, const EncodeSettings& settings,
                     const std::string& destination, const std::atomic<bool>& cancel,
                     const std::function<void(int64_t doneMs)>& progress);

} // namespace Brio
