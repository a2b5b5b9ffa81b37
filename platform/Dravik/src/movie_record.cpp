/*
 * Builds the movie and stream records that a source hands out through GetMovie, in the C layout of
 * KMMovieInfo. Every text field is a strdup copy owned by the record and freed in the destructor,
 * so pointers taken from a record are valid only while it lives. Each factory fills info_ and the
 * stream, metadata and entry vectors, then calls Finish, which points info_ at those vectors.
 * Nothing may be added after Finish, since growing a vector can move its data.
 */
#include "movie_record.h"

#include "audio_reader.h"
#include "timeline_renderer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Dravik {

namespace {
// A malloc'd copy, which the destructor releases with free.
char* Dup(const std::string& text)
{
    return strdup(text.c_str());
}
} // namespace

MovieRecord::MovieRecord() = default;

// free ignores null, so the null reserved field of each entry and any unset text are harmless
// here.
MovieRecord::~MovieRecord()
{
    for (KMMediaStreamInfo& s : streams_) {
        free(s.codecName);
        free(s.language);
        free(s.title);
    }
    for (char* text : meta_)
        free(text);
    for (KMMovieEntry& e : entries_) {
        free(e.title);
        free(e.language);
        free(e.reserved);
    }
    free(info_.name);
    free(info_.text);
}

// The new stream is value-initialised, so fields left unset read zero. The reference is valid only
// until the next AddStream.
KMMediaStreamInfo& MovieRecord::AddStream()
{
    streams_.push_back(KMMediaStreamInfo{});
    return streams_.back();
}

void MovieRecord::AddVideo(const char* codec, int width, int height, uint32_t rateNum, uint32_t rateDen,
                           double seconds)
{
    KMMediaStreamInfo& v = AddStream();
    v.codecName = Dup(codec);
    v.type = 1;
    v.language = Dup("");
    v.title = Dup("");
    v.width = width;
    v.height = height;
    v.frameRateNum = rateNum;
    v.frameRateDen = rateDen;
    // Numerator in the high 16 bits and denominator in the low ones: 1:1 packs as 0x00010001.
    v.pixelAspect = (1u << 16) | 1u;
    v.duration = seconds;
    // Disposition 1 marks the default stream, as FromProbe does for a file's default streams.
    v.disposition = 1;
}

void MovieRecord::Finish()
{
    info_.streamCount = static_cast<int32_t>(streams_.size());
    info_.streams = streams_.empty() ? nullptr : streams_.data();
    // meta_ holds alternating keys and values, so the pair count is half its size.
    info_.metaCount = static_cast<int32_t>(meta_.size() / 2);
    info_.meta = meta_.empty() ? nullptr : meta_.data();
    info_.entryCount = static_cast<int32_t>(entries_.size());
    info_.entries = entries_.empty() ? nullptr : entries_.data();
}

MovieRecord* MovieRecord::FromProbe(const MediaCore::MediaProbe& probe, int movie)
{
    auto* record = new MovieRecord();
    record->info_.name = Dup(probe.path);
    record->info_.movieId = movie;
    record->info_.text = Dup(probe.formatLongName);
    // Bits per second to thousands: 2500000 gives 2500.
    record->info_.value = static_cast<int32_t>(probe.bitRate / 1000);
    bool firstVideo = true;
    for (const MediaCore::StreamProbe& p : probe.streams) {
        // Streams that belong to other movies of the file are skipped.
        if (!probe.InMovie(movie, p.index))
            continue;
        KMMediaStreamInfo& s = record->AddStream();
        s.codecName = Dup(p.codec);
        s.type = p.type;
        s.streamId = p.index;
        s.language = Dup(p.language);
        // The first four characters of the codec name, with no terminator; a shorter name leaves
        // the remaining bytes zero.
        memcpy(s.fourcc, p.codec.c_str(), std::min<size_t>(4, p.codec.size()));
        s.title = Dup(p.title);
        s.width = p.width;
        s.height = p.height;
        s.frameRateNum = static_cast<uint32_t>(p.frameRate.num);
        s.frameRateDen = static_cast<uint32_t>(p.frameRate.den);
        // The record gives the picture as delivered, turned by the file's
        // rotation: a turned picture's pixels are turned with it.
        const bool sideways = p.rotation == 90 || p.rotation == 270;
        // A 90 or 270 degree turn swaps the sample aspect: 4:3 turned becomes 3:4, packed as
        // 0x00030004.
        const int across = sideways ? p.sampleAspect.den : p.sampleAspect.num;
        const int down = sideways ? p.sampleAspect.num : p.sampleAspect.den;
        // Each part is masked to 16 bits before packing.
        s.pixelAspect = (static_cast<uint32_t>(across & 0xFFFF) << 16) | static_cast<uint32_t>(down & 0xFFFF);
        s.bitRate = static_cast<uint32_t>(p.bitRate);
        s.sampleRate = static_cast<uint32_t>(p.sampleRate);
        s.channels = p.channels;
        s.bitsPerSample = p.bitsPerSample;
        s.duration = p.durationSec;
        s.disposition = p.isDefault ? 1 : 0;
        // Only the movie's first video stream decides the interlaced flag (2).
        if (p.type == 1 && firstVideo) {
            firstVideo = false;
            if (p.interlaced)
                record->info_.flags = 2;
        }
    }
    for (const auto& [key, value] : probe.metadata) {
        record->meta_.push_back(Dup(key));
        record->meta_.push_back(Dup(value));
    }
    // Chapter times are truncated to int32 milliseconds; each entry gets an empty language and a
    // null reserved field.
    for (const MediaCore::ChapterProbe& c : probe.chapters)
        record->entries_.push_back(KMMovieEntry{static_cast<int32_t>(c.startMs), static_cast<int32_t>(c.endMs),
                                                Dup(c.title), Dup(""), nullptr});
    record->Finish();
    return record;
}

MovieRecord* MovieRecord::FromPicture(const std::string& name, int width, int height)
{
    auto* record = new MovieRecord();
    record->info_.name = Dup(name);
    record->info_.text = Dup("picture");
    // A picture has no timing of its own, so it is given 25/1 fps and 10 s.
    record->AddVideo("image", width, height, 25, 1, 10.0);
    record->Finish();
    return record;
}

MovieRecord* MovieRecord::FromTimeline(const std::string& name, const MediaCore::TimelineRenderer& renderer)
{
    auto* record = new MovieRecord();
    record->info_.name = Dup(name);
    record->info_.text = Dup("seix edit timeline");
    // Microseconds to seconds, shared by the video and audio streams.
    double seconds = renderer.LengthUs() / 1e6;
    if (renderer.HasVideo())
        record->AddVideo("rawvideo", renderer.Width(), renderer.Height(),
                         static_cast<uint32_t>(renderer.FrameRate().num),
                         static_cast<uint32_t>(renderer.FrameRate().den), seconds);
    // The audio stream is added even when the timeline has no video; its stream id stays 0 from
    // AddStream.
    KMMediaStreamInfo& a = record->AddStream();
    a.codecName = Dup("pcm_s16le");
    a.type = 2;
    a.language = Dup("");
    a.title = Dup("");
    a.sampleRate = MediaCore::kSampleRate;
    a.channels = MediaCore::kChannels;
    a.bitsPerSample = 16;
    a.duration = seconds;
    a.disposition = 1;
    record->Finish();
    return record;
}

} // namespace Dravik
