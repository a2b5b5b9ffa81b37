/*
 * Decodes an MP3 or ASF file into 16-bit stereo PCM at 44,100 Hz by chaining FFmpeg's demuxer,
 * decoder and resampler over a file read through CNembra_ReadOnlyFileStream. Open connects a
 * custom AVIO context to the stream through ReadPacket and SeekPacket, probes the content and sets
 * up the decoder; the resampler waits for the first decoded frame. Read drains pending_ and calls
 * Produce for more; Produce pulls packets, receives frames and hands each one to Convert. At the
 * end of input Produce drains the decoder, and Convert then flushes the resampler. Every failure
 * path in Open calls Close, so a failed Open leaves nothing allocated.
 */
#include "audio/cnembra_ffmpegreader.h"

#include "nembra.h"
#include "quillon_debug.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <cerrno>
#include <cstring>

namespace {

constexpr int kIoBufferSize = 32768;
// One output sample frame is two channels of two bytes, which matches the S16 stereo format the
// resampler is set up for.
constexpr int kBytesPerSample = 4; // 16 bits, 2 channels

// Adapts the stream's read to FFmpeg's convention: a negative result becomes FFmpeg's form of
// errno, and the end of file is reported as AVERROR_EOF rather than as 0 bytes.
int ReadPacket(void* opaque, uint8_t* buffer, int size)
{
    const int64_t n = static_cast<CNembra_ReadOnlyFileStream*>(opaque)->Read(buffer, static_cast<uint32_t>(size));
    if (n < 0)
        return AVERROR(errno);
    return n == 0 ? AVERROR_EOF : static_cast<int>(n);
}

// AVSEEK_SIZE asks only for the size, which is answered from fstat without moving; the
// AVSEEK_FORCE bit is stripped so that lseek gets a plain SEEK_SET, SEEK_CUR or SEEK_END.
int64_t SeekPacket(void* opaque, int64_t offset, int whence)
{
    auto* stream = static_cast<CNembra_ReadOnlyFileStream*>(opaque);
    if (whence & AVSEEK_SIZE)
        return stream->Size();
    const int64_t at = stream->Seek(offset, whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : at;
}

// A null format, meaning nothing was probed, fails as well.
bool Accepted(const AVInputFormat* format)
{
    return format && (strcmp(format->name, "mp3") == 0 || strcmp(format->name, "asf") == 0);
}

// FFmpeg's negative codes become the status by reinterpreting their bits, so AVERROR_EOF and
// similar codes come out as large unsigned values.
uint32_t Status(int ffmpegError)
{
    return static_cast<uint32_t>(ffmpegError);
}

} // namespace

uint32_t CNembra_FfmpegReader::Open(const char* fileName, bool* notAccepted)
{
    // Close runs first so that a reader opened again starts clean, with no leftover pending PCM or
    // end flags.
    Close();
    *notAccepted = false;
    fileName_ = fileName;
    uint32_t status = stream_.Open(fileName);
    if (status != NEMBRA_STATUS_OK) {
        Nembra_DebugPrint(0, "CNembra_SyncFileReader::Open", "(): open( '%s' ) failed, status %d ( 0x%x )\n", fileName,
                          static_cast<int>(status), status);
        return status;
    }
    // If the buffer is allocated but the context is not, the buffer is freed here, because no
    // context owns it yet.
    uint8_t* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
    io_ = buffer ? avio_alloc_context(buffer, kIoBufferSize, 0, &stream_, ReadPacket, nullptr, SeekPacket) : nullptr;
    if (!io_) {
        av_free(buffer);
        Close();
        return NEMBRA_STATUS_NO_MEMORY;
    }

    // Judged on the content alone (no file name), and only with a score
    // above FFmpeg's own retry level, so that stray frame syncs inside other
    // data do not pass for MP3.
    const AVInputFormat* format = nullptr;
    const int score = av_probe_input_buffer2(io_, &format, "", nullptr, 0, 0);
    // Three rejections share one path. A probe error keeps FFmpeg's code, while an unaccepted
    // demuxer or a score at or below the retry level is reported as AVERROR_INVALIDDATA. All of
    // them set *notAccepted, so the caller can tell a file that is not MP3 or ASF from a broken
    // one.
    if (score < 0 || !Accepted(format) || score <= AVPROBE_SCORE_RETRY) {
        status = score < 0 ? Status(score) : Status(AVERROR_INVALIDDATA);
        Nembra_DebugPrint(0, "CNembra_SyncFileReader::Open",
                          "(): '%s' is not an MP3 or ASF file (probed as '%s', score %d), status %d ( 0x%x )\n",
                          fileName, format ? format->name : "nothing", score, static_cast<int>(status), status);
        *notAccepted = true;
        Close();
        return status;
    }
    format_ = avformat_alloc_context();
    if (!format_) {
        Close();
        return NEMBRA_STATUS_NO_MEMORY;
    }
    // The probed format is passed on so it is not probed again. AVFMT_FLAG_CUSTOM_IO marks pb as
    // belonging to this reader, which is why Close frees io_ itself.
    format_->pb = io_;
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    int result = avformat_open_input(&format_, nullptr, format, nullptr);
    // Stream info is read only after a successful open; either failure takes the same exit with
    // FFmpeg's code.
    if (result >= 0)
        result = avformat_find_stream_info(format_, nullptr);
    if (result < 0) {
        Nembra_DebugPrint(0, "CNembra_SyncFileReader::Open", "(): avformat_open_input( '%s' ) failed, status %d ( 0x%x )\n",
                          fileName, result, Status(result));
        Close();
        return Status(result);
    }
    // OpenDecoder may fail after allocating part of the decoder, packet and frame; this Close
    // frees whichever of them exist.
    status = OpenDecoder();
    if (status != NEMBRA_STATUS_OK) {
        Close();
        return status;
    }
    Nembra_DebugPrint(1, "CNembra_SyncFileReader::Open", "(): '%s' is recognized as MP3/WMA/WMV/ASF file...\n",
                      fileName);
    return NEMBRA_STATUS_OK;
}

uint32_t CNembra_FfmpegReader::OpenDecoder()
{
    const AVCodec* codec = nullptr;
    // The audio stream and its decoder are picked together; a stream found without a decoder is
    // reported as AVERROR_DECODER_NOT_FOUND.
    streamIndex_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (streamIndex_ < 0 || !codec) {
        const int error = streamIndex_ < 0 ? streamIndex_ : AVERROR_DECODER_NOT_FOUND;
        Nembra_DebugPrint(0, "CNembra_SyncFileReader::Open", "(): no audio stream to decode, status %d ( 0x%x )\n",
                          error, Status(error));
        return Status(error);
    }
    decoder_ = avcodec_alloc_context3(codec);
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (!decoder_ || !packet_ || !frame_)
        return NEMBRA_STATUS_NO_MEMORY;
    int result = avcodec_parameters_to_context(decoder_, format_->streams[streamIndex_]->codecpar);
    decoder_->pkt_timebase = format_->streams[streamIndex_]->time_base; // lets it trim encoder delay cleanly
    if (result >= 0)
        result = avcodec_open2(decoder_, codec, nullptr);
    if (result < 0) {
        Nembra_DebugPrint(0, "CNembra_SyncFileReader::Open", "(): avcodec_open2() failed, status %d ( 0x%x )\n", result,
                          Status(result));
        return Status(result);
    }
    return NEMBRA_STATUS_OK;
}

uint32_t CNembra_FfmpegReader::Convert(const AVFrame* frame)
{
    if (!resampler_) {
        if (!frame) {
            resamplerDone_ = true; // nothing was ever decoded
            return NEMBRA_STATUS_OK;
        }
        // Set up from the first frame: some decoders settle their output
        // only when they decode.
        AVChannelLayout in;
        // A layout with unspecified order or no channel count is replaced by the default layout
        // for its count, or by stereo when the count is zero. For example, a one-channel frame
        // with unspecified order gets the default mono layout and is upmixed to stereo.
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels == 0)
            av_channel_layout_default(&in, frame->ch_layout.nb_channels > 0 ? frame->ch_layout.nb_channels : 2);
        else
            av_channel_layout_copy(&in, &frame->ch_layout);
        AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO; // non-const: FFmpeg 5 takes it so
        int result = swr_alloc_set_opts2(&resampler_, &out, AV_SAMPLE_FMT_S16, 44100, &in,
                                         static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&in);
        if (result >= 0)
            result = swr_init(resampler_);
        if (result < 0)
            return Status(result);
    }
    // A null frame means flush: there are zero input samples, so the resampler returns only what
    // it still buffers.
    const int inSamples = frame ? frame->nb_samples : 0;
    // room is the upper bound for this call. For example, a 1152-sample frame at 48,000 Hz gives
    // roughly 1058 samples at 44,100 Hz, so about 4,232 bytes are reserved. When flushing, a room
    // of zero or less means nothing remains.
    const int room = swr_get_out_samples(resampler_, inSamples);
    if (room <= 0) {
        if (!frame)
            resamplerDone_ = true;
        return NEMBRA_STATUS_OK;
    }
    // Bytes already handed out by Read are dropped before new ones are appended, so pending_ holds
    // only unread PCM and does not grow across frames.
    if (pendingUsed_ > 0) {
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(pendingUsed_));
        pendingUsed_ = 0;
    }
    const size_t before = pending_.size();
    // The buffer grows to the upper bound first and is then trimmed to what swr_convert made. On
    // failure it returns to its old size, so unwritten bytes never become readable.
    pending_.resize(before + static_cast<size_t>(room) * kBytesPerSample);
    uint8_t* out = &pending_[before];
    const int made = swr_convert(resampler_, &out, room, frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr,
                                 inSamples);
    if (made < 0) {
        pending_.resize(before);
        return Status(made);
    }
    pending_.resize(before + static_cast<size_t>(made) * kBytesPerSample);
    // A flush that yields nothing marks the resampler empty. A flush that yields PCM leaves the
    // flag clear, so the next Produce flushes again.
    if (!frame && made == 0)
        resamplerDone_ = true;
    return NEMBRA_STATUS_OK;
}

