/*
 * Provides the two sound sinks the player writes into, and chooses between them. The null sink
 * paces each write to real time with the steady clock and can copy the samples into a WAV file
 * whose header is rewritten after every write. The PulseAudio sink drives a private main loop by
 * hand, so no wait lasts past a two-second deadline. OpenSink chooses by the VINDEL_AUDIO
 * variable, then tries PulseAudio, then falls back to the null sink. A shared flag records the
 * first time no server answered; after that, OpenSink and SoundServerAnswers skip the attempt, and
 * the notice is printed only once.
 */
#include "audio_sink.h"

#include "kalvo_log.h"

#include <atomic>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace Vindel {

namespace {

using Clock = std::chrono::steady_clock;

class NullSink final : public AudioSink {
public:
    // How far ahead of the ear a write may leave this sink: Write sleeps until no more than this
    // much queued sound remains.
    static constexpr int kBufferMs = 100;

    NullSink(int channels, int rate, const std::string& path) : channels_(channels), rate_(rate)
    {
        // Without a path the sink only paces: nothing is recorded, and Name reports "null".
        if (path.empty())
            return;
        file_ = fopen(path.c_str(), "wb");
        // A file that cannot be opened is logged, and the sink goes on pacing without recording.
        if (!file_)
            KALVO_LOG(KALVO_LOG_WARNING, "cannot record sound into %s", path.c_str());
        else
            WriteHeader();
    }
    ~NullSink() override
    {
        if (file_) {
            // A last header rewrite makes the sizes match every byte written before the file is
            // closed.
            WriteHeader();
            fclose(file_);
        }
    }
    bool Write(const int16_t* samples, int frames) override
    {
        if (file_) {
            fwrite(samples, sizeof(int16_t) * channels_, static_cast<size_t>(frames), file_);
            // Counts bytes of 16-bit samples over all channels: 1024 stereo frames add 1024*2*2 =
            // 4096.
            bytes_ += static_cast<uint32_t>(frames * channels_ * 2);
            WriteHeader();
        }
        // Like a device with a 100 ms buffer: a write returns when the sound
        // before it leaves no more than that to be heard.
        Clock::time_point now = Clock::now();
        // If the earlier sound has already ended (end_ in the past, or the epoch after Flush),
        // this chunk starts now; otherwise it queues behind that end.
        Clock::time_point start = std::max(now, end_);
        // Example: 1024 frames at 48000 Hz move the queued end by 1024*1000000/48000 = 21333 µs.
        end_ = start + std::chrono::microseconds(int64_t(frames) * 1000000 / rate_);
        // Sleeps until the queued end is 100 ms away. While less than that is queued, the target
        // is already past, so the first writes return at once and fill the 100 ms.
        std::this_thread::sleep_until(end_ - std::chrono::milliseconds(kBufferMs));
        return true;
    }
    int64_t LatencyUs() override
    {
        // The time left until the queued end, floored at zero once that end has passed.
        return std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::microseconds>(end_ - Clock::now()).count());
    }
    // Resetting to the epoch makes the next Write start from now, so flushed sound costs no
    // waiting.
    void Flush() override { end_ = Clock::time_point(); }
    const char* Name() const override { return file_ ? "wav" : "null"; }

private:
    // The sizes are rewritten after every write, so the file is whole at any time.
    void WriteHeader()
    {
        // Little-endian field writers, the byte order the RIFF header uses.
        auto u32 = [](uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i)); };
        auto u16 = [](uint8_t* p, uint16_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); };
        uint8_t h[44];
        memcpy(h, "RIFF", 4);
        // The RIFF size counts everything after its own 8 bytes: the 36 header bytes that follow
        // plus the data.
        u32(h + 4, 36 + bytes_);
        memcpy(h + 8, "WAVEfmt ", 8);
        u32(h + 16, 16);
        u16(h + 20, 1);
        u16(h + 22, uint16_t(channels_));
        u32(h + 24, uint32_t(rate_));
        // Byte rate and block align: stereo at 48000 Hz gives 192000 bytes per second and 4-byte
        // frames.
        u32(h + 28, uint32_t(rate_ * channels_ * 2));
        u16(h + 32, uint16_t(channels_ * 2));
        u16(h + 34, 16);
        memcpy(h + 36, "data", 4);
        u32(h + 40, bytes_);
        // Keeps the append position. On the first call the file is empty, so data starts right
        // after the 44-byte header.
        long at = ftell(file_);
        fseek(file_, 0, SEEK_SET);
        fwrite(h, 1, sizeof h, file_);
        fseek(file_, at < 44 ? 44 : at, SEEK_SET);
        // Flushing after each header keeps the file a complete WAV at any moment.
        fflush(file_);
    }

    int channels_;
    int rate_;
    FILE* file_ = nullptr;
    uint32_t bytes_ = 0;
    Clock::time_point end_;
};

