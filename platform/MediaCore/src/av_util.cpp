/*
 * FFmpeg helpers shared by the media core's readers: routing FFmpeg's log into the program's log,
 * opening a file with its failures sorted into not found, damaged or not media, opening decoders,
 * and working out rotation and where streams start and end. All times are microseconds counted
 * from one file origin, the earliest start among its sound and picture streams, so sound and
 * pictures line up. StreamEndsUs, and StreamEndUs through it, may read the file's tail and seek
 * back to its start, so callers reposition afterwards, as AudioReader's constructor does with
 * Seek(0).
 */
#include "av_util.h"

#include "frame_pool.h"

#include "base_exception.h"
#include "kalvo_log.h"
#include "held_files.h"
#include "regular_file.h"

extern "C" {
#include <libavutil/display.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <vector>

namespace MediaCore {

std::string AvErrorText(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(error, text, sizeof text);
    return text;
}

namespace {
// FFmpeg's own lines go to our log, never to the terminal of a tool or the
// program: the errors that matter reach the user in our own words.
void FfmpegLogLine(void* context, int level, const char* format, va_list args)
{
    // In FFmpeg a higher level is less severe, so lines above the set level, errors since
    // QuietFfmpegLog, are dropped.
    if (level > av_log_get_level())
        return;
    thread_local int printPrefix = 1;
    char line[1024];
    av_log_format_line2(context, level, format, args, line, sizeof line, &printPrefix);
    size_t length = strlen(line);
    // Trailing line breaks are cut, and a line left empty is not logged.
    while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
        line[--length] = '\0';
    if (length > 0)
        KALVO_LOG(KALVO_LOG_DEBUG, "FFmpeg: %s", line);
}
// Whether the first bytes of a file are those of a kind FFmpeg knows, its
// name aside: a file that failed to open is then damaged, not foreign.
bool KnownByContent(const std::string& path)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return false;
    // Up to 1 MiB is read into a zeroed buffer whose last AVPROBE_PADDING_SIZE bytes stay zero, as
    // the probe requires.
    std::vector<unsigned char> head(1 << 20, 0);
    const size_t read = fread(head.data(), 1, head.size() - AVPROBE_PADDING_SIZE, file);
    fclose(file);
    AVProbeData probe{};
    probe.filename = "";
    probe.buf = head.data();
    probe.buf_size = static_cast<int>(read);
    int score = 0;
    // A score above a quarter of the maximum counts as a known kind.
    return av_probe_input_format3(&probe, 1, &score) && score > AVPROBE_SCORE_MAX / 4;
}
} // namespace

void QuietFfmpegLog()
{
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_ERROR);
        av_log_set_callback(FfmpegLogLine);
    });
}

FormatPtr OpenMediaFile(const std::string& path, const char* source)
{
    QuietFfmpegLog();
    // A file held for an output is read as it was checked, wherever it went
    // since; messages name it by the name the user gave it. One cut short or
    // rewritten since is not read at all.
    KalvoBased::ThrowIfHeldFileChanged(path, source);
    const std::string opened = KalvoBased::HeldPath(path);
    // Only a regular file: opening a pipe named like a clip would block.
    const std::string problem = KalvoBased::RegularFileProblem(opened);
    // stat serves two checks: the kind of failure just below and the empty file after it.
    struct stat st {};
    const bool there = stat(opened.c_str(), &st) == 0;
    if (!problem.empty())
        // A lost file or a folder cannot be found as media; a pipe or a
        // device is there but is no file to read.
        KALVO_THROW(!there || S_ISDIR(st.st_mode) ? KALVO_ERR_NOT_FOUND : KALVO_ERR_BAD_FILE,
                    "Err: Cannot open media file " + path + ": " + problem, source);
    if (there && st.st_size == 0)
        KALVO_THROW(KALVO_ERR_BAD_FILE, "Err: Cannot open media file " + path + ": the file is empty", source);
    AVFormatContext* raw = nullptr;
    // avformat_open_input frees its context on failure, so raw needs no cleanup on that path.
    int error = avformat_open_input(&raw, opened.c_str(), nullptr, nullptr);
    if (error < 0) {
        const std::string why = "Err: Cannot open media file " + path + ": " + AvErrorText(error);
        // Missing or unreadable files count as not found; any other failure is damage if the
        // content probes as a known kind, and not media otherwise.
        if (error == AVERROR(ENOENT) || error == AVERROR(EACCES) || error == AVERROR(EPERM) ||
            error == AVERROR(EISDIR))
            KALVO_THROW(KALVO_ERR_NOT_FOUND, why, source);
        KALVO_THROW(KnownByContent(opened) ? KALVO_ERR_BAD_FILE : KALVO_ERR_NOT_MEDIA, why, source);
    }
    FormatPtr format(raw);
    error = avformat_find_stream_info(raw, nullptr);
    if (error < 0)
        KALVO_THROW(KALVO_ERR_BAD_FILE, "Err: Cannot read media file " + path + ": " + AvErrorText(error), source);
    return format;
}

