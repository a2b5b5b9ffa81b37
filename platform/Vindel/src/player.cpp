/*
 * Plays a bound source with three threads that share one mutex and one condition variable. A
 * reader fills a picture queue and a resampled sound queue from the source. A presenter hands
 * queued pictures to the video callback as a master clock reaches their time stamps. An audio
 * thread feeds the audio callback and the sink in chunks, and re-anchors the clock to the sound
 * the sink says is heard. Caller methods that change the source, the queues or the output first
 * park all three threads through a request counter, then unpark them. Play starts a preroll that
 * keeps the clock still until enough has been read ahead.
 */
#include "player.h"

#include "audio_sink.h"
#include "base_exception.h"
#include "kalvo_log.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace Vindel {

namespace {

// The source name given to every throw and catch in this file.
const char* const kSource = "Vindel\\Player";
using Clock = std::chrono::steady_clock;

// The reader stops reading while the picture queue holds this many.
const size_t kVideoAhead = 8;            // pictures read ahead
// At 48000 Hz, a 1024-frame chunk is about 21 ms of sound.
const int kAudioChunk = 1024;            // sample frames per callback
// Even when preroll finishes at once, the clock starts no sooner than 50 ms after it began.
const int64_t kStartGraceMs = 50;        // Play presents nothing sooner
const size_t kPrerollPictures = kVideoAhead;
// Preroll gives up after one second and starts the clock anyway.
const int64_t kPrerollMs = 1000;

// One object serves both interfaces; QueryInterface hands out its IPlayerAdvanced view without
// adding a reference.
class CPlayer final : public IPlayer, public IPlayerAdvanced {
public:
    CPlayer()
    {
        // The threads start only after every member initializer has run, so they see complete
        // state. They run until Release sets quit_.
        reader_ = std::thread([this] { ReadLoop(); });
        presenter_ = std::thread([this] { PresentLoop(); });
        audio_ = std::thread([this] { AudioLoop(); });
    }

    void* QueryInterface(const char* name) override
    {
        return name && strcmp(name, "IPlayerAdvancedName") == 0 ? static_cast<IPlayerAdvanced*>(this) : nullptr;
    }

    void Release() override
    {
        // Close detaches the source first; quit_ then ends every loop and every wait on cv_.
        Close();
        {
            std::lock_guard<std::mutex> lock(m_);
            quit_ = true;
        }
        cv_.notify_all();
        // A player thread cannot join itself, so only an outside caller joins the threads and
        // deletes the object.
        if (!OnPlayerThread()) {
            reader_.join();
            presenter_.join();
            audio_.join();
            delete this;
        } else {
            // Released from inside a callback: the threads end on their own.
            reader_.detach();
            presenter_.detach();
            audio_.detach();
        }
    }

    // The threads copy the callback and its context under the lock just before each call, so a
    // change takes effect from the next call.
    void SetCallback(VindelAudioCallback callback, void* context) override
    {
        std::lock_guard<std::mutex> lock(m_);
        audioCallback_ = callback;
        audioContext_ = context;
    }

    void SetVideoCallback(VindelVideoCallback callback, void* context) override
    {
        std::lock_guard<std::mutex> lock(m_);
        videoCallback_ = callback;
        videoContext_ = context;
    }

    bool SetSource(IAVPlaySource* source) override
    {
        try {
            std::unique_lock<std::mutex> lock(m_);
            // Parking first ensures no thread is inside the old source while it is dropped.
            Park(lock);
            // The old source is detached even when the new one is then refused, so a failed bind
            // leaves the player closed.
            Detach();
            bool opened = false;
            if (source) {
                if (source->GetMovieCount() <= 0) {
                    // The threads are unparked before throwing, because the catch below does not
                    // unpark them.
                    Unpark();
                    KALVO_THROW(KALVO_ERR_FAILED, "Err: The play source has no movie", kSource);
                }
                source_ = source;
                hasVideo_ = hasAudio_ = false;
                // Only movie 0 is looked at; stream type 1 counts as pictures and type 2 as sound.
                if (const KMMovieInfo* movie = source->GetMovie(0))
                    for (int i = 0; i < movie->streamCount; ++i) {
                        hasVideo_ |= movie->streams[i].type == 1;
                        hasAudio_ |= movie->streams[i].type == 2;
                    }
                length_ = source->GetDurationMs();
                // Reading restarts from the beginning, and the player waits stopped until Play.
                source->Seek(0);
                state_ = kVindelStopped;
                opened = true;
            }
            Unpark();
            // True for a bound source, and also for null, which only detaches.
            return opened || !source;
        }
        KALVO_CATCH_ALL(kSource)
        return false;
    }

