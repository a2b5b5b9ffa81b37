// Where the player's sound goes: PulseAudio on a desktop, or a sink of our
// own that consumes in real time (and can record what it was given).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Vindel {

class AudioSink {
public:
    virtual ~AudioSink() = default;
    // Blocks while the sink is full; false when the device went away.
    virtual bool Write(const int16_t* samples, int frames) = 0;
    // How long the sound written so far still takes to be heard.
    virtual int64_t LatencyUs() = 0;
    // Forgets sound not yet heard (seek, stop).
    virtual void Flush() = 0;
    virtual const char* Name() const = 0;
};

// Consumes sound at its real rate, holding at most one write ahead. With a
// path, records the samples into a 16-bit WAV file as they come.
std::unique_ptr<AudioSink> NewNullSink(int channels, int rate, const std::string& wavPath = std::string());
// PulseAudio, without starting a server and with a bounded wait; null when
// no server answers.
std::unique_ptr<AudioSink> NewPulseSink(int channels, int rate);
// The sink VINDEL_AUDIO names ("null", "wav:FILE"), else PulseAudio, else null.
std::unique_ptr<AudioSink> OpenSink(int channels, int rate);
// True when a sound server answered (asked once, until one answers; never
// again once none did). False when VINDEL_AUDIO sends sound elsewhere.
bool SoundServerAnswers();

} // namespace Vindel