CodecPtr OpenDecoder(AVStream* stream, const std::string& path, int threads, const char* source, FramePool* frames)
{
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        KALVO_THROW(KALVO_ERR_FAILED,
                    std::string("Err: Unsupported codec ") + avcodec_get_name(stream->codecpar->codec_id) + " in " +
                        path,
                    source);
    CodecPtr context(avcodec_alloc_context3(codec));
    if (!context)
        KALVO_THROW(KALVO_ERR_NO_MEMORY, "Err: Out of memory", source);
    avcodec_parameters_to_context(context.get(), stream->codecpar);
    // Lets the decoder read packet time stamps in the stream's time base.
    context->pkt_timebase = stream->time_base;
    context->thread_count = threads;
    if (frames)
        frames->Serve(context.get());
    int error = avcodec_open2(context.get(), codec, nullptr);
    if (error < 0)
        KALVO_THROW(KALVO_ERR_FAILED,
                    std::string("Err: Cannot open decoder ") + codec->name + " for " + path + ": " +
                        AvErrorText(error),
                    source);
    return context;
}

// Returns 0, 90, 180 or 270 degrees clockwise, or 0 when there is no display matrix or its angle
// is undefined.
int StreamRotation(const AVStream* stream)
{
    const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
    if (!matrix)
        return 0;
    double counterClockwise = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (std::isnan(counterClockwise))
        return 0;
    // The library counts counterclockwise, so the sign flips and the angle rounds to a quarter
    // turn: 270 becomes -270, which normalises to 90, and 45 rounds to -90, which normalises to
    // 270.
    int clockwise = static_cast<int>(std::lround(-counterClockwise / 90.0)) * 90;
    return ((clockwise % 360) + 360) % 360;
}

int64_t FileOriginUs(const AVFormatContext* format)
{
    int64_t origin = AV_NOPTS_VALUE;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* s = format->streams[i];
        AVMediaType type = s->codecpar->codec_type;
        // Cover art is stored as a video stream but has no time line, so it is left out.
        bool picture = type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC);
        if ((!picture && type != AVMEDIA_TYPE_AUDIO) || s->start_time == AV_NOPTS_VALUE)
            continue;
        int64_t us = ToMicroseconds(s->start_time, s->time_base);
        if (origin == AV_NOPTS_VALUE || us < origin)
            origin = us;
    }
    if (origin != AV_NOPTS_VALUE)
        return origin;
    return format->start_time != AV_NOPTS_VALUE ? format->start_time : 0;
}

int64_t StreamStartUs(const AVFormatContext* format, const AVStream* stream)
{
    if (stream->start_time == AV_NOPTS_VALUE)
        return 0;
    // Clamped to 0, so a stream starting before the origin counts as starting at it.
    return std::max<int64_t>(0, ToMicroseconds(stream->start_time, stream->time_base) - FileOriginUs(format));
}