    // The device and buffer-count arguments are not used.
    bool OpenAudioOutput(int32_t channels, int32_t rate, int32_t format, int32_t, int32_t) override
    {
        try {
            // 6 channels at 48000 Hz pass; 2 channels at 4000 Hz, or any format other than 3,
            // throw.
            if (channels < 1 || channels > 8 || rate < 8000 || rate > 192000 || format != 3)
                KALVO_THROW(KALVO_ERR_INVALID_ARG, "Err: The sound output takes signed 16-bit samples only",
                            kSource);
            std::unique_lock<std::mutex> lock(m_);
            Park(lock);
            // Queued sound was resampled for the old format and is dropped; flushSink_ leaves the
            // sink flush to the audio thread.
            FlushAudio();
            // The sink itself opens on the audio thread, so a slow sound
            // server never holds the caller.
            if (channels != outChannels_ || rate != outRate_)
                sinkWanted_ = true;
            outChannels_ = channels;
            outRate_ = rate;
            audioOpen_ = true;
            // The first call always asks for a sink, even when its format equals the defaults.
            if (!sink_)
                sinkWanted_ = true;
            Unpark();
            return true;
        }
        KALVO_CATCH_ALL(kSource)
        return false;
    }

    void Play() override
    {
        std::lock_guard<std::mutex> lock(m_);
        // Without a source, or while already playing, nothing changes.
        if (!source_ || state_ == kVindelPlaying)
            return;
        state_ = kVindelPlaying;
        // The clock stays still at position_ until preroll is done.
        StartClock(position_);
        cv_.notify_all();
    }

    void Pause() override
    {
        std::lock_guard<std::mutex> lock(m_);
        if (!source_ || state_ == kVindelPaused)
            return;
        // Without pictures, presenting never updates position_, so the running clock's value is
        // saved as the position before the clock stops.
        if (state_ == kVindelPlaying && !hasVideo_)
            position_ = CurrentAudioPosition();
        clockAnchorMs_ = ClockMs();
        clockRunning_ = false;
        // A pause during preroll cancels it; the next Play starts a new one.
        prerolling_ = false;
        state_ = kVindelPaused;
        cv_.notify_all();
    }

    void Stop() override
    {
        std::unique_lock<std::mutex> lock(m_);
        Park(lock);
        if (source_) {
            // Flush empties both queues and clears the end. The current picture is released, so
            // Redraw and GetCurrentFrame have nothing until a step or a seek.
            Flush();
            ReleaseCurrent();
            source_->Seek(0);
            position_ = 0;
            state_ = kVindelStopped;
        }
        Unpark();
    }

    void Close() override
    {
        std::unique_lock<std::mutex> lock(m_);
        Park(lock);
        // Leaves kVindelClosed with no source; the callbacks and the audio output settings stay as
        // they were.
        Detach();
        Unpark();
    }

    bool Seek(uint32_t ms) override
    {
        try {
            std::unique_lock<std::mutex> lock(m_);
            Park(lock);
            // A refused seek (no source bound) must not leave the threads
            // parked: the player would never play again.
            struct Unparker {
                CPlayer* player;
                ~Unparker() { player->Unpark(); }
            } unpark{this};
            // SeekParked may throw; the guard unparks on both the return and the throw.
            return SeekParked(ms);
        }
        KALVO_CATCH_ALL(kSource)
        return false;
    }

    // state_ is atomic, so it is read without the lock.
    int32_t GetState() override { return state_; }

    bool IsEnd() override
    {
        std::lock_guard<std::mutex> lock(m_);
        return end_;
    }

    uint32_t GetPosition() override
    {
        std::lock_guard<std::mutex> lock(m_);
        if (!source_)
            return 0;
        // At the end, the length is reported. Without pictures while playing, the running clock
        // gives the position; otherwise position_, the time of the current picture or of the last
        // seek.
        if (end_)
            return length_;
        if (!hasVideo_ && state_ == kVindelPlaying)
            return CurrentAudioPosition();
        return position_;
    }

    uint32_t GetLength() override
    {
        std::lock_guard<std::mutex> lock(m_);
        return source_ ? length_ : 0;
    }

