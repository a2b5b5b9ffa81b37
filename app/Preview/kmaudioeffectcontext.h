// KMAudioEffectContext: shapes audio frames in place with the user's sound
// edits (fade-in, fade-out, replacement sound, volume), through filters made
// by name by the media manager and kept between frames.
#pragma once

#include "dravik.h"
#include "lumo.h"

#include <cstdint>
#include <mutex>
#include <string>

struct KMAudioEffectContext {
    explicit KMAudioEffectContext(IAVManager* manager);
    ~KMAudioEffectContext();
    KMAudioEffectContext(const KMAudioEffectContext&) = delete;
    KMAudioEffectContext& operator=(const KMAudioEffectContext&) = delete;

    // 1.0 leaves the level unchanged.
    void SetVolume(double v) { volume = v; }
    // Start and duration in ms of the frame's time.
    void SetFadeIn(bool enabled, unsigned start, unsigned duration);
    void SetFadeOut(bool enabled, unsigned start, unsigned duration);
    // Drops both fade filters so the next frame begins each fade afresh.
    // Safe against a pass running on the audio thread.
    void ReleaseFaders();
    void SetReplaceEnabled(bool on) { replaceEnabled = on; }
    void SetReplacePath(const std::string& path);
    void SetReplaceLoop(bool on) { replaceLoop = on ? 1 : 0; }
    // Runs the frame through the enabled steps in place; the pointer stays
    // the same frame.
    void BuildFilters(IAudioFrame** frame);

    IAVManager* manager;
    double volume = 1.0;
    IAVAudioFilter* volumeFilter = nullptr;
    bool fadeInEnabled = false;
    uint32_t fadeInStart = 0;
    uint32_t fadeInDuration = 0;
    IAVAudioFilter* fadeInFilter = nullptr;
    bool fadeOutEnabled = false;
    uint32_t fadeOutStart = 0;
    uint32_t fadeOutDuration = 0;
    IAVAudioFilter* fadeOutFilter = nullptr;
    bool replaceEnabled = false;
    std::string replacePath;
    std::string lastReplacePath;
    IAVAudioFilter* replaceFilter = nullptr;
    int32_t replaceLoop = 0;
    int64_t lastTimestamp = 0;

private:
    // Held by a pass and by ReleaseFaders: the GUI thread releases the fade
    // filters while the audio thread may be running them.
    std::mutex lock_;
};
