/*
 * Turns a stored picture size and pixel shape into a shown size and into padding for a frame
 * aspect. A missing stream or a pixel shape of zero or less counts as square pixels.
 */
#include "kmdisplayshape.h"

#include "utility.h"

#include <cmath>

double KMStreamPixelAspect(const KMMediaStreamInfo* stream)
{
    // The shape of a one-pixel picture.
    return stream ? CalcDisplayAspect(stream->pixelAspect, 1, 1) : 1.0;
}

void KMDisplaySize(int32_t width, int32_t height, double pixel, uint32_t* shownWidth, uint32_t* shownHeight)
{
    *shownWidth = *shownHeight = 0;
    // A zero or negative size yields 0x0 rather than a division result. Otherwise, 720x576 with
    // pixels 16/11 wide is shown as 720x396.
    if (width <= 0 || height <= 0)
        return;
    *shownWidth = static_cast<uint32_t>(width);
    *shownHeight = static_cast<uint32_t>(std::lround(height / (pixel > 0 ? pixel : 1.0)));
}

void KMPadToShape(int32_t width, int32_t height, double pixel, double frameAspect, KMClipDescriptor* clip)
{
    if (width <= 0 || height <= 0 || frameAspect <= 0)
        return;
    if (pixel <= 0)
        pixel = 1.0;
    // Only one pair of pads is written; the other pair keeps what the caller had. For example,
    // 640x480 with square pixels for a 16:9 frame is 1.333 shown, which is narrower, so each side
    // gets (853.3 - 640) / 2, rounded to 107.
    const double shown = width * pixel / height;
    if (shown < frameAspect)
        clip->padLeft = clip->padRight = static_cast<int32_t>(std::lround((frameAspect * height / pixel - width) / 2));
    else
        clip->padTop = clip->padBottom = static_cast<int32_t>(std::lround((width * pixel / frameAspect - height) / 2));
}
