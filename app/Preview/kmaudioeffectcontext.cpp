/*
 * Applies the user's sound edits to an audio frame in place. BuildFilters takes the lock and runs
 * fade-in, fade-out, the replacement sound and then volume, all on the same frame. Each step uses
 * a filter the manager makes by name on first use and that is kept for later frames. Setters only
 * store values for the next pass; ReleaseFaders and the destructor release filters under the same
 * lock.
 */
#include "kmaudioeffectcontext.h"

#include <cstdio>
#include <initializer_list>

namespace {
// Further than this (in the frame's 100-ns units) ahead of the previous
// frame, the replacement source is repositioned rather than read on.
const int64_t kReplaceJump = 50000000;

// Formats the value into a 64-byte buffer, where snprintf cuts longer text short, and hands it to
// the filter as a string parameter.
void SetText(IAVAudioFilter* filter, const char* name, const char* format, double value)
{
    char text[64];
    snprintf(text, sizeof text, format, value);
    filter->SetParam(name, text);
}

void SetInteger(IAVAudioFilter* filter, const char* name, const char* format, long long value)
{
    char text[64];
    snprintf(text, sizeof text, format, value);
    filter->SetParam(name, text);
}

// The filter is made on the first call and stored through the reference, so later frames reuse it;
// if creation fails the frame is left untouched. All four fader parameters are set again on every
// frame.
void RunFader(IAVManager* manager, IAVAudioFilter*& filter, uint32_t start, uint32_t duration, bool fadeIn,
              IAudioFrame* frame)
{
    if (!filter)
        filter = manager->CreateAudioFilter("audio_fader");
    if (!filter)
        return;
    SetInteger(filter, "fader_start_time", "%llu", start);
    SetInteger(filter, "fader_duration", "%llu", duration);
    if (fadeIn) {
        SetInteger(filter, "fader_start_scale", "%lld", 0);
        SetText(filter, "fader_end_scale", "%.2f", 1.0);
    } else {
        SetText(filter, "fader_start_scale", "%.2f", 1.0);
        SetInteger(filter, "fader_end_scale", "%lld", 0);
    }
    filter->Process(frame);
}

// Nulls the pointer after release, so a second call does nothing and the next pass creates a fresh
// filter.
void Drop(IAVAudioFilter*& filter)
{
    if (filter)
        filter->Release();
    filter = nullptr;
}
} // namespace

KMAudioEffectContext::KMAudioEffectContext(IAVManager* m) : manager(m) {}

// Takes the lock so no pass is using a filter while it is released.
KMAudioEffectContext::~KMAudioEffectContext()
{
    std::lock_guard<std::mutex> hold(lock_);
    for (IAVAudioFilter** f : {&volumeFilter, &fadeInFilter, &fadeOutFilter, &replaceFilter})
        Drop(*f);
}

void KMAudioEffectContext::SetFadeIn(bool enabled, unsigned start, unsigned duration)
{
    fadeInEnabled = enabled;
    fadeInStart = start;
    fadeInDuration = duration;
}

void KMAudioEffectContext::SetFadeOut(bool enabled, unsigned start, unsigned duration)
{
    fadeOutEnabled = enabled;
    fadeOutStart = start;
    fadeOutDuration = duration;
}

void KMAudioEffectContext::ReleaseFaders()
{
    std::lock_guard<std::mutex> hold(lock_);
    Drop(fadeInFilter);
    Drop(fadeOutFilter);
}

void KMAudioEffectContext::SetReplacePath(const std::string& path)
{
    std::lock_guard<std::mutex> hold(lock_);
    replacePath = path;
}

void KMAudioEffectContext::BuildFilters(IAudioFrame** framePointer)
{
    if (!framePointer || !*framePointer || !manager)
        return;
    IAudioFrame* frame = *framePointer;
    std::lock_guard<std::mutex> hold(lock_);
    if (fadeInEnabled)
        RunFader(manager, fadeInFilter, fadeInStart, fadeInDuration, true, frame);
    if (fadeOutEnabled)
        RunFader(manager, fadeOutFilter, fadeOutStart, fadeOutDuration, false, frame);
    if (replaceEnabled && !replacePath.empty()) {
        int64_t t = frame->GetTimestamp();
        if (!replaceFilter)
            replaceFilter = manager->CreateAudioFilter("audio_replace");
        if (replaceFilter) {
            // True on the first pass with a path, since lastReplacePath starts empty. The loop
            // flag is passed only here, so it reaches the filter along with a new path.
            if (replacePath != lastReplacePath) {
                replaceFilter->SetParam("audio_replace_path", replacePath.c_str());
                SetInteger(replaceFilter, "audio_replace_loop", "%lld", replaceLoop);
                replaceFilter->Seek(t);
            }
            // Repositions on a backward step or on a jump past kReplaceJump. With the last frame
            // at 10000000 and this one at 70000000, the gap of 60000000 seeks.
            if (t < lastTimestamp || t - lastTimestamp > kReplaceJump)
                replaceFilter->Seek(t);
            replaceFilter->Process(frame);
            lastTimestamp = t;
            lastReplacePath = replacePath;
        }
    }
    // Truncated to whole percent: 1.0 gives 100 and skips the step, 0.995 gives 99 and runs it.
    // Once made, the filter is kept but not run while the level is 100.
    int level = static_cast<int>(volume * 100);
    if (level != 100) {
        if (!volumeFilter)
            volumeFilter = manager->CreateAudioFilter("audio_volume");
        if (volumeFilter) {
            SetInteger(volumeFilter, "audio_volume", "%lld", level);
            volumeFilter->Process(frame);
        }
    }
}
