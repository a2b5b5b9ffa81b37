#include "video_reader.h"

#include "base_exception.h"
#include "deinterlace.h"
#include "held_files.h"
#include "kalvo_log.h"

#include <algorithm>
#include <cmath>

namespace MediaCore {

namespace {
const char* const kSource = "MediaCore\\VideoReader";
// Time stamps are rounded to microseconds on both sides; a picture at
// least this close to the asked time counts as shown at it.
const int64_t kSlackUs = 500;
// Further ahead than this a seek is cheaper than decoding forward.
const int64_t kForwardLimitUs = 3000000;
const int kMaxFailuresInRow = 1000;

// Codecs whose unreferenced pictures no later picture can need (HEVC's
// "sub-layer non-reference" pictures may still serve a higher layer).
bool SkipsUnreferenced(AVCodecID id)
{
    return id == AV_CODEC_ID_H264 || id == AV_CODEC_ID_MPEG2VIDEO || id == AV_CODEC_ID_MPEG1VIDEO ||
           id == AV_CODEC_ID_MPEG4;
}
} // namespace

VideoReader::VideoReader(const std::string& path, int streamIndex, bool deinterlace, int threads)
    : path_(path), deinterlace_(deinterlace), packet_(av_packet_alloc())
{
    format_ = OpenMediaFile(path, kSource);
    int index = -1;
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
        AVStream* s = format_->streams[i];
        bool video = s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC);
        if (video && (streamIndex < 0 || static_cast<int>(i) == streamIndex)) {
            index = static_cast<int>(i);
            break;
        }
    }
    if (index < 0)
        KALVO_THROW(KALVO_ERR_BAD_FILE, "No Video StreamInfo: " + path, kSource);
    for (unsigned i = 0; i < format_->nb_streams; ++i)
        format_->streams[i]->discard = static_cast<int>(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    stream_ = format_->streams[index];
    if (threads <= 0) {
        // As many threads as DVD pictures' worth of pixels, up to four: a
        // 4K or portrait HD clip then plays in a menu thumbnail about as
        // fast as a DVD-sized one.
        const double pictures = double(stream_->codecpar->width) * stream_->codecpar->height / (720.0 * 576.0);
        threads = std::clamp(static_cast<int>(std::lround(pictures)), 1, 4);
    }
    frames_ = std::make_unique<FramePool>();
    decoder_ = OpenDecoder(stream_, path_, threads, kSource, frames_.get());
    rotation_ = StreamRotation(stream_);
    filtered_ = !FilterChain().empty();
    bool sideways = rotation_ == 90 || rotation_ == 270;
    width_ = sideways ? stream_->codecpar->height : stream_->codecpar->width;
    height_ = sideways ? stream_->codecpar->width : stream_->codecpar->height;
    if (width_ <= 0 || height_ <= 0)
        KALVO_THROW(KALVO_ERR_BAD_FILE, "Err: The video of " + path + " has no picture size", kSource);
    AVRational rate = stream_->avg_frame_rate.num > 0 ? stream_->avg_frame_rate : stream_->r_frame_rate;
    if (rate.num > 0 && rate.den > 0)
        frameRate_ = rate;
    originUs_ = FileOriginUs(format_.get());
    // These containers index every key picture as they open; others (a
    // transport stream) only those read so far.
    const std::string container = format_->iformat->name;
    fullIndex_ = container.find("mov") != std::string::npos || container.find("matroska") != std::string::npos ||
                 container == "avi";
    durationUs_ = StreamEndUs(format_.get(), stream_);
    // Measuring may have read the end of the file.
    Seek(0);
}

VideoReader::~VideoReader() = default;

void VideoReader::BuildFilter(const AVFrame* frame)
{
    graph_.reset();
    graph_ = std::make_unique<FilterGraph>(frame, stream_->time_base, FilterChain(), false,
                                           "Err: Cannot convert the pictures of " + path_, kSource);
    filterFlushed_ = false;
}