    void Redraw() override
    {
        std::lock_guard<std::mutex> lock(m_);
        if (current_) {
            // Only asks the presenter for a delivery and returns before the callback runs; without
            // a current picture, nothing is asked.
            deliverPending_ = true;
            cv_.notify_all();
        }
    }

    IAVFrame* GetCurrentFrame() override
    {
        std::lock_guard<std::mutex> lock(m_);
        if (!current_)
            return nullptr;
        // The added reference belongs to the caller.
        current_->AddRef();
        return current_;
    }

    void GetStats(VindelPlayStats* stats) override
    {
        std::lock_guard<std::mutex> lock(m_);
        if (!stats)
            return;
        *stats = stats_;
        stats->soundClockMs = -1;
        // heardEndMs_ is -1 until sound has been written after the last Flush, so soundClockMs
        // stays -1.
        if (heardEndMs_ >= 0) {
            int64_t since = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - heardAt_).count();
            // While playing, the clock moves on from the last anchor, capped at the end of the
            // sound written: heardMs_ 1000 plus 30 ms, with heardEndMs_ 1020, gives 1020.
            int64_t heard = state_ == kVindelPlaying ? heardMs_ + since : heardMs_;
            stats->soundClockMs = static_cast<int32_t>(std::min(heard, heardEndMs_));
        }
    }

    bool UpdateCurrentFrame() override
    {
        try {
            std::unique_lock<std::mutex> lock(m_);
            Park(lock);
            bool stepped = false;
            if (source_ && hasVideo_) {
                IAVFrame* next = nullptr;
                // Takes the next queued picture, or reads one from the source when the queue is
                // empty.
                if (!video_.empty()) {
                    next = video_.front().frame;
                    video_.pop_front();
                } else {
                    // With an empty lock, ReadPicture keeps m_ held while reading; the other
                    // threads are parked and do not need it.
                    std::unique_lock<std::mutex> held;
                    next = ReadPicture(held);
                }
                if (next) {
                    SetCurrent(next);
                    // Sound before the new picture is skipped, so sound resumes in step with it.
                    DropAudioBefore(position_);
                    if (state_ == kVindelPlaying)
                        StartClock(position_);
                    stepped = true;
                }
            }
            // Read before unparking, so the presenter's increment for this delivery satisfies the
            // wait below.
            uint64_t target = delivered_ + 1;
            if (stepped)
                deliverPending_ = true;
            Unpark();
            // The stepped picture is on screen when this returns.
            if (stepped && !OnPlayerThread())
                cv_.wait(lock, [&] { return delivered_ >= target || quit_; });
            return stepped;
        }
        KALVO_CATCH_ALL(kSource)
        return false;
    }

private:
    // A queued picture, holding a reference owned by the queue, with its time stamp in ms.
    struct Queued {
        IAVFrame* frame;
        uint32_t ms;
    };

    // Reached from Release after the threads have been joined.
    ~CPlayer()
    {
        Flush();
        ReleaseCurrent();
        if (swr_)
            swr_free(&swr_);
    }

    // Tells when a callback has called back into the player, so self-joins and self-waits are
    // avoided.
    bool OnPlayerThread() const
    {
        std::thread::id self = std::this_thread::get_id();
        return self == reader_.get_id() || self == presenter_.get_id() || self == audio_.get_id();
    }

    // Holds both threads outside their callbacks and away from the source
    // until Unpark, so the caller may change what they use.
    void Park(std::unique_lock<std::mutex>& lock)
    {
        // Requests nest: the threads stay parked while any are pending. The calling thread counts
        // as parked if it is one of the three.
        ++parkRequests_;
        cv_.notify_all();
        std::thread::id self = std::this_thread::get_id();
        cv_.wait(lock, [&] {
            return quit_ || ((readerParked_ || self == reader_.get_id()) &&
                             (presenterParked_ || self == presenter_.get_id()) &&
                             (audioParked_ || self == audio_.get_id()));
        });
    }
    void Unpark()
    {
        --parkRequests_;
        cv_.notify_all();
    }
    // True when the thread had to stop for a caller; the lock is held again.
    bool ParkHere(std::unique_lock<std::mutex>& lock, bool& parked)
    {
        // Called only at the top of each loop, so a thread never parks in the middle of a read, a
        // callback or a sink write.
        if (parkRequests_ == 0)
            return false;
        // Set before the notify so a waiting Park sees it.
        parked = true;
        cv_.notify_all();
        // Waits until every request is withdrawn; the true result makes the loop check quit_ and
        // its state again from the top.
        cv_.wait(lock, [&] { return parkRequests_ == 0 || quit_; });
        parked = false;
        return true;
    }