std::vector<int64_t> StreamEndsUs(AVFormatContext* format)
{
    const int64_t origin = FileOriginUs(format);
    std::vector<int64_t> ends(format->nb_streams, -1);
    bool measure = false;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* s = format->streams[i];
        // A stated duration gives the end directly, measured from the origin.
        if (s->duration > 0 && s->duration != AV_NOPTS_VALUE)
            ends[i] = StreamStartUs(format, s) + ToMicroseconds(s->duration, s->time_base);
        else if (s->discard < AVDISCARD_ALL)
            measure = true;
    }
    // Nothing is read when every undiscarded stream has a duration or the input cannot seek.
    if (!measure || !(format->pb && (format->pb->seekable & AVIO_SEEKABLE_NORMAL)))
        return ends;
    // The container's own length counts from its start, which may not be
    // the streams' (negative or late time stamps): read the last seconds.
    int64_t end = format->duration > 0 ? format->duration + (format->start_time != AV_NOPTS_VALUE ? format->start_time : 0)
                                       : INT64_MAX / 2;
    const int64_t kTail = 5 * int64_t(AV_TIME_BASE);
    // Without a container duration, reading starts at the very beginning and covers the whole
    // file.
    int64_t from = end == INT64_MAX / 2 ? INT64_MIN : end - kTail;
    // If seeking to the tail fails, the file is read from its start.
    if (avformat_seek_file(format, -1, INT64_MIN, from, from, 0) < 0)
        avformat_seek_file(format, -1, INT64_MIN, INT64_MIN, INT64_MIN, 0);
    PacketPtr packet(av_packet_alloc());
    std::vector<int64_t> measured(format->nb_streams, -1);
    while (av_read_frame(format, packet.get()) >= 0) {
        const AVStream* s = format->streams[packet->stream_index];
        int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (pts != AV_NOPTS_VALUE) {
            // A packet ends at its time stamp plus any positive duration, taken relative to the
            // origin.
            int64_t us = ToMicroseconds(pts + std::max<int64_t>(0, packet->duration), s->time_base) - origin;
            measured[packet->stream_index] = std::max(measured[packet->stream_index], us);
        }
        av_packet_unref(packet.get());
    }
    // Measured ends fill in only the streams that had no stated duration.
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (ends[i] < 0 && measured[i] > 0)
            ends[i] = measured[i];
    avformat_seek_file(format, -1, INT64_MIN, INT64_MIN, INT64_MIN, 0);
    return ends;
}

// For a file cut short. Returns -1 when the size or index is unknown, or when the last indexed
// packet lies wholly inside the file. Otherwise returns the time of the latest indexed packet that
// fits, or 0 if none does.
int64_t ReadableEndUs(AVFormatContext* format, AVStream* stream)
{
    int64_t size = format->pb ? avio_size(format->pb) : -1;
    int count = avformat_index_get_entries_count(stream);
    if (size <= 0 || count <= 0)
        return -1;
    auto fits = [size](const AVIndexEntry* e) { return e->pos + e->size <= size; };
    if (fits(avformat_index_get_entry(stream, count - 1)))
        return -1;
    for (int i = count - 1; i >= 0; --i) {
        const AVIndexEntry* e = avformat_index_get_entry(stream, i);
        if (fits(e) && e->timestamp != AV_NOPTS_VALUE)
            return std::max<int64_t>(0, ToMicroseconds(e->timestamp, stream->time_base) - FileOriginUs(format));
    }
    return 0;
}

int64_t StreamEndUs(AVFormatContext* format, AVStream* stream)
{
    int64_t origin = FileOriginUs(format);
    int64_t end = StreamEndsUs(format)[stream->index];
    // Takes the larger of the stream's own end and the container's end from the origin: a 10 s
    // duration with container start 1 s and origin 1 s gives 10 s. The result is never below 0, so
    // an unknown -1 becomes 0.
    if (format->duration > 0)
        end = std::max(end, format->duration + (format->start_time != AV_NOPTS_VALUE ? format->start_time : origin) -
                                origin);
    return std::max<int64_t>(0, end);
}

void WarnDamaged(const std::string& path, int64_t us, bool* warned)
{
    // Warns at most once per flag, so a badly damaged file logs a single line.
    if (*warned)
        return;
    *warned = true;
    KALVO_LOG(KALVO_LOG_WARNING, "War: Damaged data in %s near %.2f s was skipped", path.c_str(), us / 1e6);
}

int64_t ToMicroseconds(int64_t ts, AVRational timeBase)
{
    // Example: 90000 in a 1/90000 time base is 1000000 microseconds.
    return av_rescale_q(ts, timeBase, AV_TIME_BASE_Q);
}

int64_t FromMicroseconds(int64_t us, AVRational timeBase)
{
    return av_rescale_q(us, AV_TIME_BASE_Q, timeBase);
}

} // namespace MediaCore
