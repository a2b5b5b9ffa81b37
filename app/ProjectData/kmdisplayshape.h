// The shape a video is shown at. A file's record gives its picture as the
// decoder delivers it, already turned by the file's rotation (a phone's clip
// stands upright), and the shape of its pixels (a camcorder's are not
// square). Every picture the program sizes, pads or snapshots is sized from
// these, so a 720x576 clip of wide pixels is 16:9 wherever it shows.
#pragma once

#include "dravik.h"

#include <cstdint>

// The width of one of the stream's pixels over its height: 1 when unset.
double KMStreamPixelAspect(const KMMediaStreamInfo* stream);
// The size a picture of `width` x `height` pixels of shape `pixel` is shown
// at, its width kept: the height comes from the shown shape. 0 x 0 without
// a size.
void KMDisplaySize(int32_t width, int32_t height, double pixel, uint32_t* shownWidth, uint32_t* shownHeight);
// Bars around a clip, in its own pixels, that give it `frameAspect` (width
// over height) as shown: on the sides of a narrower picture, above and below
// a wider one. The timeline stretches a clip to its output, so the bars are
// what keeps the picture's shape there.
void KMPadToShape(int32_t width, int32_t height, double pixel, double frameAspect, KMClipDescriptor* clip);