    void Detach()
    {
        Flush();
        ReleaseCurrent();
        source_ = nullptr;
        state_ = kVindelClosed;
        length_ = 0;
        position_ = 0;
        // Statistics restart with each bind or close.
        stats_ = VindelPlayStats{};
    }

    void ReleaseCurrent()
    {
        if (current_)
            current_->Release();
        current_ = nullptr;
        // A delivery that will not happen counts as done for its waiter.
        if (deliverPending_) {
            deliverPending_ = false;
            // Counted as delivered so a waiter in UpdateCurrentFrame wakes.
            ++delivered_;
            cv_.notify_all();
        }
    }

    // Takes over the frame's reference, and the position follows the picture's time stamp.
    void SetCurrent(IAVFrame* frame)
    {
        if (current_)
            current_->Release();
        current_ = frame;
        position_ = frame->GetTimestamp();
    }

    void FlushAudio()
    {
        pcm_.clear();
        pcmRead_ = 0;
        pcmTime100ns_ = -1;
        // Freeing the resampler discards its buffered input; it is built again from the next sound
        // packet.
        if (swr_)
            swr_free(&swr_);
        flushSink_ = true;
    }

    void Flush()
    {
        for (Queued& q : video_)
            q.frame->Release();
        video_.clear();
        FlushAudio();
        sourceDone_ = false;
        end_ = false;
        clockRunning_ = false;
        prerolling_ = false;
        // With clockRunning_ false, this freezes the clock at the current position.
        clockAnchorMs_ = position_;
        heardEndMs_ = -1;
    }

    // Parked. The picture at `ms` (the last one past the end) becomes current.
    bool SeekParked(uint32_t ms)
    {
        if (!source_)
            KALVO_THROW(KALVO_ERR_PROCESS_STATE, "Err: No play source is bound", kSource);
        Flush();
        // Clamped to the last millisecond: 5000 in a 5000 ms movie seeks to 4999.
        if (length_ > 0 && ms >= length_)
            ms = length_ - 1;
        // The source takes int32, so larger values are capped; a refused seek throws the source's
        // pending error.
        if (!source_->Seek(static_cast<int32_t>(std::min<uint32_t>(ms, INT32_MAX))))
            KalvoBased::ThrowPendingError();
        position_ = ms;
        // Sound time in 100 ns units (1500 ms gives 15000000), used until QueueSound sets it from
        // the first packet.
        pcmTime100ns_ = int64_t(ms) * 10000;
        if (hasVideo_) {
            std::unique_lock<std::mutex> held;
            if (IAVFrame* frame = ReadPicture(held)) {
                SetCurrent(frame);
                // The picture is delivered once by the presenter after unparking.
                deliverPending_ = true;
            }
        }
        clockAnchorMs_ = position_;
        if (state_ == kVindelPlaying)
            StartClock(position_);
        return true;
    }

    // Reads until the next picture, keeping the sound on the way; null at
    // the end. With `lock` owning the mutex, it is let go while reading.
    IAVFrame* ReadPicture(std::unique_lock<std::mutex>& lock)
    {
        // Stops at the first picture, and sound packets read on the way are queued; returns null
        // once the source is done.
        while (!sourceDone_) {
            KMPlayPacket packet{};
            if (!ReadPacket(lock, &packet))
                return nullptr;
            if (packet.type == 1) {
                IAVFrame* frame = static_cast<IAVFrame*>(packet.frame);
                // The added reference is the caller's to release.
                frame->AddRef();
                return frame;
            }
        }
        return nullptr;
    }

    // One packet from the source; sound goes into the sound queue.
    bool ReadPacket(std::unique_lock<std::mutex>& lock, KMPlayPacket* packet)
    {
        IAVPlaySource* source = source_;
        // When the caller holds m_, the read runs without it, so other callers are not held up;
        // the reader cannot park meanwhile, since it parks only between reads.
        bool unlocked = lock.owns_lock();
        if (unlocked)
            lock.unlock();
        bool ok = source->Read(packet, 1, 0);
        // The error code is taken right after the failed read, before anything else runs on this
        // thread.
        int32_t code = ok ? 0 : GetKalvoException()->GetCode();
        if (unlocked)
            lock.lock();
        if (!ok) {
            // End of file ends quietly and other failures are logged; either way, sourceDone_
            // stops further reads until Flush.
            if (code != KALVO_ERR_EOF)
                KALVO_LOG(KALVO_LOG_WARNING, "the play source failed to read (%d); playback ends here", code);
            sourceDone_ = true;
            return false;
        }
        // Sound is queued here for every caller, so sound met while looking for a picture is kept.
        if (packet->type == 2 && packet->frame)
            QueueSound(static_cast<IAudioFrame*>(packet->frame));
        return true;
    }

