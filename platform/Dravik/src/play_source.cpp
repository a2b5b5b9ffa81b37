/*
 * Turns a TimelineRenderer into a stream of packets: pictures at the timeline's frame rate and
 * sound packets of at most kSoundPacket samples. Read hands out whichever stream's next timestamp
 * is earlier, and video wins ties. The counts frames_ and samples_ are fixed in the constructor.
 * Seek moves the two cursors, nextFrame_ and nextSample_. Each picture is copied into a writable
 * buffer, reusing pooled copies when it can. Every sound packet refills the single sound_ and
 * soundBuffer_, so the next audio packet overwrites the last. Segment changes go to the callback
 * held in the shared TimelineState.
 */
#include "play_source.h"

#include "audio_reader.h"
#include "base_exception.h"
#include "timeline_renderer.h"

#include <algorithm>
#include <cstring>

namespace Dravik {

namespace {
const char* const kSource = "Dravik\\PlaySource";
// One fiftieth of a second of samples per channel.
const int kSoundPacket = MediaCore::kSampleRate / 50;  // 20 ms
// Upper bound on the copies kept in copies_ for reuse.
const size_t kSpareCopies = 16;
} // namespace

CAVPlaySource::CAVPlaySource(std::unique_ptr<MediaCore::TimelineRenderer> renderer, bool video, bool audio,
                             bool nativeFrames, std::shared_ptr<TimelineState> state, const std::string& name)
    : renderer_(std::move(renderer)), video_(video && renderer_->HasVideo()), audio_(audio), native_(nativeFrames),
      state_(std::move(state))
{
    AVRational rate = renderer_->FrameRate();
    int64_t length = renderer_->LengthUs();
    // Rounds up, so a partial last frame still counts: a length of 1,010,000 us at 25/1 gives
    // 25.25, which becomes 26 frames.
    frames_ = video_ ? av_rescale_rnd(length, rate.num, int64_t(rate.den) * AV_TIME_BASE, AV_ROUND_UP) : 0;
    samples_ = audio_ ? av_rescale(length, MediaCore::kSampleRate, AV_TIME_BASE) : 0;
    movie_.reset(MovieRecord::FromTimeline(name, *renderer_));
    sound_.SetFormat(MediaCore::kSampleRate, MediaCore::kChannels, 3);
}

CAVPlaySource::~CAVPlaySource()
{
    // Drops the last picture frame handed out, since Read keeps it until the next picture replaces
    // it.
    if (frame_)
        frame_->Release();
}

void* CAVPlaySource::QueryInterface(const char* name)
{
    if (name && strcmp(name, "IAVSourceSetProperty") == 0)
        return static_cast<IAVSourceSetProperty*>(&property_);
    return nullptr;
}

int64_t CAVPlaySource::FrameTimeUs(int64_t index) const
{
    AVRational rate = renderer_->FrameRate();
    // Start of frame `index`, as index * den * 1,000,000 / num: frame 26 at 25/1 starts at
    // 1,040,000 us.
    return av_rescale(index, int64_t(rate.den) * AV_TIME_BASE, rate.num);
}

void CAVPlaySource::NotifySegment(int64_t us)
{
    int segment = renderer_->SegmentAt(us);
    // Reports only a change of segment; a negative result leaves lastSegment_ as it was.
    if (segment == lastSegment_ || segment < 0)
        return;
    lastSegment_ = segment;
    if (state_)
        if (AVBased::IOnItemChangedCallBack* callback = state_->callback.load())
            callback->OnItemChanged(0, segment, 0);
}

bool CAVPlaySource::Seek(int32_t ms)
{
    try {
        if (ms < 0)
            ms = 0;
        int64_t us = int64_t(ms) * 1000;
        AVRational rate = renderer_->FrameRate();
        // The picture shown at `ms` comes first.
        nextFrame_ = std::min(frames_, av_rescale_rnd(us, rate.num, int64_t(rate.den) * AV_TIME_BASE, AV_ROUND_DOWN));
        nextSample_ = std::min(samples_, av_rescale(us, MediaCore::kSampleRate, AV_TIME_BASE));
        // Makes the first Read after a seek report its segment, even when it is the same as
        // before.
        lastSegment_ = -1;
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

uint32_t CAVPlaySource::GetDurationMs()
{
    return static_cast<uint32_t>(renderer_->LengthUs() / 1000);
}

const KMMovieInfo* CAVPlaySource::GetMovie(int32_t index)
{
    return index == 0 ? movie_->Info() : nullptr;
}

MediaCore::Picture CAVPlaySource::OwnCopy(const MediaCore::Picture& shown)
{
    // A copy made earlier that no reader holds any more takes the pixels,
    // so a player reading ahead needs no new buffer for every picture.
    for (MediaCore::Picture& spare : copies_)
        if (spare.use_count() == 1 && spare->format == shown->format && spare->width == shown->width &&
            spare->height == shown->height && av_frame_is_writable(spare.get()) &&
            av_frame_copy(spare.get(), shown.get()) >= 0 && MediaCore::ReplaceProps(spare.get(), shown.get()) >= 0)
            return spare;
    AVFrame* copy = av_frame_clone(shown.get());
    if (!copy || av_frame_make_writable(copy) < 0) {
        av_frame_free(&copy);
        KALVO_THROW(KALVO_ERR_NO_MEMORY, "Err: Out of memory", kSource);
    }
    MediaCore::Picture made = MediaCore::WrapFrame(copy);
    // Drops every pooled copy no reader still holds, so after a miss the pool keeps only copies
    // still in use, plus the new one while the pool is under kSpareCopies.
    copies_.erase(std::remove_if(copies_.begin(), copies_.end(),
                                 [](const MediaCore::Picture& p) { return p.use_count() == 1; }),
                  copies_.end());
    if (copies_.size() < kSpareCopies)
        copies_.push_back(made);
    return made;
}

bool CAVPlaySource::Read(KMPlayPacket* packet, int32_t, int32_t)
{
    try {
        if (!packet)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        // A stream that was turned off counts as finished.
        bool videoLeft = video_ && nextFrame_ < frames_;
        bool audioLeft = audio_ && nextSample_ < samples_;
        if (!videoLeft && !audioLeft)
            KALVO_THROW(KALVO_ERR_EOF, "End of file", kSource);
        // INT64_MAX makes a finished stream lose the comparison below.
        int64_t videoUs = videoLeft ? FrameTimeUs(nextFrame_) : INT64_MAX;
        int64_t audioUs = audioLeft ? av_rescale(nextSample_, AV_TIME_BASE, MediaCore::kSampleRate) : INT64_MAX;
        packet->reserved1 = packet->reserved2 = packet->reserved3 = -1;
        packet->flags = 0;
        memset(packet->padding, 0, sizeof packet->padding);
        if (videoUs <= audioUs) {
            NotifySegment(videoUs);
            MediaCore::Picture shown = renderer_->VideoAt(videoUs, native_);
            // The previous picture frame is released before its replacement is made.
            if (frame_)
                frame_->Release();
            frame_ = nullptr;
            // The caller may change the frame in place (deinterlace, overlays):
            // give it pixels of its own.
            frame_ = new MediaCore::CAVFrame(OwnCopy(shown), static_cast<uint32_t>(videoUs / 1000));
            packet->frame = static_cast<IAVFrame*>(frame_);
            packet->type = 1;
            packet->flags = 1;
            ++nextFrame_;
            return true;
        }
        // With pictures off, segment changes are tracked from the sound's timestamps.
        if (!video_)
            NotifySegment(audioUs);
        // The last packet may be short: with 100 samples left, count is 100.
        int count = static_cast<int>(std::min<int64_t>(kSoundPacket, samples_ - nextSample_));
        soundBuffer_.assign(static_cast<size_t>(count) * MediaCore::kChannels, 0);
        renderer_->AudioAt(nextSample_, count, soundBuffer_.data());
        // The size is in bytes, two for each int16_t sample. The timestamp goes from microseconds
        // to tenths of a microsecond.
        sound_.Set(reinterpret_cast<uint8_t*>(soundBuffer_.data()), static_cast<uint32_t>(soundBuffer_.size() * 2),
                   audioUs * 10);
        packet->frame = static_cast<IAudioFrame*>(&sound_);
        packet->type = 2;
        nextSample_ += count;
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

} // namespace Dravik
