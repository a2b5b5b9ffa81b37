// The video driver: draws pictures, bands and lines into a window's surface.
#pragma once

#include "vindel.h"

namespace Vindel {

IVideoDriver* NewVideoDriver(const VindelDriverDesc* desc);

} // namespace Vindel
