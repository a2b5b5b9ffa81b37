// KMVideoEffectContext: runs a frame through the user's video edits
// (deinterlace, named effect, brightness/contrast/saturation, flips) with
// filters made by name through the media manager and kept between frames.
#pragma once

#include "dravik.h"
#include "lumo.h"

#include <cstdint>

struct KMVideoEffectContext {
    explicit KMVideoEffectContext(IAVManager* manager);
    ~KMVideoEffectContext();
    KMVideoEffectContext(const KMVideoEffectContext&) = delete;
    KMVideoEffectContext& operator=(const KMVideoEffectContext&) = delete;

    void SetBrightness(double v) { brightness = v; }
    void SetContrast(double v) { contrast = v; }
    void SetSaturation(double v) { saturation = v; }
    // A type outside 0..6 counts as none.
    void SetEffectType(int type) { effectType = type; }
    void SetDeinterlace(bool on) { deinterlace = on; }
    void SetMirror(bool on) { mirror = on ? 1 : 0; }
    void SetVerticalFlip(bool on) { verticalFlip = on ? 1 : 0; }
    void Reset();
    // Filters the frame in place; the pointer stays the same frame.
    void BuildFilters(IAVFrame** frame);

    // The filter of an effect type, or null for none.
    static const char* EffectFilterName(int type);

    IAVManager* manager;
    double brightness = 0.0, contrast = 0.0, saturation = 0.0;
    IAVVideoFilter* brightnessFilter = nullptr;
    int32_t effectType = 0;
    int32_t lastEffectType = 0;
    IAVVideoFilter* effectFilter = nullptr;
    bool deinterlace = false;
    IImageDeinterlace* deinterlacer = nullptr;
    int32_t mirror = 0;
    int32_t verticalFlip = 0;
    IAVVideoFilter* reverseFilter = nullptr;
};
