#include "dvd_encoder.h"

#include "audio_reader.h"
#include "av_util.h"
#include "base_exception.h"
#include "timeline_renderer.h"
#include "video_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Brio {

namespace {

const char* const kSource = "Brio\\Encoder";
const int64_t kDvdMuxRate = 10080000;
// Segments shorter than this are not worth an encoder of their own.
const int64_t kMinSegmentFrames = 150;

void Check(int error, const std::string& what)
{
    if (error < 0)
        KALVO_THROW(KALVO_ERR_FAILED, "Err: " + what + ": " + MediaCore::AvErrorText(error), kSource);
}

int64_t FrameUs(int64_t index, AVRational rate)
{
    return av_rescale(index, int64_t(rate.den) * AV_TIME_BASE, rate.num);
}

int64_t FrameSamples(int64_t index, AVRational rate)
{
    return av_rescale(index, int64_t(MediaCore::kSampleRate) * rate.den, rate.num);
}

// The program stream: the video stream described by an encoder's settings,
// the sound encoded here from the renderer, one continuous clock.
class Muxer {
public:
    Muxer(const std::string& path, const EncodeSettings& s, const VideoEncoder& video,
          MediaCore::TimelineRenderer& sound, int64_t totalSamples)
        : path_(path), settings_(s), sound_(sound), totalSamples_(totalSamples)
    {
        MediaCore::QuietFfmpegLog();
        AVFormatContext* raw = nullptr;
        Check(avformat_alloc_output_context2(&raw, nullptr, "dvd", path.c_str()), "Cannot create the DVD muxer");
        out_ = raw;
        out_->packet_size = 2048;
        av_opt_set_int(out_->priv_data, "muxrate", kDvdMuxRate, 0);
        av_opt_set_int(out_->priv_data, "preload", 500000, 0);
        AddVideo(video.Context());
        OpenAudio();
        Check(avio_open(&out_->pb, path.c_str(), AVIO_FLAG_WRITE), "Cannot write " + path);
        Check(avformat_write_header(out_, nullptr), "Cannot start " + path);
        samples_.resize(static_cast<size_t>(AudioFrameSize()) * sound_.Channels());
    }
    ~Muxer()
    {
        if (out_ && out_->pb)
            avio_closep(&out_->pb);
        avformat_free_context(out_);
        swr_free(&swr_);
    }

    // A video packet with time stamps in frames, `offset` frames later.
    void WriteVideo(AVPacket* packet, int64_t offset)
    {
        if (packet->pts != AV_NOPTS_VALUE)
            packet->pts += offset;
        if (packet->dts != AV_NOPTS_VALUE)
            packet->dts += offset;
        // Sound up to the end of this picture, so the muxer interleaves closely.
        int64_t frame = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
        SoundUpTo(std::min(totalSamples_, FrameSamples(frame + 2, settings_.frameRate)));
        av_packet_rescale_ts(packet, av_inv_q(settings_.frameRate), videoStream_->time_base);
        packet->stream_index = videoStream_->index;
        Check(av_interleaved_write_frame(out_, packet), "Cannot write " + path_);
    }

    void Finish()
    {
        SoundUpTo(totalSamples_);
        SendAudio(nullptr);
        Check(av_write_trailer(out_), "Cannot finish " + path_);
        Check(avio_closep(&out_->pb), "Cannot write " + path_);
    }

private:
    int64_t AudioFrameSize() const { return audio_->frame_size > 0 ? audio_->frame_size : 1536; }

    void AddVideo(const AVCodecContext* v)
    {
        videoStream_ = avformat_new_stream(out_, nullptr);
        Check(avcodec_parameters_from_context(videoStream_->codecpar, v), "Cannot set up the video stream");
        videoStream_->time_base = v->time_base;
        videoStream_->avg_frame_rate = settings_.frameRate;
        videoStream_->sample_aspect_ratio = v->sample_aspect_ratio;
        // The muxer sizes its video buffer from the encoder's VBV figures.
        for (int i = 0; i < v->nb_coded_side_data; ++i) {
            const AVPacketSideData& side = v->coded_side_data[i];
            uint8_t* copy = av_stream_new_side_data(videoStream_, side.type, side.size);
            if (copy)
                memcpy(copy, side.data, side.size);
        }
    }