// PulseAudio through its own main loop, run by the calling thread, so every
// wait is bounded and a server that goes away ends the sink instead of
// blocking the audio thread.
class PulseSink final : public AudioSink {
public:
    // Bounds both connecting and a write that finds no room; past it, the sink fails.
    static constexpr int kWaitMs = 2000;

    PulseSink(int channels, int rate) : channels_(channels), rate_(rate) {}
    // Frees in reverse order of creation. Each member is checked, because an Open that stopped
    // partway still ends here.
    ~PulseSink() override
    {
        if (stream_) {
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
        }
        if (context_) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        if (loop_)
            pa_mainloop_free(loop_);
    }

    // Must succeed before any Write. On false, the partly built objects are freed by the
    // destructor when NewPulseSink drops the sink.
    bool Open()
    {
        loop_ = pa_mainloop_new();
        if (!loop_)
            return false;
        context_ = pa_context_new(pa_mainloop_get_api(loop_), "dvdstudio");
        // PA_CONTEXT_NOAUTOSPAWN keeps a missing server from being started, so an absent server
        // makes the connect fail or never reach ready.
        if (!context_ || pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return false;
        // The context connects asynchronously; WaitFor pumps the loop until it is ready, fails, or
        // the deadline passes.
        if (!WaitFor([&] { return ContextState(); }))
            return false;
        pa_sample_spec spec{PA_SAMPLE_S16LE, uint32_t(rate_), uint8_t(channels_)};
        stream_ = pa_stream_new(context_, "playback", &spec, nullptr);
        if (!stream_)
            return false;
        pa_buffer_attr attr;
        attr.maxlength = uint32_t(-1);
        // The server is asked to hold 100 ms: at 48000 Hz stereo that is 4800 frames, or 19200
        // bytes. The -1 fields leave the server's defaults.
        attr.tlength = uint32_t(pa_usec_to_bytes(100000, &spec));   // 100 ms held by the server
        attr.prebuf = uint32_t(-1);
        attr.minreq = uint32_t(-1);
        attr.fragsize = uint32_t(-1);
        auto flags = pa_stream_flags_t(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE |
                                       PA_STREAM_ADJUST_LATENCY);
        if (pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) < 0)
            return false;
        return WaitFor([&] { return StreamState(); });
    }

    // Hands the data over in the pieces the server has room for. Each accepted piece restarts the
    // two-second deadline, so only a stall with no progress fails.
    bool Write(const int16_t* samples, int frames) override
    {
        const uint8_t* data = reinterpret_cast<const uint8_t*>(samples);
        size_t left = size_t(frames) * channels_ * 2;
        Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kWaitMs);
        while (left > 0) {
            // The loop is pumped first so the writable size and stream state are current; a
            // context that is no longer ready, or a failed stream, ends the write with false.
            if (!Iterate() || StreamState() < 0)
                return false;
            size_t room = pa_stream_writable_size(stream_);
            // A writable size of (size_t)-1 is the library's error value.
            if (room == size_t(-1))
                return false;
            if (room == 0) {
                if (Clock::now() > deadline)
                    return false;
                // With no room, a short sleep rather than a blocking iterate keeps the deadline
                // checked.
                std::this_thread::sleep_for(std::chrono::milliseconds(4));
                continue;
            }
            size_t n = std::min(room, left);
            if (pa_stream_write(stream_, data, n, nullptr, 0, PA_SEEK_RELATIVE) < 0)
                return false;
            data += n;
            left -= n;
            deadline = Clock::now() + std::chrono::milliseconds(kWaitMs);
        }
        // A last pump sends what was written; its result also reports whether the context is still
        // ready.
        return Iterate();
    }
    int64_t LatencyUs() override
    {
        pa_usec_t latency = 0;
        int negative = 0;
        if (!stream_ || pa_stream_get_latency(stream_, &latency, &negative) < 0)
            return 0;
        // A negative latency counts as none.
        return negative ? 0 : int64_t(latency);
    }
    // Drops the sound the server holds. The operation is unreferenced at once, since its
    // completion is not awaited.
    void Flush() override
    {
        if (stream_)
            if (pa_operation* op = pa_stream_flush(stream_, nullptr, nullptr))
                pa_operation_unref(op);
        Iterate();
    }
    const char* Name() const override { return "pulse"; }

