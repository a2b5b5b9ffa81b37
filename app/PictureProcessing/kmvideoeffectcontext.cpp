/*
 * Runs a frame through the preview edits in place, in a fixed order: deinterlace, named effect,
 * brightness/contrast/saturation, then mirror and vertical flip. Each stage's filter is made
 * through the manager on first need and kept until destruction. Only the effect filter is remade,
 * when the effect type differs from `lastEffectType`. Stages with neutral settings are skipped,
 * and a filter that fails to be made leaves its stage out.
 */
#include "kmvideoeffectcontext.h"

#include <cstdio>
#include <initializer_list>

namespace {
void ProcessInPlace(IAVVideoFilter* filter, IAVFrame* frame)
{
    KMPlacement placement{};
    // Every stage uses a zeroed placement and flag 0, so the result is written into the same
    // frame.
    filter->Process(&placement, 0, frame);
}

void SetNumber(IAVVideoFilter* filter, const char* name, double value)
{
    char text[64];
    // Three decimals: 0.25 is sent as "0.250", and differences below 0.001 are lost.
    snprintf(text, sizeof text, "%.3f", value);
    filter->SetParam(name, text);
}
} // namespace

KMVideoEffectContext::KMVideoEffectContext(IAVManager* m) : manager(m) {}

KMVideoEffectContext::~KMVideoEffectContext()
{
    for (IAVVideoFilter* f : {brightnessFilter, effectFilter, reverseFilter})
        if (f)
            f->Release();
    if (deinterlacer)
        deinterlacer->Release();
}

const char* KMVideoEffectContext::EffectFilterName(int type)
{
    static const char* const names[] = {"simple_gauss_blur", "simple_laplacian_sharpen", "gray",
                                        "flip_color",        "invert",                   "aged_film"};
    // Types 1 to 6 index the table. Zero or any other value gives null, which skips the effect
    // stage.
    return type >= 1 && type <= 6 ? names[type - 1] : nullptr;
}

void KMVideoEffectContext::Reset()
{
    brightness = contrast = saturation = 0.0;
    effectType = 0;
    lastEffectType = 0;
    deinterlace = false;
    mirror = verticalFlip = 0;
}

void KMVideoEffectContext::BuildFilters(IAVFrame** framePointer)
{
    if (!framePointer || !*framePointer || !manager)
        return;
    IAVFrame* frame = *framePointer;
    if (deinterlace) {
        if (!deinterlacer)
            deinterlacer = CreateImageDeinterlace();
        if (deinterlacer)
            deinterlacer->Process(frame);
    }
    // The named effect runs before brightness and contrast, as the edit
    // timeline draws it, so the preview shows what the disc will.
    if (const char* name = EffectFilterName(effectType)) {
        // `lastEffectType` changes only while an effect runs, so switching to none and back to the
        // same type reuses the kept filter.
        if (effectType != lastEffectType || !effectFilter) {
            if (effectFilter)
                effectFilter->Release();
            effectFilter = manager->CreateVideoFilter(name);
        }
        if (effectFilter)
            ProcessInPlace(effectFilter, frame);
        lastEffectType = effectType;
    }
    // Values are truncated to hundredths before the test: brightness 0.009 counts as zero and
    // skips the filter, while 0.01 runs it.
    if (static_cast<int>(brightness * 100) != 0 || static_cast<int>(contrast * 100) != 0 ||
        static_cast<int>(saturation * 100) != 0) {
        if (!brightnessFilter)
            brightnessFilter = manager->CreateVideoFilter("brightness_contrast");
        if (brightnessFilter) {
            SetNumber(brightnessFilter, "brightness", brightness);
            SetNumber(brightnessFilter, "contrast", contrast);
            SetNumber(brightnessFilter, "saturation", saturation);
            ProcessInPlace(brightnessFilter, frame);
        }
    }
    if (mirror || verticalFlip) {
        if (!reverseFilter)
            reverseFilter = manager->CreateVideoFilter("reverse");
        if (reverseFilter) {
            // Both flags are sent each time, so the kept filter learns when one is switched off
            // while the other stays on.
            reverseFilter->SetParam("mirror", mirror ? "1" : "0");
            reverseFilter->SetParam("vertical", verticalFlip ? "1" : "0");
            ProcessInPlace(reverseFilter, frame);
        }
    }
}