std::string VideoReader::FilterChain() const
{
    std::string chain;
    if (deinterlace_)
        chain += std::string(kDeinterlaceFilter) + ",";
    if (rotation_ == 90)
        chain += "transpose=clock,";
    else if (rotation_ == 270)
        chain += "transpose=cclock,";
    else if (rotation_ == 180)
        chain += "hflip,vflip,";
    if (!chain.empty())
        chain.pop_back();
    return chain;
}

bool VideoReader::PullFiltered(Timed* out)
{
    if (!graph_)
        return false;
    AVFrame* frame = graph_->Pull();
    if (!frame)
        return false;
    AVRational tb = graph_->OutputTimeBase();
    int64_t us = frame->pts != AV_NOPTS_VALUE ? ToMicroseconds(frame->pts, tb) - originUs_ : lastUs_ + 1;
    lastUs_ = us;
    out->picture = WrapFrame(frame);
    out->us = us;
    return true;
}

bool VideoReader::Decode(Timed* out)
{
    int failures = 0;
    while (true) {
        if (PullFiltered(out))
            return true;
        if (filterFlushed_)
            return false;
        AVFrame* frame = av_frame_alloc();
        int error = avcodec_receive_frame(decoder_.get(), frame);
        if (error >= 0) {
            frame->pts = frame->best_effort_timestamp;
            if (!filtered_) {
                // Pictures that need no filter go out as decoded.
                int64_t us = frame->pts != AV_NOPTS_VALUE ? ToMicroseconds(frame->pts, stream_->time_base) - originUs_
                                                          : lastUs_ + 1;
                lastUs_ = us;
                out->picture = WrapFrame(frame);
                out->us = us;
                return true;
            }
            if (!graph_ || !graph_->Fits(frame))
                BuildFilter(frame);
            error = graph_->Push(frame);
            av_frame_free(&frame);
            if (error < 0)
                KALVO_THROW(KALVO_ERR_FAILED, "Err: Cannot convert a picture of " + path_, kSource);
            continue;
        }
        av_frame_free(&frame);
        if (error == AVERROR_EOF) {
            if (graph_ && !filterFlushed_) {
                if (graph_->Push(nullptr) < 0)
                    return false;
                filterFlushed_ = true;
                continue;
            }
            return false;
        }
        if (error != AVERROR(EAGAIN)) {
            // Damaged data: skip it and go on, as players do (a decoder that
            // only fails has nothing more to give). Data rewritten since
            // an output checked the file is no damage to play through.
            KalvoBased::ThrowIfHeldFileChanged(path_, kSource);
            WarnDamaged(path_, lastUs_, &warnedDamage_);
            if (++failures > kMaxFailuresInRow)
                return false;
            continue;
        }
        // The decoder wants more input.
        if (demuxEnded_) {
            if (!decoderFlushed_) {
                avcodec_send_packet(decoder_.get(), nullptr);
                decoderFlushed_ = true;
                continue;
            }
            return false;
        }
        error = av_read_frame(format_.get(), packet_.get());
        if (error < 0) {
            // The end of a file cut short since it was checked for an
            // output is no end of its pictures.
            KalvoBased::ThrowIfHeldFileChanged(path_, kSource);
            demuxEnded_ = true;
            continue;
        }
        if (packet_->stream_index == stream_->index) {
            SkipBeforeTarget(packet_.get());
            error = avcodec_send_packet(decoder_.get(), packet_.get());
            // A damaged packet is skipped; the decoder resynchronises.
            (void)error;
        }
        av_packet_unref(packet_.get());
    }
}