    void OpenAudio()
    {
        AVCodecID id = settings_.audioCodec == "mp2" ? AV_CODEC_ID_MP2 : AV_CODEC_ID_AC3;
        const AVCodec* codec = avcodec_find_encoder(id);
        if (!codec)
            KALVO_THROW(KALVO_ERR_FAILED, "Err: No " + settings_.audioCodec + " encoder", kSource);
        audioStream_ = avformat_new_stream(out_, nullptr);
        audio_.reset(avcodec_alloc_context3(codec));
        AVCodecContext* a = audio_.get();
        a->sample_rate = MediaCore::kSampleRate;
        av_channel_layout_default(&a->ch_layout, settings_.audioChannels);
        a->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        a->bit_rate = settings_.audioBitRate;
        a->time_base = AVRational{1, MediaCore::kSampleRate};
        Check(avcodec_open2(a, codec, nullptr), "Cannot open the " + settings_.audioCodec + " encoder");
        Check(avcodec_parameters_from_context(audioStream_->codecpar, a), "Cannot set up the audio stream");
        audioStream_->time_base = a->time_base;
        AVChannelLayout rendered{};
        av_channel_layout_default(&rendered, sound_.Channels());
        Check(swr_alloc_set_opts2(&swr_, &a->ch_layout, a->sample_fmt, MediaCore::kSampleRate, &rendered,
                                  AV_SAMPLE_FMT_S16, MediaCore::kSampleRate, 0, nullptr),
              "Cannot convert the sound");
        Check(swr_init(swr_), "Cannot convert the sound");
    }

    void SoundUpTo(int64_t end)
    {
        const int64_t frameSize = AudioFrameSize();
        while (audioPos_ < end) {
            int count = static_cast<int>(std::min(frameSize, totalSamples_ - audioPos_));
            if (count <= 0)
                return;
            std::fill(samples_.begin(), samples_.end(), int16_t(0));
            sound_.AudioAt(audioPos_, count, samples_.data());
            MediaCore::FramePtr frame(av_frame_alloc());
            frame->format = audio_->sample_fmt;
            frame->nb_samples = static_cast<int>(frameSize);
            frame->sample_rate = MediaCore::kSampleRate;
            av_channel_layout_copy(&frame->ch_layout, &audio_->ch_layout);
            Check(av_frame_get_buffer(frame.get(), 0), "Out of memory");
            av_samples_set_silence(frame->extended_data, 0, frame->nb_samples, audio_->ch_layout.nb_channels,
                                   audio_->sample_fmt);
            const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(samples_.data())};
            Check(swr_convert(swr_, frame->extended_data, frame->nb_samples, in, count), "Cannot convert the sound");
            frame->pts = audioPos_;
            SendAudio(frame.get());
            audioPos_ += frameSize;
        }
    }

    void SendAudio(AVFrame* frame)
    {
        Check(avcodec_send_frame(audio_.get(), frame), "Encoding the sound failed");
        MediaCore::PacketPtr packet(av_packet_alloc());
        while (true) {
            int error = avcodec_receive_packet(audio_.get(), packet.get());
            if (error == AVERROR(EAGAIN) || error == AVERROR_EOF)
                return;
            Check(error, "Encoding the sound failed");
            av_packet_rescale_ts(packet.get(), audio_->time_base, audioStream_->time_base);
            packet->stream_index = audioStream_->index;
            Check(av_interleaved_write_frame(out_, packet.get()), "Cannot write " + path_);
        }
    }

    std::string path_;
    EncodeSettings settings_;
    MediaCore::TimelineRenderer& sound_;
    int64_t totalSamples_;
    int64_t audioPos_ = 0;
    std::vector<int16_t> samples_;
    AVFormatContext* out_ = nullptr;
    AVStream* videoStream_ = nullptr;
    AVStream* audioStream_ = nullptr;
    MediaCore::CodecPtr audio_;
    SwrContext* swr_ = nullptr;
};

// An unnamed scratch file beside the destination (gone when closed).
FILE* ScratchFile(const std::string& destination)
{
    std::string pattern = destination + ".seg-XXXXXX";
    int fd = mkstemp(&pattern[0]);
    if (fd < 0)
        KALVO_THROW(KALVO_ERR_WRITE, "Err: Cannot write beside " + destination + ": " + strerror(errno), kSource);
    unlink(pattern.c_str());
    FILE* file = fdopen(fd, "w+b");
    if (!file) {
        close(fd);
        KALVO_THROW(KALVO_ERR_WRITE, "Err: Cannot write beside " + destination, kSource);
    }
    return file;
}

struct PacketHeader {
    int64_t pts;
    int64_t dts;
    int32_t flags;
    int32_t size;
};