// Runs FFmpeg's send/receive loop: a ready frame is converted at once, and EAGAIN means the
// decoder needs input, so one packet is read and sent. The result is true after adding output,
// which may be zero bytes. It is false on error with *status set, or at the real end with *status
// 0.
bool CNembra_FfmpegReader::Produce(uint32_t* status)
{
    *status = NEMBRA_STATUS_OK;
    while (!decoderDone_) {
        int result = avcodec_receive_frame(decoder_, frame_);
        if (result == 0) {
            *status = Convert(frame_);
            av_frame_unref(frame_);
            return *status == NEMBRA_STATUS_OK;
        }
        if (result == AVERROR_EOF) {
            decoderDone_ = true;
            break;
        }
        if (result != AVERROR(EAGAIN)) {
            *status = Status(result);
            return false;
        }
        result = av_read_frame(format_, packet_);
        if (result == AVERROR_EOF) {
            demuxerDone_ = true;
            // The null packet puts the decoder into draining mode, so later receives return its
            // buffered frames and then AVERROR_EOF.
            avcodec_send_packet(decoder_, nullptr); // drain the decoder
            continue;
        }
        if (result < 0) {
            *status = Status(result);
            return false;
        }
        // Packets of other streams, such as the video in a WMV, are only released.
        if (packet_->stream_index == streamIndex_) {
            result = avcodec_send_packet(decoder_, packet_);
            // A damaged frame is skipped, as players do; anything else ends.
            if (result < 0 && result != AVERROR_INVALIDDATA) {
                av_packet_unref(packet_);
                *status = Status(result);
                return false;
            }
        }
        av_packet_unref(packet_);
    }
    // Once the decoder is done, each call flushes the resampler until Convert marks it empty; from
    // then on Produce returns false with status 0.
    if (resamplerDone_)
        return false;
    *status = Convert(nullptr);
    return *status == NEMBRA_STATUS_OK;
}

