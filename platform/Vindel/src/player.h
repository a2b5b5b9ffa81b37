// The player: a decoding thread that reads a play source ahead, a thread
// that presents each picture at its time through the video callback, and an
// audio thread that resamples the sound, runs the audio callback and feeds
// the sink.
#pragma once

#include "vindel.h"

namespace Vindel {

IPlayer* NewPlayer();

} // namespace Vindel