// One segment's pictures, encoded on a thread of their own into a scratch
// file of packets.
struct Segment {
    int64_t first = 0;
    int64_t end = 0;
    FILE* file = nullptr;
    std::thread worker;
    std::optional<CBaseException> error;
    bool cancelled = false;
};

void EncodeSegment(Segment* segment, const RendererFactory& open, const EncodeSettings& settings, int threads,
                   const std::atomic<bool>& cancel, std::atomic<int64_t>* framesDone, std::atomic<int>* finished)
{
    struct Finished {
        std::atomic<int>* count;
        ~Finished() { count->fetch_add(1); }
    } mark{finished};
    try {
        auto renderer = open(threads);
        renderer->SetOutputSize(settings.width, settings.height);
        VideoEncoder encoder(settings, threads);
        // A fresh encoder guesses its first quantiser and codes its first
        // pictures visibly worse. It first codes the GOP before the segment,
        // which is thrown away, so the join looks like the rest of the
        // title. The segment opens a closed GOP, so nothing kept refers to it.
        const int64_t warm = settings.closedGop ? std::min<int64_t>(segment->first, settings.gopLength) : 0;
        const int64_t start = segment->first - warm;
        auto sink = [&](AVPacket* packet) {
            if (packet->pts < warm)
                return;
            PacketHeader header{packet->pts - warm, packet->dts - warm, packet->flags, packet->size};
            if (fwrite(&header, sizeof header, 1, segment->file) != 1 ||
                fwrite(packet->data, 1, static_cast<size_t>(packet->size), segment->file) !=
                    static_cast<size_t>(packet->size))
                KALVO_THROW(KALVO_ERR_WRITE, "Err: Cannot write a segment: " + std::string(strerror(errno)), kSource);
        };
        for (int64_t i = start; i < segment->end; ++i) {
            if (cancel.load()) {
                segment->cancelled = true;
                return;
            }
            encoder.Encode(renderer->VideoAt(FrameUs(i, settings.frameRate), true), i - start, sink,
                           warm > 0 && i == segment->first);
            if (i >= segment->first)
                framesDone->fetch_add(1);
        }
        encoder.Flush(sink);
        if (fflush(segment->file) != 0)
            KALVO_THROW(KALVO_ERR_WRITE, "Err: Cannot write a segment", kSource);
    } catch (const CBaseException& e) {
        segment->error = e;
    } catch (const std::exception& e) {
        segment->error = CBaseException(KALVO_ERR_STD_EXCEPTION, e.what(), __LINE__, kSource);
    }
}

void MuxSegment(Muxer& muxer, Segment& segment)
{
    rewind(segment.file);
    MediaCore::PacketPtr packet(av_packet_alloc());
    PacketHeader header;
    while (fread(&header, sizeof header, 1, segment.file) == 1) {
        if (header.size < 0 || av_new_packet(packet.get(), header.size) < 0)
            KALVO_THROW(KALVO_ERR_NO_MEMORY, "Err: Out of memory", kSource);
        if (fread(packet->data, 1, static_cast<size_t>(header.size), segment.file) != static_cast<size_t>(header.size))
            KALVO_THROW(KALVO_ERR_BAD_FILE, "Err: A segment was cut short", kSource);
        packet->pts = header.pts;
        packet->dts = header.dts;
        packet->flags = header.flags;
        muxer.WriteVideo(packet.get(), segment.first);
        av_packet_unref(packet.get());
    }
}

std::string TemporaryBeside(const std::string& destination)
{
    std::string pattern = destination + ".part-XXXXXX";
    int fd = mkstemp(&pattern[0]);
    if (fd < 0)
        KALVO_THROW(KALVO_ERR_WRITE, "Err: Cannot write " + destination + ": " + strerror(errno), kSource);
    // mkstemp makes the file private; the finished output gets the usual permissions.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);
    return pattern;
}

void EncodeInOne(MediaCore::TimelineRenderer& renderer, Muxer& muxer, VideoEncoder& encoder,
                 const EncodeSettings& settings, int64_t frames, int64_t lengthUs, const std::atomic<bool>& cancel,
                 const std::function<void(int64_t)>& progress)
{
    auto sink = [&](AVPacket* packet) { muxer.WriteVideo(packet, 0); };
    for (int64_t i = 0; i < frames; ++i) {
        if (cancel.load())
            throw EncodeCancelled();
        encoder.Encode(renderer.VideoAt(FrameUs(i, settings.frameRate), true), i, sink);
        if (progress && (i % 12 == 0 || i + 1 == frames))
            progress(std::min(lengthUs, FrameUs(i + 1, settings.frameRate)) / 1000);
    }
    encoder.Flush(sink);
}