// Serves pending_ first and calls Produce only when pending_ is empty. The end of the stream
// returns 0 with *got below size. Only a decoding failure returns a non-zero status, possibly
// after some bytes were already copied.
uint32_t CNembra_FfmpegReader::Read(uint8_t* buffer, uint32_t size, uint32_t* got)
{
    *got = 0;
    while (*got < size) {
        const size_t available = pending_.size() - pendingUsed_;
        if (available > 0) {
            const size_t take = std::min<size_t>(available, size - *got);
            memcpy(buffer + *got, &pending_[pendingUsed_], take);
            pendingUsed_ += take;
            *got += static_cast<uint32_t>(take);
            continue;
        }
        uint32_t status = NEMBRA_STATUS_OK;
        if (!Produce(&status)) {
            if (status != NEMBRA_STATUS_OK) {
                Nembra_DebugPrint(0, "CNembra_SyncFileReader::Read", "(): decoding '%s' failed, status %d ( 0x%x )\n",
                                  fileName_.c_str(), static_cast<int>(status), status);
                return status;
            }
            break; // end of stream
        }
    }
    return NEMBRA_STATUS_OK;
}

uint32_t CNembra_FfmpegReader::SeekToBegin()
{
    // The name is copied first because Open assigns fileName_ from the pointer it is given, and
    // that pointer would otherwise point into fileName_ itself.
    const std::string name = fileName_;
    bool notAccepted = false;
    return Open(name.c_str(), &notAccepted);
}

