// The live video filters: the picture effects by name, and "VideoComposite"
// with its layers. They draw on the caller's frame in place, with the same
// effect and text code as the timeline renderer.
#pragma once

#include "dravik.h"

namespace Dravik {

// Never null: an unknown name gives a filter that leaves frames alone.
IAVVideoFilter* NewVideoFilter(const char* name);

} // namespace Dravik