private:
    // Non-blocking: dispatches at most 16 batches of pending events and stops early once an
    // iteration handles none.
    bool Iterate()
    {
        for (int i = 0; i < 16; ++i) {
            int r = pa_mainloop_iterate(loop_, 0, nullptr);
            if (r < 0)
                return false;
            if (r == 0)
                break;
        }
        return pa_context_get_state(context_) == PA_CONTEXT_READY;
    }
    // 1 ready, 0 still connecting, -1 failed.
    int ContextState()
    {
        pa_context_state_t s = pa_context_get_state(context_);
        // The connecting states count as good, so they map to 0 and keep WaitFor waiting.
        return s == PA_CONTEXT_READY ? 1 : PA_CONTEXT_IS_GOOD(s) ? 0 : -1;
    }
    int StreamState()
    {
        pa_stream_state_t s = pa_stream_get_state(stream_);
        return s == PA_STREAM_READY ? 1 : PA_STREAM_IS_GOOD(s) ? 0 : -1;
    }
    template <typename F>
    bool WaitFor(F state)
    {
        // Polls every 5 ms until the state is nonzero. Returns true only for ready; a failed
        // state, a loop error or the end of kWaitMs give false.
        Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kWaitMs);
        while (Clock::now() < deadline) {
            if (pa_mainloop_iterate(loop_, 0, nullptr) < 0)
                return false;
            int s = state();
            if (s != 0)
                return s > 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    int channels_;
    int rate_;
    pa_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
};

} // namespace

std::unique_ptr<AudioSink> NewNullSink(int channels, int rate, const std::string& wavPath)
{
    return std::make_unique<NullSink>(channels, rate, wavPath);
}

std::unique_ptr<AudioSink> NewPulseSink(int channels, int rate)
{
    auto sink = std::make_unique<PulseSink>(channels, rate);
    // A failed Open destroys the partly opened sink here, and the caller gets null.
    if (!sink->Open())
        return nullptr;
    return sink;
}

namespace {
// Once no server has answered, every later player and chime goes silent at
// once: one line says so, not one (or one of the sound library's) each.
std::atomic<bool> g_noServer{false};

void SayNoServer()
{
    // exchange lets only the first caller print, and it also sets the flag that makes later
    // OpenSink and SoundServerAnswers calls skip PulseAudio.
    if (!g_noServer.exchange(true)) {
        fprintf(stderr, "dvdstudio: no sound server answers; sound is off\n");
        KALVO_LOG(KALVO_LOG_INFO, "no sound server answers; sound goes to the null sink");
    }
}
} // namespace

std::unique_ptr<AudioSink> OpenSink(int channels, int rate)
{
    // "null" gives a pacing sink, and "wav:FILE" a pacing sink recording into FILE; any other
    // value, or none, tries PulseAudio.
    const char* choice = getenv("VINDEL_AUDIO");
    std::string name = choice ? choice : "";
    if (name == "null")
        return NewNullSink(channels, rate);
    // rfind at position 0 tests for the prefix; substr(4) is the path after "wav:".
    if (name.rfind("wav:", 0) == 0)
        return NewNullSink(channels, rate, name.substr(4));
    // After one failure anywhere in the process, PulseAudio is not tried again for any player.
    if (!g_noServer.load()) {
        if (auto pulse = NewPulseSink(channels, rate))
            return pulse;
        SayNoServer();
    }
    return NewNullSink(channels, rate);
}

bool SoundServerAnswers()
{
    const char* choice = getenv("VINDEL_AUDIO");
    // Any non-empty VINDEL_AUDIO counts, even a value OpenSink would otherwise ignore.
    if (choice && *choice)
        return false; // sound is sent elsewhere on purpose
    // A success is kept in this flag and a failure in g_noServer, so test streams are opened only
    // until the first answer or the first failure.
    static std::atomic<bool> answered{false};
    if (answered.load())
        return true;
    if (g_noServer.load())
        return false;
    // Probes with a stereo 44100 Hz stream that is freed as soon as it is opened.
    if (NewPulseSink(2, 44100)) {
        answered = true;
        return true;
    }
    SayNoServer();
    return false;
}

} // namespace Vindel