uint32_t CNembra_FfmpegReader::UncompressedSize(uint64_t* size)
{
    uint32_t status = SeekToBegin();
    if (status != NEMBRA_STATUS_OK)
        return status;
    // Reads in 64 KiB chunks until a short read. When the PCM is an exact multiple of the chunk,
    // one more Read returns 0 bytes; for example, 131,072 bytes take three reads.
    std::vector<uint8_t> scratch(1 << 16);
    uint64_t total = 0;
    for (;;) {
        uint32_t got = 0;
        status = Read(scratch.data(), static_cast<uint32_t>(scratch.size()), &got);
        if (status != NEMBRA_STATUS_OK)
            return status;
        total += got;
        if (got < scratch.size())
            break;
    }
    Nembra_DebugPrint(1, "CNembra_SyncFileReader::GetUncompressedSizeInUCHARs",
                      "(): Completed processing samples, %d UCHARs processed\n", static_cast<int>(total));
    *size = total;
    // The counting pass used up the stream, so the file is opened anew and the caller starts at
    // the first sample.
    return SeekToBegin();
}

// Frees in reverse order of set-up and resets every flag, so the object can be opened again. The
// AVIO buffer is freed through io_->buffer because the context may hold a buffer other than the
// one first given. wasOpen only decides whether the release is logged.
void CNembra_FfmpegReader::Close()
{
    const bool wasOpen = io_ != nullptr;
    avcodec_free_context(&decoder_);
    swr_free(&resampler_);
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    avformat_close_input(&format_);
    if (io_) {
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
    stream_.Close();
    streamIndex_ = -1;
    demuxerDone_ = decoderDone_ = resamplerDone_ = false;
    pending_.clear();
    pendingUsed_ = 0;
    if (wasOpen)
        Nembra_DebugPrint(1, "CNembra_SyncFileReader::CleanUp", "(): Just released sync reader and data buffer\n");
}
