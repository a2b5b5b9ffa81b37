/*
 * Builds the live audio filters by name and runs them in place on signed 16-bit interleaved
 * frames. NewAudioFilter picks a class from the name, and every class derives from
 * CAudioFilterBase. Its Process checks the frame, then passes Run the samples, their count over
 * all channels (bytes / 2), and the channel count and rate, each at least 1. SetParam stores
 * parameters as text and calls Changed. Run reads them back through Number on every frame, so a
 * new value takes effect from the next frame. Only CReplace uses Changed, to reopen its reader
 * when the replacement path changes.
 */
#include "audio_filters.h"

#include "audio_reader.h"
#include "base_exception.h"
#include "kalvo_log.h"
#include "number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Dravik {

namespace {

// Source tag given to KALVO_THROW, KALVO_CATCH_ALL and their logs for errors raised in this file.
const char* const kSource = "Dravik\\AudioFilter";
// Frame times are in 100-ns units.
const double kTicksPerSecond = 1e7;

// Rounds to the nearest integer, halves away from zero as lround does, then saturates to the
// 16-bit range: 40000.4 gives 32767, -1.5 gives -2.
int16_t Clip(double value)
{
    return static_cast<int16_t>(std::clamp(std::lround(value), -32768L, 32767L));
}

// Shared plumbing for every filter: parameter storage, frame checks and lifetime. The destructor
// is protected, so only Release destroys a filter.
class CAudioFilterBase : public IAVAudioFilter {
public:
    void* QueryInterface(const char*) override { return nullptr; }
    void Release() override { delete this; }
    bool SetParam(const char* name, const char* value) override
    {
        // A null name is ignored and a null value is stored as an empty string. Changed is still
        // called and true returned in every case.
        if (name)
            params_[name] = value ? value : "";
        Changed();
        return true;
    }
    // Seeking needs no work: no filter keeps a running position, and CReplace derives its read
    // position from each frame's timestamp.
    bool Seek(int64_t) override { return true; }
    int32_t Reserved4() override { return 0; }
    bool Process(IAudioFrame* frame) override
    {
        try {
            // Throws on a null frame or null data; KALVO_CATCH_ALL turns every throw here into a
            // false return, with the frame untouched.
            if (!frame || !frame->GetData())
                KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
            // Only sample format code 3 is accepted; any other throws with the 16-bit message and
            // Process returns false.
            if (frame->GetSampleFormat() != 3)
                KALVO_THROW(KALVO_ERR_FAILED, "Err: Only 16-bit sound can be filtered", kSource);
            // GetSize is in bytes, so halving gives the int16 count, and an odd trailing byte is
            // dropped. Channels and rate are raised to at least 1 so that Run can divide by them.
            Run(frame, reinterpret_cast<int16_t*>(frame->GetData()), frame->GetSize() / 2,
                std::max(1, frame->GetChannels()), std::max(1, frame->GetSampleRate()));
            return true;
        }
        KALVO_CATCH_ALL(kSource)
        return false;
    }

protected:
    virtual ~CAudioFilterBase() = default;
    virtual void Changed() {}
    virtual void Run(IAudioFrame* frame, int16_t* samples, uint32_t count, int channels, int rate) = 0;
    // Gives the fallback both when the parameter was never set and when ParseNumber cannot read
    // its text.
    double Number(const char* name, double fallback) const
    {
        auto found = params_.find(name);
        return found == params_.end() ? fallback : MediaCore::ParseNumber(found->second).value_or(fallback);
    }
    // Raw parameter text by name; a later SetParam of the same name replaces the earlier value.
    std::map<std::string, std::string> params_;
};

// A linear gain from the start scale to the end scale over a time span.
class CFader final : public CAudioFilterBase {
    void Run(IAudioFrame* frame, int16_t* samples, uint32_t count, int channels, int rate) override
    {
        double start = Number("fader_start_time", 0);
        double duration = Number("fader_duration", 0);
        double from = Number("fader_start_scale", 1);
        double to = Number("fader_end_scale", 1);
        // Timestamps are in 100-ns ticks, so dividing by 10000 gives milliseconds;
        // fader_start_time and fader_duration are therefore read as milliseconds.
        double firstMs = frame->GetTimestamp() / 10000.0;
        for (uint32_t i = 0; i < count; i += channels) {
            // Each step of i covers one sample per channel. At 48000 Hz, the group at i / channels
            // = 480 lies 10 ms after the frame's first sample.
            double ms = firstMs + (i / channels) * 1000.0 / rate;
            // At or before start the gain is the start scale; at or past the end, or with no
            // positive duration, it is the end scale. Otherwise it is interpolated: from 0 to 1,
            // start 1000, duration 2000, at 1500 ms the gain is 0.25.
            double gain = ms <= start ? from : ms >= start + duration || duration <= 0 ? to
                                                  : from + (to - from) * (ms - start) / duration;
            // The i + c < count test stops a short last group when count is not a multiple of
            // channels.
            for (int c = 0; c < channels && i + c < count; ++c)
                samples[i + c] = Clip(samples[i + c] * gain);
        }
    }
};

class CVolume final : public CAudioFilterBase {
    void Run(IAudioFrame*, int16_t* samples, uint32_t count, int, int) override
    {
        // audio_volume is a percentage with default 100: 50 halves each sample, 200 doubles it,
        // and Clip saturates the result.
        double gain = Number("audio_volume", 100) / 100.0;
        for (uint32_t i = 0; i < count; ++i)
            samples[i] = Clip(samples[i] * gain);
    }
};

// Given for unknown filter names; its Run leaves every sample as it was.
class CPassThrough final : public CAudioFilterBase {
    void Run(IAudioFrame*, int16_t*, uint32_t, int, int) override {}
};

// The frame's samples replaced by a file's at the frame's time, looped or
// silent after the file's end.
class CReplace final : public CAudioFilterBase {
    // Called on every SetParam, but does work only when audio_replace_path differs from the path
    // last seen.
    void Changed() override
    {
        auto found = params_.find("audio_replace_path");
        std::string path = found == params_.end() ? "" : found->second;
        if (path == path_)
            return;
        path_ = path;
        // The old reader goes first; if opening the new one fails, reader_ stays null and Run
        // writes silence.
        reader_.reset();
        try {
            if (!path_.empty())
                reader_ = std::make_unique<MediaCore::AudioReader>(path_, -2);
        } catch (const CBaseException& e) {
            // The failure is only logged. path_ already holds the new path, so the same path is
            // not retried until a different one is set.
            KALVO_LOG(KALVO_LOG_WARNING, "replacement sound %s: %s", path_.c_str(), e.message().c_str());
        }
    }

