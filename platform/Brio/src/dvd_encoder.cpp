#include "dvd_encoder.h"

#include "audio_reader.h"
#include "av_util.h"
#include "base_exception.h"
#include "timeline_renderer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace Brio {

namespace {

const char* const kSource = "Brio\\Encoder";
const int64_t kDvdMuxRate = 10080000;
const int kVbvBufferBits = 1835008;

void Check(int error, const std::string& what)
{
    if (error < 0)
        KALVO_THROW(KALVO_ERR_FAILED, "Err: " + what + ": " + MediaCore::AvErrorText(error), kSource);
}

struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

class Muxer {
public:
    Muxer(const std::string& path, const EncodeSettings& s) : path_(path), settings_(s)
    {
        MediaCore::QuietFfmpegLog();
        AVFormatContext* raw = nullptr;
        Check(avformat_alloc_output_context2(&raw, nullptr, "dvd", path.c_str()), "Cannot create the DVD muxer");
        out_ = raw;
        out_->packet_size = 2048;
        av_opt_set_int(out_->priv_data, "muxrate", kDvdMuxRate, 0);
        av_opt_set_int(out_->priv_data, "preload", 500000, 0);
        OpenVideo();
        OpenAudio();
        Check(avio_open(&out_->pb, path.c_str(), AVIO_FLAG_WRITE), "Cannot write " + path);
        Check(avformat_write_header(out_, nullptr), "Cannot start " + path);
        headerWritten_ = true;
    }
    ~Muxer()
    {
        if (out_ && out_->pb)
            avio_closep(&out_->pb);
        avformat_free_context(out_);
        sws_freeContext(sws_);
        swr_free(&swr_);
    }

    int64_t AudioFrameSize() const { return audio_->frame_size > 0 ? audio_->frame_size : 1536; }

    void VideoFrame(const MediaCore::Picture& picture, int64_t index)
    {
        FramePtr frame(av_frame_alloc());
        if (picture->format == AV_PIX_FMT_YUV420P && picture->width == settings_.width &&
            picture->height == settings_.height) {
            // Already what the encoder takes: no conversion.
            Check(av_frame_ref(frame.get(), picture.get()), "Out of memory");
        } else {
            frame->format = AV_PIX_FMT_YUV420P;
            frame->width = settings_.width;
            frame->height = settings_.height;
            Check(av_frame_get_buffer(frame.get(), 0), "Out of memory");
            sws_ = sws_getCachedContext(sws_, picture->width, picture->height,
                                        static_cast<AVPixelFormat>(picture->format), settings_.width,
                                        settings_.height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
            if (!sws_)
                KALVO_THROW(KALVO_ERR_FAILED, "Err: Cannot convert pictures for MPEG-2", kSource);
            sws_scale(sws_, picture->data, picture->linesize, 0, picture->height, frame->data, frame->linesize);
        }
        frame->pts = index;
        frame->pict_type = AV_PICTURE_TYPE_NONE;
        frame->key_frame = 0;
        frame->interlaced_frame = 0;
        frame->sample_aspect_ratio = settings_.SampleAspect();
        Send(video_, videoStream_, frame.get());
    }

    // `samples` holds frameSize stereo 16-bit sample frames.
    void AudioFrame(const int16_t* samples, int count, int64_t pts)
    {
        FramePtr frame(av_frame_alloc());
        frame->format = audio_->sample_fmt;
        frame->nb_samples = static_cast<int>(AudioFrameSize());
        frame->sample_rate = MediaCore::kSampleRate;
        av_channel_layout_copy(&frame->ch_layout, &audio_->ch_layout);
        Check(av_frame_get_buffer(frame.get(), 0), "Out of memory");
        av_samples_set_silence(frame->extended_data, 0, frame->nb_samples, audio_->ch_layout.nb_channels,
                               audio_->sample_fmt);
        const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(samples)};
        Check(swr_convert(swr_, frame->extended_data, frame->nb_samples, in, count), "Cannot convert the sound");
        frame->pts = pts;
        Send(audio_, audioStream_, frame.get());
    }