    // Resamples a sound packet to the output format into the sound queue.
    void QueueSound(IAudioFrame* frame)
    {
        // Sound is dropped while no output is open.
        if (!audioOpen_)
            return;
        int inRate = frame->GetSampleRate();
        int inChannels = std::max(1, frame->GetChannels());
        // Built from the first packet after each FlushAudio, with default layouts for the channel
        // counts.
        if (!swr_) {
            AVChannelLayout in, out;
            av_channel_layout_default(&in, inChannels);
            av_channel_layout_default(&out, outChannels_);
            if (swr_alloc_set_opts2(&swr_, &out, AV_SAMPLE_FMT_S16, outRate_, &in, AV_SAMPLE_FMT_S16, inRate, 0,
                                    nullptr) < 0 ||
                swr_init(swr_) < 0) {
                swr_free(&swr_);
                KALVO_LOG(KALVO_LOG_WARNING, "cannot resample %d Hz sound; it is not played", inRate);
                // A failed setup turns sound off until OpenAudioOutput is called again.
                audioOpen_ = false;
                return;
            }
        }
        // Input is interleaved 16-bit: 4096 bytes of stereo are 1024 frames.
        int inFrames = static_cast<int>(frame->GetSize() / (2 * inChannels));
        if (pcm_.size() == pcmRead_)
            pcmTime100ns_ = frame->GetTimestamp() - int64_t(swr_get_delay(swr_, 10000000));
        // room is an upper bound on the output frames; the vector is grown to it, then trimmed to
        // what swr_convert made, and a negative result adds nothing.
        int room = swr_get_out_samples(swr_, inFrames);
        size_t at = pcm_.size();
        pcm_.resize(at + size_t(room) * outChannels_);
        uint8_t* out = reinterpret_cast<uint8_t*>(pcm_.data() + at);
        const uint8_t* in = frame->GetData();
        int made = swr_convert(swr_, &out, room, &in, inFrames);
        pcm_.resize(at + size_t(std::max(made, 0)) * outChannels_);
    }

    // Unread frames, not samples; the divisor is at least 1.
    size_t SoundFrames() const { return (pcm_.size() - pcmRead_) / size_t(std::max(1, outChannels_)); }

    void DropAudioBefore(uint32_t ms)
    {
        if (pcmTime100ns_ < 0)
            return;
        // Sound queued from 1.0 s, ms 1200 at 48000 Hz: (12000000 - 10000000) * 48000 / 10000000 =
        // 9600 frames, clamped to what is queued; the time moves by the same amount.
        int64_t skip = (int64_t(ms) * 10000 - pcmTime100ns_) * outRate_ / 10000000;
        skip = std::clamp<int64_t>(skip, 0, int64_t(SoundFrames()));
        pcmRead_ += size_t(skip) * outChannels_;
        pcmTime100ns_ += skip * 10000000 / outRate_;
    }

    uint32_t CurrentAudioPosition()
    {
        // The clock's value clamped to 0..length.
        int64_t ms = std::max<int64_t>(0, ClockMs());
        return static_cast<uint32_t>(std::min<int64_t>(ms, length_));
    }

    // The clock waits until a few pictures and some sound are read ahead
    // (at most kPrerollMs), and Play's grace has passed.
    void StartClock(int64_t ms)
    {
        clockAnchorMs_ = ms;
        clockRunning_ = false;
        prerolling_ = true;
        prerollFrom_ = Clock::now();
    }
    bool PrerollDone() const
    {
        // The end of the source, or a full second of preroll, ends it early.
        if (sourceDone_ || Clock::now() - prerollFrom_ > std::chrono::milliseconds(kPrerollMs))
            return true;
        if (hasVideo_)
            return video_.size() >= kPrerollPictures;
        // Without pictures, a fifth of a second of sound is needed (9600 frames at 48000 Hz);
        // without an audio output, preroll ends at once.
        return !audioOpen_ || SoundFrames() >= size_t(outRate_ / 5);
    }
    void EndPreroll()
    {
        prerolling_ = false;
        // The anchor may lie in the future: preroll done 10 ms after Play puts it 40 ms ahead, and
        // until then ClockMs reads below the anchor, so pictures and sound wait.
        clockAnchorAt_ = std::max(Clock::now(), prerollFrom_ + std::chrono::milliseconds(kStartGraceMs));
        clockRunning_ = true;
        cv_.notify_all();
    }