    void Run(IAudioFrame* frame, int16_t* samples, uint32_t count, int channels, int rate) override
    {
        // Sample frames, one sample per channel.
        uint32_t frames = count / channels;
        // Silence first, so every early return, short read or unused channel leaves zeros.
        std::fill(samples, samples + count, int16_t(0));
        if (!reader_ || frames == 0)
            return;
        bool loop = Number("audio_replace_loop", 0) != 0;
        int64_t length = reader_->LengthSamples();
        // Ticks to seconds, then to a sample position in the reader at MediaCore::kSampleRate: a
        // frame stamped 5e6 ticks (0.5 s) starts at source sample 24000 at 48 kHz.
        int64_t first = static_cast<int64_t>(frame->GetTimestamp() / kTicksPerSecond * MediaCore::kSampleRate);
        // Source samples that cover the output, plus 2 for the interpolation neighbour and
        // truncation. For 1024 output frames at 44100 Hz: 1024 * 48000 / 44100 = 1114, so 1116.
        int needed = static_cast<int>(int64_t(frames) * MediaCore::kSampleRate / rate + 2);
        // The reused buffer is zero-filled, so any part left unread after the file's end plays as
        // silence.
        source_.assign(static_cast<size_t>(needed) * MediaCore::kChannels, 0);
        for (int done = 0; done < needed;) {
            int64_t at = first + done;
            // With looping, the position wraps modulo the length and reading goes on. Without it,
            // reading stops at the end and the rest stays zero.
            if (loop && length > 0)
                at %= length;
            else if (length > 0 && at >= length)
                break;
            // Each read runs at most to the file's end; when the length is not positive, the whole
            // remainder is asked for in one read.
            int n = static_cast<int>(length > 0 ? std::min<int64_t>(needed - done, length - at) : needed - done);
            reader_->Read(at, n, source_.data() + static_cast<size_t>(done) * MediaCore::kChannels);
            done += n;
        }
        // Linear resampling from 48 kHz stereo to the frame's rate and channels.
        for (uint32_t i = 0; i < frames; ++i) {
            // Output frame i maps to this fractional source frame; at 44100 Hz each step advances
            // about 1.088 source frames.
            double position = double(i) * MediaCore::kSampleRate / rate;
            int index = static_cast<int>(position);
            double fraction = position - index;
            double side[2];
            for (int c = 0; c < 2; ++c) {
                double a = source_[static_cast<size_t>(index) * 2 + c];
                // The right-hand neighbour is capped at the last filled source frame, so reads
                // stay inside source_.
                double b = source_[static_cast<size_t>(std::min(index + 1, needed - 1)) * 2 + c];
                side[c] = a + (b - a) * fraction;
            }
            int16_t* out = samples + static_cast<size_t>(i) * channels;
            // Mono output averages the two sides. Otherwise only the first two channels of each
            // group are written, and any further channels keep the zero from the fill.
            if (channels == 1) {
                out[0] = Clip((side[0] + side[1]) / 2);
            } else {
                out[0] = Clip(side[0]);
                out[1] = Clip(side[1]);
            }
        }
    }

    std::string path_;
    std::unique_ptr<MediaCore::AudioReader> reader_;
    std::vector<int16_t> source_;
};

} // namespace

// Names match exactly; a null name counts as empty and, like any unknown name, gives a
// pass-through after a warning. Null comes back only if something here throws and is caught.
IAVAudioFilter* NewAudioFilter(const char* name)
{
    try {
        std::string n = name ? name : "";
        if (n == "audio_fader")
            return new CFader();
        if (n == "audio_volume")
            return new CVolume();
        if (n == "audio_replace")
            return new CReplace();
        KALVO_LOG(KALVO_LOG_WARNING, "unknown audio filter \"%s\": sound passes unchanged", n.c_str());
        return new CPassThrough();
    }
    KALVO_CATCH_ALL(kSource)
    return nullptr;
}

} // namespace Dravik