void EncodeInSegments(const RendererFactory& open, Muxer& muxer, const EncodeSettings& settings, int count,
                      int64_t frames, int64_t lengthUs, const std::string& destination,
                      const std::atomic<bool>& cancel, const std::function<void(int64_t)>& progress)
{
    // GOP-aligned segments, so each starts a closed GOP of its own.
    int64_t gop = std::max(1, settings.gopLength);
    int64_t length = (frames + count - 1) / count;
    length = (length + gop - 1) / gop * gop;
    std::vector<Segment> segments;
    segments.resize(static_cast<size_t>((frames + length - 1) / length));
    for (size_t i = 0; i < segments.size(); ++i) {
        segments[i].first = static_cast<int64_t>(i) * length;
        segments[i].end = std::min(frames, segments[i].first + length);
    }
    int threads = std::max(1, settings.threads / static_cast<int>(segments.size()));
    std::atomic<int64_t> done{0};
    std::atomic<int> finished{0};
    struct Closer {
        std::vector<Segment>& segments;
        ~Closer()
        {
            for (Segment& s : segments) {
                if (s.worker.joinable())
                    s.worker.join();
                if (s.file)
                    fclose(s.file);
            }
        }
    } closer{segments};
    for (Segment& s : segments)
        s.file = ScratchFile(destination);
    for (Segment& s : segments)
        s.worker = std::thread(EncodeSegment, &s, std::cref(open), std::cref(settings), threads, std::cref(cancel),
                               &done, &finished);
    while (finished.load() < static_cast<int>(segments.size())) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (progress)
            progress(std::min(lengthUs, FrameUs(done.load(), settings.frameRate)) * 95 / 100 / 1000);
    }
    for (Segment& s : segments)
        s.worker.join();
    for (Segment& s : segments) {
        if (s.error)
            throw *s.error;
        if (s.cancelled || cancel.load())
            throw EncodeCancelled();
    }
    for (Segment& s : segments)
        MuxSegment(muxer, s);
}

} // namespace

void EncodeDvdStream(std::unique_ptr<MediaCore::TimelineRenderer> renderer, const RendererFactory& open,
                     const EncodeSettings& profile, int segments, const std::string& destination,
                     const std::atomic<bool>& cancel, const std::function<void(int64_t doneMs)>& progress)
{
    // An interlaced title stays interlaced, in its source's field order.
    EncodeSettings settings = profile;
    settings.fieldOrder = renderer->FieldOrder();
    int64_t lengthUs = renderer->LengthUs();
    if (lengthUs <= 0)
        KALVO_THROW(KALVO_ERR_FAILED, "War: The timeline is empty: nothing to convert", kSource);
    renderer->SetOutputSize(settings.width, settings.height);
    const AVRational rate = settings.frameRate;
    // To the nearest picture: a stream starting a few ms into its file adds
    // those ms to the length, which must not cost a picture of its own.
    const int64_t frames =
        std::max<int64_t>(1, av_rescale_rnd(lengthUs, rate.num, int64_t(rate.den) * AV_TIME_BASE, AV_ROUND_NEAR_INF));
    const int64_t totalSamples = FrameSamples(frames, rate);
    int count = static_cast<int>(std::clamp<int64_t>(frames / kMinSegmentFrames, 1, std::max(1, segments)));

    std::string temporary = TemporaryBeside(destination);
    try {
        VideoEncoder encoder(settings, count > 1 ? 1 : settings.threads);
        Muxer muxer(temporary, settings, encoder, *renderer, totalSamples);
        if (count > 1)
            EncodeInSegments(open, muxer, settings, count, frames, lengthUs, destination, cancel, progress);
        else
            EncodeInOne(*renderer, muxer, encoder, settings, frames, lengthUs, cancel, progress);
        muxer.Finish();
        if (progress)
            progress(lengthUs / 1000);
    } catch (...) {
        unlink(temporary.c_str());
        throw;
    }
    if (rename(temporary.c_str(), destination.c_str()) != 0) {
        int error = errno;
        unlink(temporary.c_str());
        KALVO_THROW(KALVO_ERR_WRITE, "Err: Cannot write " + destination + ": " + strerror(error), kSource);
    }
}

} // namespace Brio