    void Finish()
    {
        Send(video_, videoStream_, nullptr);
        Send(audio_, audioStream_, nullptr);
        Check(av_write_trailer(out_), "Cannot finish " + path_);
        Check(avio_closep(&out_->pb), "Cannot write " + path_);
    }

private:
    void OpenVideo()
    {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG2VIDEO);
        if (!codec)
            KALVO_THROW(KALVO_ERR_FAILED, "Err: No MPEG-2 video encoder", kSource);
        videoStream_ = avformat_new_stream(out_, nullptr);
        video_.reset(avcodec_alloc_context3(codec));
        AVCodecContext* v = video_.get();
        v->width = settings_.width;
        v->height = settings_.height;
        v->framerate = settings_.frameRate;
        v->time_base = av_inv_q(settings_.frameRate);
        v->pix_fmt = AV_PIX_FMT_YUV420P;
        v->sample_aspect_ratio = settings_.SampleAspect();
        v->bit_rate = settings_.videoBitRate;
        v->rc_max_rate = settings_.maxVideoRate;
        v->rc_min_rate = 0;
        v->rc_buffer_size = kVbvBufferBits;
        v->gop_size = settings_.gopLength;
        v->max_b_frames = 2;
        if (settings_.closedGop) {
            v->flags |= AV_CODEC_FLAG_CLOSED_GOP;
            // The encoder takes closed GOPs only without scene-change key frames,
            // which would also break the fixed GOP length.
            av_opt_set_int(v, "sc_threshold", 1000000000, AV_OPT_SEARCH_CHILDREN);
        }
        v->thread_count = std::max(1, settings_.threads);
        v->color_range = AVCOL_RANGE_MPEG;
        Check(avcodec_open2(v, codec, nullptr), "Cannot open the MPEG-2 encoder");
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
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        Check(swr_alloc_set_opts2(&swr_, &a->ch_layout, a->sample_fmt, MediaCore::kSampleRate, &stereo,
                                  AV_SAMPLE_FMT_S16, MediaCore::kSampleRate, 0, nullptr),
              "Cannot convert the sound");
        Check(swr_init(swr_), "Cannot convert the sound");
    }

    void Send(const MediaCore::CodecPtr& codec, AVStream* stream, AVFrame* frame)
    {
        Check(avcodec_send_frame(codec.get(), frame), "Encoding failed");
        MediaCore::PacketPtr packet(av_packet_alloc());
        while (true) {
            int error = avcodec_receive_packet(codec.get(), packet.get());
            if (error == AVERROR(EAGAIN) || error == AVERROR_EOF)
                return;
            Check(error, "Encoding failed");
            av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            Check(av_interleaved_write_frame(out_, packet.get()), "Cannot write " + path_);
        }
    }

    std::string path_;
    EncodeSettings settings_;
    AVFormatContext* out_ = nullptr;
    bool headerWritten_ = false;
    AVStream* videoStream_ = nullptr;
    AVStream* audioStream_ = nullptr;
    MediaCore::CodecPtr video_;
    MediaCore::CodecPtr audio_;
    SwsContext* sws_ = nullptr;
    SwrContext* swr_ = nullptr;
};

std::string TemporaryBeside(const std::string& destination)
{
    std::string pattern = destination + ".part-XXXXXX";
    int fd = mkstemp(&pattern[0]);
    if (fd < 0)
        KALVO_THROW(KALVO_ERR_WRITE, "Err: Cannot write " + destination + ": " + strerror(errno), kSource);
    close(fd);
    return pattern;
}

} // namespace

void EncodeDvdStream(MediaCore::TimelineRenderer& renderer, const EncodeSettings& settings,
                     const std::string& destination, const std::atomic<bool>& cancel,
                     const std::function<void(int64_t doneMs)>& progress)
{
    int64_t lengthUs = renderer.LengthUs();
    if (lengthUs <= 0)
        KALVO_THROW(KALVO_ERR_FAILED, "War: The timeline is empty: nothing to convert", kSource);
    renderer.SetOutputSize(settings.width, settings.height);
    const AVRational rate = settings.frameRate;
    const int64_t frames = std::max<int64_t>(1, av_rescale_rnd(lengthUs, rate.num, int64_t(rate.den) * AV_TIME_BASE,
                                                               AV_ROUND_UP));
    const int64_t totalSamples = av_rescale(frames, int64_t(MediaCore::kSampleRate) * rate.den, rate.num);

    std::string temporary = TemporaryBeside(destination);
    try {
        Muxer muxer(temporary, settings);
        const int64_t frameSize = muxer.AudioFrameSize();
        std::vector<int16_t> samples(static_cast<size_t>(frameSize) * MediaCore::kChannels);
        int64_t audioPos = 0;
        for (int64_t i = 0; i < frames; ++i) {
            if (cancel.load())
                throw EncodeCancelled();
            // Sound up to the end of this picture, so the muxer interleaves closely.
            int64_t audioEnd = std::min(totalSamples, av_rescale(i + 1, int64_t(MediaCore::kSampleRate) * rate.den, rate.num));
            while (audioPos < audioEnd) {
                int count = static_cast<int>(std::min(frameSize, totalSamples - audioPos));
                std::fill(samples.begin(), samples.end(), int16_t(0));
                renderer.AudioAt(audioPos, count, samples.data());
                muxer.AudioFrame(samples.data(), count, audioPos);
                audioPos += frameSize;
            }
            int64_t us = av_rescale(i, int64_t(rate.den) * AV_TIME_BASE, rate.num);
            muxer.VideoFrame(renderer.VideoAt(us, true), i);
            if (progress && (i % 12 == 0 || i + 1 == frames))
                progress(std::min(lengthUs, av_rescale(i + 1, int64_t(rate.den) * AV_TIME_BASE, rate.num)) / 1000);
        }
        muxer.Finish();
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
