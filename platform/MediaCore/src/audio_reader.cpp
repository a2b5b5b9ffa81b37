/*
 * Decodes one audio stream and serves 48 kHz signed 16-bit interleaved samples by position from a
 * deque that works as a sliding window. Read checks whether the window covers the request, seeks
 * when it lies behind or far ahead, and then calls DecodeMore. DecodeMore pulls the chosen
 * stream's packets through the decoder and hands each frame to Append. Append resamples with a
 * context built from the first frame after each Seek, and while needPosition_ is set that frame's
 * time stamp fixes bufferStart_.
 */
#include "audio_reader.h"

#include "base_exception.h"
#include "held_files.h"
#include "kalvo_log.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <vector>

namespace MediaCore {

namespace {
const char* const kSource = "MediaCore\\AudioReader";
// Keep this much already-read sound so small steps back need no seek.
const int64_t kKeepBehind = kSampleRate / 2;
// Three seconds: a request further than this past the decoded end seeks instead of decoding up to
// it.
const int64_t kForwardLimit = 3 * kSampleRate;
// Decode errors tolerated within one DecodeMore call before it gives up.
const int kMaxFailuresInRow = 1000;
} // namespace

AudioReader::AudioReader(const std::string& path, int streamIndex, int channels)
    : path_(path), channels_(std::max(1, channels)), packet_(av_packet_alloc())
{
    format_ = OpenMediaFile(path, kSource);
    int index = -1;
    // Any negative streamIndex takes the first audio stream; otherwise only that index is taken,
    // and only if it is audio.
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
        if (format_->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO &&
            (streamIndex < 0 || static_cast<int>(i) == streamIndex)) {
            index = static_cast<int>(i);
            break;
        }
    }
    if (index < 0)
        KALVO_THROW(KALVO_ERR_BAD_FILE, "Err: No audio stream in " + path, kSource);
    // Discarding the other streams keeps the demuxer from delivering their packets.
    for (unsigned i = 0; i < format_->nb_streams; ++i)
        format_->streams[i]->discard = static_cast<int>(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    stream_ = format_->streams[index];
    decoder_ = OpenDecoder(stream_, path_, 1, kSource);
    if (decoder_->sample_rate <= 0)
        KALVO_THROW(KALVO_ERR_BAD_FILE, "Err: The audio of " + path + " has no sample rate", kSource);
    originUs_ = FileOriginUs(format_.get());
    // Microseconds become 48 kHz samples: 1.5 s is 72000.
    firstSample_ = av_rescale(StreamStartUs(format_.get(), stream_), kSampleRate, AV_TIME_BASE);
    int64_t us = StreamEndUs(format_.get(), stream_);
    lengthSamples_ = av_rescale(us, kSampleRate, AV_TIME_BASE);
    // Measuring may have read the end of the file.
    Seek(0);
}

AudioReader::~AudioReader()
{
    swr_free(&swr_);
}

void AudioReader::Append(const AVFrame* frame)
{
    if (!swr_) {
        // Built from the first frame after each Seek, since Seek frees it; a frame with no known
        // layout gets FFmpeg's default layout for its channel count.
        AVChannelLayout in{};
        if (frame->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC && frame->ch_layout.nb_channels > 0)
            av_channel_layout_copy(&in, &frame->ch_layout);
        else
            av_channel_layout_default(&in, std::max(1, frame->ch_layout.nb_channels));
        AVChannelLayout out{};
        av_channel_layout_default(&out, channels_);
        int error = swr_alloc_set_opts2(&swr_, &out, AV_SAMPLE_FMT_S16, kSampleRate, &in,
                                        static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&in);
        if (error < 0 || swr_init(swr_) < 0)
            KALVO_THROW(KALVO_ERR_FAILED, "Err: Cannot resample the audio of " + path_, kSource);
    }
    int64_t pts = frame ? frame->best_effort_timestamp : AV_NOPTS_VALUE;
    int64_t at = pts != AV_NOPTS_VALUE
                     ? av_rescale(ToMicroseconds(pts, stream_->time_base) - originUs_, kSampleRate, AV_TIME_BASE)
                     : -1;
    if (needPosition_) {
        // A first frame without a time stamp is placed at the stream's first sample.
        bufferStart_ = pts != AV_NOPTS_VALUE ? at : firstSample_;
        buffer_.clear();
        needPosition_ = false;
    } else if (pts != AV_NOPTS_VALUE) {
        // Sound lost to damage leaves a gap in the time stamps: fill it with
        // silence so what follows keeps its place against the pictures.
        int64_t expected = bufferStart_ + static_cast<int64_t>(buffer_.size() / channels_) + swr_get_delay(swr_, kSampleRate);
        // Gaps over 20 ms (960 samples) are filled, and samples still inside the resampler count
        // as placed. Example: bufferStart_ 0, 48000 frames buffered, no delay and a frame at 50000
        // adds 2000 frames of silence.
        if (at - expected > kSampleRate / 50)
            buffer_.insert(buffer_.end(), static_cast<size_t>(at - expected) * channels_, int16_t(0));
    }
    // A null frame drains the resampler's delayed samples; 32 frames of slack are added to its
    // estimate.
    int capacity = swr_get_out_samples(swr_, frame ? frame->nb_samples : 0);
    std::vector<int16_t> converted(static_cast<size_t>(std::max(capacity, 0) + 32) * channels_);
    uint8_t* outData[1] = {reinterpret_cast<uint8_t*>(converted.data())};
    int got = swr_convert(swr_, outData, capacity + 32, frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr,
                          frame ? frame->nb_samples : 0);
    if (got > 0)
        buffer_.insert(buffer_.end(), converted.begin(), converted.begin() + got * channels_);
    // Never decreases, so it keeps the furthest sound decoded across seeks.
    decodedEnd_ = std::max(decodedEnd_, bufferStart_ + static_cast<int64_t>(buffer_.size() / channels_));
}

// Returns true as soon as one frame is appended; returns false at the stream's end or after too
// many errors in a row.
bool AudioReader::DecodeMore()
{
    AVFrame* frame = av_frame_alloc();
    int failures = 0;
    while (!ended_) {
        int error = avcodec_receive_frame(decoder_.get(), frame);
        if (error >= 0) {
            Append(frame);
            av_frame_unref(frame);
            av_frame_free(&frame);
            return true;
        }
        if (error == AVERROR_EOF) {
            if (swr_)
                Append(nullptr);
            ended_ = true;
            break;
        }
        if (error != AVERROR(EAGAIN)) {
            // Damaged data: skip it and go on, as players do; but not data
            // rewritten since an output checked the file.
            KalvoBased::ThrowIfHeldFileChanged(path_, kSource);
            WarnDamaged(path_, av_rescale(bufferStart_, AV_TIME_BASE, kSampleRate), &warnedDamage_);
            if (++failures > kMaxFailuresInRow)
                break;
            continue;
        }
        // EAGAIN asks for more input; after the demuxer's end, a null packet drains the decoder
        // instead.
        if (demuxEnded_) {
            avcodec_send_packet(decoder_.get(), nullptr);
            continue;
        }
        if (av_read_frame(format_.get(), packet_.get()) < 0) {
            // The end of a file cut short since it was checked for an
            // output is no end of its sound.
            KalvoBased::ThrowIfHeldFileChanged(path_, kSource);
            demuxEnded_ = true;
            continue;
        }
        if (packet_->stream_index == stream_->index)
            avcodec_send_packet(decoder_.get(), packet_.get());
        av_packet_unref(packet_.get());
    }
    av_frame_free(&frame);
    return false;
}

void AudioReader::Seek(int64_t pos)
{
    // The sample position becomes microseconds plus the origin, in the stream's time base. The
    // backward flag lands at or before it, and the next frame's time stamp then gives the true
    // start.
    int64_t target = FromMicroseconds(originUs_ + av_rescale(pos, AV_TIME_BASE, kSampleRate), stream_->time_base);
    av_seek_frame(format_.get(), stream_->index, target, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(decoder_.get());
    swr_free(&swr_);
    buffer_.clear();
    demuxEnded_ = ended_ = false;
    needPosition_ = true;
}

void AudioReader::Read(int64_t pos, int count, int16_t* out)
{
    // Silence first, so any part no sound covers stays zero.
    std::fill(out, out + static_cast<size_t>(count) * channels_, int16_t(0));
    if (count <= 0 || pos + count <= 0)
        return;
    int64_t bufferEnd = bufferStart_ + static_cast<int64_t>(buffer_.size() / channels_);
    // Before the stream's first sound there is only silence: no seek.
    bool beforeStart = pos < bufferStart_ && bufferStart_ <= firstSample_ + kSampleRate / 100;
    // Seeks when the request lies behind the window, unless that part is silence before the first
    // sound, or more than 3 s past its end. Right after a Seek, a position over 3 s seeks at once
    // instead of decoding on from the last seek point.
    if (!needPosition_ && ((pos < bufferStart_ && !beforeStart) || pos > bufferEnd + kForwardLimit))
        Seek(pos);
    else if (needPosition_ && pos > kForwardLimit)
        Seek(pos);
    while (!ended_ && (needPosition_ || bufferStart_ + static_cast<int64_t>(buffer_.size() / channels_) < pos + count))
        DecodeMore();
    int64_t available = static_cast<int64_t>(buffer_.size() / channels_);
    // Warns once when decoding ended more than 0.1 s (4800 samples) short of the measured length
    // and the request reaches past the decoded end.
    if (ended_ && !warnedEnd_ && pos + count > decodedEnd_ && decodedEnd_ + kSampleRate / 10 < lengthSamples_) {
        warnedEnd_ = true;
        KALVO_LOG(KALVO_LOG_WARNING, "War: The sound of %s ends at %.2f s of %.2f s: silence follows", path_.c_str(),
                  double(decodedEnd_) / kSampleRate, double(lengthSamples_) / kSampleRate);
    }
    // Copies only the overlap of the request and the window; the rest stays silent.
    for (int64_t i = std::max<int64_t>(pos, bufferStart_); i < std::min<int64_t>(pos + count, bufferStart_ + available); ++i) {
        size_t from = static_cast<size_t>(i - bufferStart_) * channels_;
        size_t to = static_cast<size_t>(i - pos) * channels_;
        for (int c = 0; c < channels_; ++c)
            out[to + c] = buffer_[from + c];
    }
    // Drop what lies well behind the reading position.
    int64_t drop = std::min<int64_t>(available, pos - kKeepBehind - bufferStart_);
    // Example: with the window at 0 and pos at 100000, 24000 frames are kept behind, so up to
    // 76000 are dropped; a negative drop keeps everything.
    if (drop > 0) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + drop * channels_);
        bufferStart_ += drop;
    }
}

} // namespace MediaCore
