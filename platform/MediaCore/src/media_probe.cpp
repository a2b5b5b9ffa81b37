#include "media_probe.h"

#include "av_util.h"
#include "base_exception.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>

#include <sys/stat.h>

namespace MediaCore {

namespace {
const char* const kSource = "MediaCore\\Probe";

std::string Tag(AVDictionary* dict, const char* key)
{
    AVDictionaryEntry* entry = av_dict_get(dict, key, nullptr, 0);
    return entry ? entry->value : "";
}

// Demuxes the whole file once to find each stream's last time stamp.
void MeasureDurations(AVFormatContext* format, MediaProbe* probe)
{
    std::map<int, int64_t> first, last;
    PacketPtr packet(av_packet_alloc());
    while (av_read_frame(format, packet.get()) >= 0) {
        int index = packet->stream_index;
        int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (pts != AV_NOPTS_VALUE) {
            int64_t end = pts + std::max<int64_t>(packet->duration, 0);
            if (!first.count(index) || pts < first[index])
                first[index] = pts;
            if (!last.count(index) || end > last[index])
                last[index] = end;
        }
        av_packet_unref(packet.get());
    }
    for (StreamProbe& s : probe->streams) {
        if (s.durationSec > 0 || !last.count(s.index))
            continue;
        AVRational tb = format->streams[s.index]->time_base;
        s.durationSec = std::max(1e-3, (last[s.index] - first[s.index]) * av_q2d(tb));
    }
}

// How a sound file's held length is found without decoding it.
enum class Held {
    // Already measured by opening it: an MP4 family file's sample index is
    // checked against the file's size, an Ogg file's length is read from
    // its last page, and plain PCM's is its data's size.
    kKnown,
    // A FLAC file's frames carry their own sample numbers: the last ones,
    // read from the file's end, say where its sound ends.
    kTail,
    // Other formats (MP3, AC-3, ...) are walked packet by packet.
    kWalk,
};

Held HowHeld(const MediaProbe& probe)
{
    if (probe.formatName.find("mp4") != std::string::npos || probe.formatName == "ogg")
        return Held::kKnown;
    if (probe.formatName == "flac")
        return Held::kTail;
    if (probe.formatName != "wav")
        return Held::kWalk;
    for (const StreamProbe& s : probe.streams)
        if (s.type == 2 && s.codec.rfind("pcm_", 0) != 0)
            return Held::kWalk;
    return Held::kKnown;
}

// Each stream's last packet end from where the reading stands.
std::map<int, int64_t> PacketEnds(AVFormatContext* format)
{
    std::map<int, int64_t> ends;
    PacketPtr packet(av_packet_alloc());
    while (av_read_frame(format, packet.get()) >= 0) {
        const AVStream* stream = format->streams[packet->stream_index];
        const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (pts != AV_NOPTS_VALUE && packet->size > 0) {
            const int64_t us = ToMicroseconds(pts + std::max<int64_t>(0, packet->duration), stream->time_base);
            int64_t& end = ends[packet->stream_index];
            end = std::max(end, us);
        }
        av_packet_unref(packet.get());
    }
    return ends;
}

// Each stream's last packet end, found once per version of a file: every
// clip of a looped menu music opens the same file again.
std::map<int, int64_t> HeldEnds(AVFormatContext* format, const std::string& path, Held how)
{
    struct stat st {};
    const bool known = ::stat(path.c_str(), &st) == 0;
    const std::string key = path + '\n' + std::to_string(st.st_size) + '\n' + std::to_string(st.st_mtim.tv_sec) +
                            '.' + std::to_string(st.st_mtim.tv_nsec);
    static std::mutex lock;
    static std::map<std::string, std::map<int, int64_t>> measured;
    if (known) {
        std::lock_guard<std::mutex> hold(lock);
        auto found = measured.find(key);
        if (found != measured.end())
            return found->second;
    }
    std::map<int, int64_t> ends;
    const int64_t size = avio_size(format->pb);
    // The last 256 KiB hold a FLAC file's last frames whatever its rate.
    if (how == Held::kTail && size > 0 &&
        av_seek_frame(format, -1, std::max<int64_t>(0, size - (256 << 10)), AVSEEK_FLAG_BYTE) >= 0)
        ends = PacketEnds(format);
    if (ends.empty()) {
        avformat_seek_file(format, -1, INT64_MIN, INT64_MIN, INT64_MIN, 0);
        ends = PacketEnds(format);
    }
    avformat_seek_file(format, -1, INT64_MIN, INT64_MIN, INT64_MIN, 0);
    if (known) {
        std::lock_guard<std::mutex> hold(lock);
        if (measured.size() > 256)
            measured.clear();
        measured[key] = ends;
    }
    return ends;
}

// A sound file whose header gives a longer length than its packets hold (a
// download or copy cut short after the header was written): played, the
// rest would be silence, and the disc with it. Every sound format is
// measured by what it holds, without decoding it (see Held). A length the
// demuxer only guessed from the bit rate is corrected; one the file states
// is a cut. `stated` holds each stream's length as its header gives it,
// before the container's index was checked against the file's size.
void CheckSoundLength(AVFormatContext* format, MediaProbe* probe, const std::map<int, double>& stated)
{
    if (!format->pb || !(format->pb->seekable & AVIO_SEEKABLE_NORMAL))
        return;
    for (const StreamProbe& s : probe->streams)
        if (s.type == 1)
            return;
    const Held how = HowHeld(*probe);
    const std::map<int, int64_t> ends =
        how == Held::kKnown ? std::map<int, int64_t>() : HeldEnds(format, probe->path, how);
    const bool guessed = format->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE;
    bool cut = false;
    for (StreamProbe& s : probe->streams) {
        if (s.type != 2)
            continue;
        double held = s.durationSec;
        if (how != Held::kKnown) {
            if (!ends.count(s.index))
                continue;
            held = (ends.at(s.index) - FileOriginUs(format) - StreamStartUs(format, format->streams[s.index])) / 1e6;
        }
        const auto given = stated.find(s.index);
        const double header = given != stated.end() ? std::max(given->second, s.durationSec) : s.durationSec;
        if (held <= 0 || header - held <= std::max(0.5, 0.02 * header))
            continue;
        if (!guessed) {
            char text[96];
            std::snprintf(text, sizeof text, " is cut short: its sound ends at %.2f s of the %.2f s its header gives",
                          held, header);
            KALVO_THROW(KALVO_ERR_BAD_FILE, "Err: " + probe->path + text, kSource);
        }
        s.durationSec = std::min(s.durationSec, held);
        cut = true;
    }
    if (cut) {
        probe->durationSec = 0;
        for (const StreamProbe& s : probe->streams)
            probe->durationSec = std::max(probe->durationSec, s.durationSec);
    }
}

} // namespace

bool MediaProbe::InMovie(int movie, int index) const
{
    if (movie < 0 || programs.empty())
        return true;
    if (movie >= static_cast<int>(programs.size()))
        return false;
    const std::vector<int>& p = programs[static_cast<size_t>(movie)];
    return std::find(p.begin(), p.end(), index) != p.end();
}

const StreamProbe* MediaProbe::Select(int type, int id, int movie) const
{
    if (id == -1)
        return nullptr;
    for (const StreamProbe& s : streams)
        if (s.type == type && (id < 0 || s.index == id) && InMovie(movie, s.index))
            return &s;
    return nullptr;
}

MediaProbe ProbeMedia(const std::string& path)
{
    FormatPtr format = OpenMediaFile(path, kSource);
    MediaProbe probe;
    probe.path = path;
    probe.formatName = format->iformat->name;
    probe.formatLongName = format->iformat->long_name ? format->iformat->long_name : "";
    probe.durationSec = format->duration > 0 ? format->duration / double(AV_TIME_BASE) : 0.0;
    probe.bitRate = format->bit_rate;
    for (const AVDictionaryEntry* e = nullptr; (e = av_dict_get(format->metadata, "", e, AV_DICT_IGNORE_SUFFIX));)
        probe.metadata.emplace_back(e->key, e->value);
    for (unsigned i = 0; i < format->nb_chapters; ++i) {
        const AVChapter* c = format->chapters[i];
        probe.chapters.push_back({av_rescale_q(c->start, c->time_base, AVRational{1, 1000}),
                                  av_rescale_q(c->end, c->time_base, AVRational{1, 1000}), Tag(c->metadata, "title")});
    }
    if (format->nb_programs > 1)
        for (unsigned p = 0; p < format->nb_programs; ++p) {
            const AVProgram* program = format->programs[p];
            std::vector<int> indexes(program->stream_index, program->stream_index + program->nb_stream_indexes);
            if (!indexes.empty())
                probe.programs.push_back(indexes);
        }
    if (probe.programs.size() == 1)
        probe.programs.clear();
    bool missingDuration = false;
    // Stream ends after the file's time origin, which a container's own
    // length misses when its streams start at different times.
    std::vector<int64_t> ends = StreamEndsUs(format.get());
    double fileEnd = 0;
    double readableEnd = -1;
    std::map<int, double> stated;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        AVStream* stream = format->streams[i];
        const AVCodecParameters* par = stream->codecpar;
        StreamProbe s;
        s.index = static_cast<int>(i);
        if (par->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            s.type = 1;
        else if (par->codec_type == AVMEDIA_TYPE_AUDIO)
            s.type = 2;
        else if (par->codec_type == AVMEDIA_TYPE_SUBTITLE)
            s.type = 3;
        else
            continue;
        s.codec = avcodec_get_name(par->codec_id);
        s.language = Tag(stream->metadata, "language");
        s.title = Tag(stream->metadata, "title");
        s.bitRate = par->bit_rate;
        s.isDefault = (stream->disposition & AV_DISPOSITION_DEFAULT) != 0;
        if (stream->duration > 0 && stream->duration != AV_NOPTS_VALUE)
            s.durationSec = stream->duration * av_q2d(stream->time_base);
        else if (s.type != 3 && ends[i] > 0)
            s.durationSec = (ends[i] - StreamStartUs(format.get(), stream)) / 1e6;
        else if (s.type != 3)
            s.durationSec = probe.durationSec;
        if (s.type != 3 && ends[i] > 0)
            fileEnd = std::max(fileEnd, ends[i] / 1e6);
        if (s.type == 1) {
            s.rotation = StreamRotation(stream);
            bool sideways = s.rotation == 90 || s.rotation == 270;
            s.width = sideways ? par->height : par->width;
            s.height = sideways ? par->width : par->height;
            s.frameRate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
            if (s.frameRate.num <= 0 || s.frameRate.den <= 0)
                s.frameRate = AVRational{25, 1};
            AVRational sar = av_guess_sample_aspect_ratio(format.get(), stream, nullptr);
            s.sampleAspect = sar.num > 0 && sar.den > 0 ? sar : AVRational{1, 1};
            s.interlaced = par->field_order != AV_FIELD_PROGRESSIVE && par->field_order != AV_FIELD_UNKNOWN;
            s.bottomFirst = par->field_order == AV_FIELD_BB || par->field_order == AV_FIELD_TB;
            s.bitsPerSample = par->bits_per_raw_sample;
        } else if (s.type == 2) {
            s.sampleRate = par->sample_rate;
            s.channels = par->ch_layout.nb_channels;
            s.bitsPerSample = av_get_bytes_per_sample(static_cast<AVSampleFormat>(par->format)) * 8;
        }
        stated[s.index] = s.durationSec;
        // A cut-short download: report what it still holds.
        int64_t readable = s.type != 3 ? ReadableEndUs(format.get(), stream) : -1;
        if (readable >= 0) {
            s.durationSec = std::min(s.durationSec, (readable - StreamStartUs(format.get(), stream)) / 1e6);
            s.durationSec = std::max(s.durationSec, 1e-3);
            readableEnd = std::max(readableEnd, readable / 1e6);
        }
        if (s.type != 3 && s.durationSec <= 0)
            missingDuration = true;
        probe.streams.push_back(s);
    }
    probe.durationSec = std::max(probe.durationSec, fileEnd);
    if (readableEnd >= 0)
        probe.durationSec = std::min(probe.durationSec, readableEnd);
    if (missingDuration)
        MeasureDurations(format.get(), &probe);
    else
        CheckSoundLength(format.get(), &probe, stated);
    if (probe.durationSec <= 0)
        for (const StreamProbe& s : probe.streams)
            probe.durationSec = std::max(probe.durationSec, s.durationSec);
    return probe;
}

} // namespace MediaCore
