// The live audio filters "audio_fader", "audio_volume" and "audio_replace",
// on signed 16-bit interleaved frames, in place.
#pragma once

#include "dravik.h"

namespace Dravik {

// Never null: an unknown name gives a filter that leaves sound alone.
IAVAudioFilter* NewAudioFilter(const char* name);

} // namespace Dravik
