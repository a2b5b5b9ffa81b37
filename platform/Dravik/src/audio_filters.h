// The live audio filters "audio_fader", "audio_volume" and "audio_replace",
// on signed 16-bit interleaved frames, in place.
#pragma once

#include "dravik.h"

namespace Dravik {

// Null (with 10021008 pending) for an unknown name.
IAVAudioFilter* NewAudioFilter(const char* name);

} // namespace Dravik