    // The master clock: the system clock from the last anchor, which the
    // audio thread sets from the sink whenever sound is playing.
    int64_t ClockMs() const
    {
        // A stopped clock reads its anchor.
        if (!clockRunning_)
            return clockAnchorMs_;
        return clockAnchorMs_ +
               std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - clockAnchorAt_).count();
    }

    void Deliver(std::unique_lock<std::mutex>& lock, IAVFrame* frame)
    {
        // Copied under the lock; the extra reference keeps the frame alive even if current_
        // changes while the lock is released.
        VindelVideoCallback callback = videoCallback_;
        void* context = videoContext_;
        frame->AddRef();
        lock.unlock();
        if (callback)
            callback(context, frame);
        frame->Release();
        lock.lock();
    }

    // The decoding thread: reads the source ahead into the picture queue and
    // the sound queue while playing.
    void ReadLoop()
    {
        std::unique_lock<std::mutex> lock(m_);
        while (!quit_) {
            if (ParkHere(lock, readerParked_))
                continue;
            // Sound has room below half a second queued: 24000 frames at 48000 Hz.
            bool soundRoom = !audioOpen_ || SoundFrames() < size_t(outRate_ / 2);
            // With the sound queue full, reading still goes on while there are no pictures, so the
            // presenter is not starved by the sound ahead.
            bool room = video_.size() < kVideoAhead && (soundRoom || (hasVideo_ && video_.empty()));
            if (!source_ || state_ != kVindelPlaying || sourceDone_ || !room) {
                // Idle waits are timed, so a change made without a notify is still noticed within
                // 20 ms.
                cv_.wait_for(lock, std::chrono::milliseconds(20));
                continue;
            }
            KMPlayPacket packet{};
            if (ReadPacket(lock, &packet) && packet.type == 1) {
                IAVFrame* frame = static_cast<IAVFrame*>(packet.frame);
                frame->AddRef();
                uint32_t ms = frame->GetTimestamp();
                // The picture time is measured between increasing stamps: 40 followed by 80 gives
                // 40; a stamp that does not increase leaves it as it was.
                if (lastQueuedMs_ >= 0 && ms > uint32_t(lastQueuedMs_))
                    frameMs_ = int64_t(ms) - lastQueuedMs_;
                lastQueuedMs_ = ms;
                video_.push_back(Queued{frame, ms});
            }
            cv_.notify_all();
        }
        // After quitting, the thread counts as parked.
        readerParked_ = true;
        cv_.notify_all();
    }

    // The presenting thread: hands each picture to the video callback at its
    // time, and the pictures that Seek, UpdateCurrentFrame and Redraw ask for.
    void PresentLoop()
    {
        std::unique_lock<std::mutex> lock(m_);
        while (!quit_) {
            if (ParkHere(lock, presenterParked_))
                continue;
            // A requested delivery comes first, even when paused or stopped.
            if (deliverPending_) {
                deliverPending_ = false;
                if (current_)
                    Deliver(lock, current_);
                // Counted even without a picture, so a waiter still wakes.
                ++delivered_;
                cv_.notify_all();
                continue;
            }
            // Untimed: only a notify wakes this wait.
            if (!source_ || state_ != kVindelPlaying || end_) {
                cv_.wait(lock);
                continue;
            }
            if (prerolling_) {
                if (!PrerollDone()) {
                    cv_.wait_for(lock, std::chrono::milliseconds(10));
                    continue;
                }
                EndPreroll();
            }
            int64_t now = ClockMs();
            if (!video_.empty()) {
                Queued head = video_.front();
                // The clock minus the stamp; zero or more means the picture is due.
                int64_t late = now - head.ms;
                if (late >= 0) {
                    video_.pop_front();
                    cv_.notify_all();
                    // A picture later than a whole picture time is skipped
                    // when another one follows.
                    bool more = !video_.empty() || !sourceDone_;
                    // With FrameMs 40, a picture 55 ms late is dropped if more may follow; the
                    // last picture is shown however late it is.
                    if (late > FrameMs() && more) {
                        head.frame->Release();
                        ++stats_.dropped;
                        continue;
                    }
                    SetCurrent(head.frame);
                    ++stats_.presented;
                    stats_.worstLateMs = std::max(stats_.worstLateMs, static_cast<int32_t>(late));
                    Deliver(lock, current_);
                    continue;
                }
            }
            // The end comes only when everything read has been shown and heard: no pictures, no
            // queued sound, and no chunk out at the sink.
            if (sourceDone_ && video_.empty() && SoundFrames() == 0 && !audioWriting_) {
                // A clock at or past the length, or one that is not running, ends playback at
                // once.
                if (now >= int64_t(length_) || !clockRunning_) {
                    end_ = true;
                    position_ = length_;
                    cv_.notify_all();
                    continue;
                }
                // Otherwise waits for the remaining time, between 1 and 20 ms.
                cv_.wait_for(lock, std::chrono::milliseconds(std::clamp<int64_t>(length_ - now, 1, 20)));
                continue;
            }
            // Sleeps until the head picture is due, at most 20 ms, so a re-anchored clock is
            // followed.
            int64_t wait = video_.empty() ? 10 : std::clamp<int64_t>(int64_t(video_.front().ms) - now, 1, 20);
            cv_.wait_for(lock, std::chrono::milliseconds(wait));
        }
        presenterParked_ = true;
        cv_.notify_all();
    }

    // The measured picture time (40 ms before any is measured), at least 20 ms.
    int64_t FrameMs() const { return std::max<int64_t>(frameMs_, 20); }

    void AudioLoop()
    {
        std::unique_lock<std::mutex> lock(m_);
        std::vector<int16_t> chunk;
        bool dry = false;
        while (!quit_) {
            if (ParkHere(lock, audioParked_))
                continue;
            if (sinkWanted_) {
                sinkWanted_ = false;
                int channels = outChannels_, rate = outRate_;
                // The old sink is dropped and the new one opened without the lock, since
                // connecting can take up to two seconds.
                sink_.reset();
                lock.unlock();
                std::unique_ptr<AudioSink> sink = OpenSink(channels, rate);
                lock.lock();
                sink_ = std::move(sink);
                continue;
            }
            if (flushSink_ && sink_) {
                flushSink_ = false;
                // Flushes requested by FlushAudio are done here, on the thread that writes to the
                // sink.
                sink_->Flush();
            }
            if (!source_ || state_ != kVindelPlaying || prerolling_ || !audioOpen_ || !sink_ || SoundFrames() == 0) {
                // One underrun is counted per dry spell, only when sound is expected and none is
                // queued; dry clears when sound resumes.
                if (source_ && state_ == kVindelPlaying && !prerolling_ && audioOpen_ && hasAudio_ && !sourceDone_ &&
                    !dry) {
                    dry = true;
                    ++stats_.underruns;

                }
                cv_.wait_for(lock, std::chrono::milliseconds(10));
                continue;
            }
            if (clockRunning_ && Clock::now() < clockAnchorAt_) {
                // Sound starts with the pictures, after Play's grace.
                cv_.wait_until(lock, clockAnchorAt_);
                continue;
            }
            dry = false;
            int frames = static_cast<int>(std::min<size_t>(SoundFrames(), kAudioChunk));
            // The chunk is copied out so the callback and the sink can work without the lock.
            chunk.assign(pcm_.begin() + long(pcmRead_), pcm_.begin() + long(pcmRead_ + size_t(frames) * outChannels_));
            pcmRead_ += size_t(frames) * outChannels_;
            // The read part is erased once it exceeds half the buffer, so the erasing is shared
            // over many chunks.
            if (pcmRead_ > pcm_.size() / 2) {
                pcm_.erase(pcm_.begin(), pcm_.begin() + long(pcmRead_));
                pcmRead_ = 0;
            }
            int64_t time = pcmTime100ns_;
            // 1024 frames at 48000 Hz add 213333 units.
            pcmTime100ns_ += int64_t(frames) * 10000000 / outRate_;
            VindelAudioCallback callback = audioCallback_;
            void* context = audioContext_;
            AudioSink* sink = sink_.get();
            // Keeps PresentLoop from declaring the end while this chunk is out.
            audioWriting_ = true;
            cv_.notify_all();
            lock.unlock();
            uint32_t bytes = static_cast<uint32_t>(chunk.size() * 2);
            if (callback)
                callback(context, reinterpret_cast<uint8_t*>(chunk.data()), bytes, 0, time, 0);
            bool written = sink->Write(chunk.data(), frames);
            int64_t latencyUs = written ? sink->LatencyUs() : 0;
            lock.lock();
            audioWriting_ = false;
            if (!written) {
                KALVO_LOG(KALVO_LOG_WARNING, "the %s sound output failed; sound goes to the null sink", sink->Name());
                // The failed sink is replaced by a null sink of the same format, so playback goes
                // on at real-time pace.
                sink_ = NewNullSink(outChannels_, outRate_);
            } else if (state_ == kVindelPlaying && parkRequests_ == 0 && !flushSink_ && !prerolling_) {
                // The sound heard now sets the clock.
                int64_t endMs = (time + int64_t(frames) * 10000000 / outRate_) / 10000;
                // The anchor is the end of the chunk less the sink latency: a chunk ending at 2021
                // ms with 100000 µs queued gives 1921. The anchor is skipped when a park, flush or
                // preroll began while the lock was released.
                clockAnchorMs_ = endMs - latencyUs / 1000;
                clockAnchorAt_ = Clock::now();
                clockRunning_ = true;
                heardMs_ = clockAnchorMs_;
                heardAt_ = clockAnchorAt_;
                heardEndMs_ = endMs;
            }
            cv_.notify_all();
        }
        audioParked_ = true;
        cv_.notify_all();
    }

    std::mutex m_;
    std::condition_variable cv_;
    std::thread reader_;
    std::thread presenter_;
    std::thread audio_;
    bool quit_ = false;
    // The number of pending Park calls; the threads stay parked while it is nonzero.
    int parkRequests_ = 0;
    // Set by each thread while it waits in ParkHere, and for good once it has quit.
    bool readerParked_ = false;
    bool presenterParked_ = false;
    bool audioParked_ = false;

    VindelVideoCallback videoCallback_ = nullptr;
    void* videoContext_ = nullptr;
    VindelAudioCallback audioCallback_ = nullptr;
    void* audioContext_ = nullptr;

    IAVPlaySource* source_ = nullptr;
    bool hasVideo_ = false;
    bool hasAudio_ = false;
    // Atomic so GetState can read it without the lock.
    std::atomic<int32_t> state_{kVindelClosed};
    // end_ means everything has been shown and heard; sourceDone_ only means reading has stopped.
    bool end_ = false;
    bool sourceDone_ = false;
    uint32_t length_ = 0;
    uint32_t position_ = 0;
    IAVFrame* current_ = nullptr;
    // A request for the presenter to deliver current_; delivered_ counts deliveries made or
    // abandoned.
    bool deliverPending_ = false;
    uint64_t delivered_ = 0;
    std::deque<Queued> video_;
    int64_t lastQueuedMs_ = -1;
    // The measured picture time in ms, 40 until two increasing stamps have been queued.
    int64_t frameMs_ = 40;
    VindelPlayStats stats_{};

    bool audioOpen_ = false;
    // Requests carried out by the audio thread: open a new sink, or flush the current one.
    bool sinkWanted_ = false;
    bool flushSink_ = false;
    bool audioWriting_ = false;
    int outChannels_ = 2;
    int outRate_ = 44100;
    std::unique_ptr<AudioSink> sink_;
    SwrContext* swr_ = nullptr;
    // Interleaved 16-bit samples in the output format; pcmRead_ indexes samples, not frames, and
    // pcmTime100ns_ is the time of the sample at pcmRead_, or -1 when unknown.
    std::vector<int16_t> pcm_;
    size_t pcmRead_ = 0;
    int64_t pcmTime100ns_ = -1;

    int64_t heardMs_ = 0;                // the sink's clock: sound heard at heardAt_
    Clock::time_point heardAt_;
    int64_t heardEndMs_ = -1;            // the end of the sound written (-1: none)
    bool clockRunning_ = false;
    bool prerolling_ = false;
    // When the current preroll began; used for its one-second limit and for Play's grace.
    Clock::time_point prerollFrom_;
    // The clock value at clockAnchorAt_; while the clock is running, it moves on from there with
    // the steady clock.
    int64_t clockAnchorMs_ = 0;
    Clock::time_point clockAnchorAt_;
};

} // namespace

IPlayer* NewPlayer()
{
    try {
        return new CPlayer();
    }
    KALVO_CATCH_ALL(kSource)
    return nullptr;
}

} // namespace Vindel
