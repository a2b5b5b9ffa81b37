// The one deinterlacer of the media libraries: the timeline's readers run it
// over the decoded stream, Lumo's deinterlacer over one picture at a time.
#pragma once

extern "C" {
#include <libavutil/frame.h>
}

namespace MediaCore {

// yadif, one picture out per picture in, on every picture whatever its
// interlace flag; the field order comes from the picture (top first when it
// carries none).
extern const char* const kDeinterlaceFilter;

// Deinterlaces a writable picture of any pixel format in place. Alone, the
// picture stands in for its own neighbours, so yadif's temporal check finds
// no motion to follow and the other field is rebuilt from this field's
// lines (edge-directed). Pictures under 3 x 3 have no field to rebuild and
// stay as they are. Throws 10021008 for a format the filters cannot carry.
void DeinterlaceInPlace(AVFrame* frame);

} // namespace MediaCore