void VideoReader::Seek(int64_t us)
{
    int64_t target = FromMicroseconds(originUs_ + us, stream_->time_base);
    int64_t first = stream_->start_time != AV_NOPTS_VALUE ? stream_->start_time : 0;
    if (av_seek_frame(format_.get(), stream_->index, target, AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(format_.get(), stream_->index, first, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
    avcodec_flush_buffers(decoder_.get());
    // Pictures nothing refers to are not decoded on the way to the target,
    // where the codec says for sure which they are. A few pictures before
    // it are decoded whole, for the deinterlacer's look back.
    decoder_->skip_frame = AVDISCARD_DEFAULT;
    skipBefore_ = AV_NOPTS_VALUE;
    if (SkipsUnreferenced(stream_->codecpar->codec_id) && us > 0)
        skipBefore_ = target - FromMicroseconds(4 * FrameUs(), stream_->time_base);
    graph_.reset();
    demuxEnded_ = decoderFlushed_ = filterFlushed_ = ended_ = false;
    haveCurrent_ = haveNext_ = false;
    current_ = Timed();
    next_ = Timed();
}

int64_t VideoReader::PicturesBefore(int64_t us) const
{
    if (!fullIndex_)
        return 0;
    int64_t target = FromMicroseconds(originUs_ + us, stream_->time_base);
    int key = av_index_search_timestamp(stream_, target, AVSEEK_FLAG_BACKWARD);
    const AVIndexEntry* entry = key >= 0 ? avformat_index_get_entry(stream_, key) : nullptr;
    if (!entry || entry->timestamp > target)
        return 0;
    return av_rescale_q(target - entry->timestamp, stream_->time_base, av_inv_q(frameRate_));
}

void VideoReader::SkipBeforeTarget(const AVPacket* packet)
{
    if (skipBefore_ == AV_NOPTS_VALUE)
        return;
    int64_t t = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    bool early = t != AV_NOPTS_VALUE && t < skipBefore_;
    decoder_->skip_frame = early ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
    // Once near the target every picture is decoded, whatever comes later.
    if (!early)
        skipBefore_ = AV_NOPTS_VALUE;
}

int64_t VideoReader::ShownEarlyUs() const
{
    // Streams often start a few ms after the sound (or each other), so
    // pictures sit a little after the frame times asked for: the picture
    // nearest the asked time is shown, not the one before it.
    return std::max(kSlackUs, FrameUs() / 2 - 1);
}

void VideoReader::Advance(int64_t us)
{
    if (!haveNext_ && !ended_) {
        haveNext_ = Decode(&next_);
        ended_ = !haveNext_;
    }
    while (haveNext_ && next_.us <= us + ShownEarlyUs()) {
        current_ = next_;
        haveCurrent_ = true;
        haveNext_ = Decode(&next_);
        ended_ = !haveNext_;
    }
}

Picture VideoReader::PictureAt(int64_t us)
{
    bool behind = haveCurrent_ && us + ShownEarlyUs() < current_.us;
    bool farAhead = haveNext_ && us > next_.us + kForwardLimitUs;
    if (behind || farAhead || (!haveCurrent_ && !haveNext_ && !ended_ && us > kForwardLimitUs) ||
        (ended_ && us + ShownEarlyUs() < current_.us))
        Seek(us);
    Advance(us);
    if (ended_ && haveCurrent_ && !warnedEnd_ && us > current_.us + 2 * FrameUs() && current_.us + FrameUs() < durationUs_) {
        warnedEnd_ = true;
        KALVO_LOG(KALVO_LOG_WARNING, "War: The pictures of %s end at %.2f s of %.2f s: the last one is held",
                  path_.c_str(), current_.us / 1e6, durationUs_ / 1e6);
    }
    if (haveCurrent_)
        return current_.picture;
    if (haveNext_)
        return next_.picture;
    // A seek that landed past the last picture: start again from the top.
    if (us > 0) {
        Seek(0);
        Advance(us);
        if (haveCurrent_)
            return current_.picture;
    }
    KALVO_THROW(KALVO_ERR_BAD_FILE, "Err: No picture could be decoded from " + path_, kSource);
}

} // namespace MediaCore
