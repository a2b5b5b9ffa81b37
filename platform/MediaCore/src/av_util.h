// Small FFmpeg helpers shared by the readers and the encoder.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <memory>
#include <string>
#include <vector>

namespace MediaCore {

// FFmpeg's text for an error number.
std::string AvErrorText(int error);
// Quiets FFmpeg's own console output once per process (errors reach callers
// through our own reports).
void QuietFfmpegLog();

struct FormatCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;

struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;

struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

// Opens a media file for reading with its stream information; throws
// 10021017 naming the file when it is missing or unreadable.
FormatPtr OpenMediaFile(const std::string& path, const char* source);
class FramePool;
// A decoder for one stream of the file at `path`; throws 10021008 naming
// the file for an unsupported codec. `frames`, when given, serves the
// decoder's big pictures.
CodecPtr OpenDecoder(AVStream* stream, const std::string& path, int threads, const char* source,
                     FramePool* frames = nullptr);
// Rotation of a stream in degrees clockwise (0, 90, 180 or 270), from its
// display matrix (phones record upright pictures this way).
int StreamRotation(const AVStream* stream);

// The file's time origin in microseconds: the earliest start of its video
// and audio streams. Every reader of a file counts from it, so streams that
// start at different times in the container stay in step.
int64_t FileOriginUs(const AVFormatContext* format);
// When a stream's first time stamp lies, in microseconds after the origin.
int64_t StreamStartUs(const AVFormatContext* format, const AVStream* stream);

// The end of each stream (by index), in microseconds after the file origin:
// its own duration where the container gives one, else measured from the
// last packets of the file; -1 where neither is known. Reads only streams
// not discarded, and leaves the file positioned at its start.
std::vector<int64_t> StreamEndsUs(AVFormatContext* format);

// Where one stream ends by its file's headers, in microseconds after the
// file origin: the later of StreamEndsUs and the container's length, so a
// cut-short file keeps its nominal length (its readers hold the last
// picture and give silence past the data). May move the reading position.
int64_t StreamEndUs(AVFormatContext* format, AVStream* stream);

// Where the data of a cut-short download ends for a stream, in microseconds
// after the file origin, read cheaply from the container's index (MP4, AVI,
// Matroska cues); -1 when the index is missing or the file holds all of it.
int64_t ReadableEndUs(AVFormatContext* format, AVStream* stream);

// Logs once per reader (`warned`) that damaged data of `path` near `us`
// was skipped.
void WarnDamaged(const std::string& path, int64_t us, bool* warned);

// Microseconds <-> stream time base.
int64_t ToMicroseconds(int64_t ts, AVRational timeBase);
int64_t FromMicroseconds(int64_t us, AVRational timeBase);

} // namespace MediaCore
