#include "video_encoder.h"

#include "base_exception.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <algorithm>

namespace Brio {

namespace {
const char* const kSource = "Brio\\VideoEncoder";
const int kVbvBufferBits = 1835008;

void Check(int error, const char* what)
{
    if (error < 0)
        KALVO_THROW(KALVO_ERR_FAILED, std::string("Err: ") + what + ": " + MediaCore::AvErrorText(error), kSource);
}
} // namespace

VideoEncoder::VideoEncoder(const EncodeSettings& s, int threads) : settings_(s), converter_(s)
{
    // A title of stills opens no media file before the encoders.
    MediaCore::QuietFfmpegLog();
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG2VIDEO);
    if (!codec)
        KALVO_THROW(KALVO_ERR_FAILED, "Err: No MPEG-2 video encoder", kSource);
    codec_.reset(avcodec_alloc_context3(codec));
    AVCodecContext* v = codec_.get();
    v->width = s.width;
    v->height = s.height;
    v->framerate = s.frameRate;
    v->time_base = av_inv_q(s.frameRate);
    v->pix_fmt = AV_PIX_FMT_YUV420P;
    v->sample_aspect_ratio = s.SampleAspect();
    v->bit_rate = s.videoBitRate;
    v->rc_max_rate = s.maxVideoRate;
    v->rc_min_rate = 0;
    v->rc_buffer_size = kVbvBufferBits;
    v->max_b_frames = 2;
    // The caller marks every picture that opens a GOP (chapters open their
    // own). The encoder's own count would close a GOP up to its B-pictures
    // early, just before a marked one, so it is set past any GOP it gets.
    v->gop_size = s.gopLength + v->max_b_frames + 1;
    if (s.closedGop) {
        v->flags |= AV_CODEC_FLAG_CLOSED_GOP;
        // The encoder takes closed GOPs only without scene-change key frames,
        // which would also break the fixed GOP length.
        av_opt_set_int(v, "sc_threshold", 1000000000, AV_OPT_SEARCH_CHILDREN);
    }
    if (s.fieldOrder) {
        // Interlaced pictures: field DCT and field motion, so the fields stay apart.
        v->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
        v->field_order = s.fieldOrder == 1 ? AV_FIELD_TT : AV_FIELD_BB;
    }
    v->thread_count = std::max(1, threads);
    v->color_range = AVCOL_RANGE_MPEG;
    Check(avcodec_open2(v, codec, nullptr), "Cannot open the MPEG-2 encoder");
}

VideoEncoder::~VideoEncoder() = default;

void VideoEncoder::Encode(const MediaCore::Picture& picture, const MediaCore::Bars& bars, int64_t index,
                          const std::function<void(AVPacket*)>& sink, bool opensGop)
{
    EncodeConverted(converter_.Convert(picture, bars), index, sink, opensGop);
}

void VideoEncoder::EncodeConverted(MediaCore::FramePtr frame, int64_t index,
                                   const std::function<void(AVPacket*)>& sink, bool opensGop)
{
    // Picture types are the encoder's own choice, never the source's.
    frame->pts = index;
    frame->pict_type = opensGop ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    frame->key_frame = 0;
    frame->interlaced_frame = settings_.fieldOrder != 0;
    frame->top_field_first = settings_.fieldOrder == 1;
    frame->sample_aspect_ratio = settings_.SampleAspect();
    Check(avcodec_send_frame(codec_.get(), frame.get()), "Encoding failed");
    Drain(sink);
}

void VideoEncoder::Flush(const std::function<void(AVPacket*)>& sink)
{
    Check(avcodec_send_frame(codec_.get(), nullptr), "Encoding failed");
    Drain(sink);
}

void VideoEncoder::Drain(const std::function<void(AVPacket*)>& sink)
{
    MediaCore::PacketPtr packet(av_packet_alloc());
    while (true) {
        int error = avcodec_receive_packet(codec_.get(), packet.get());
        if (error == AVERROR(EAGAIN) || error == AVERROR_EOF)
            return;
        Check(error, "Encoding failed");
        sink(packet.get());
        av_packet_unref(packet.get());
    }
}

} // namespace Brio
