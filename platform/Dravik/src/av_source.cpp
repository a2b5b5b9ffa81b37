/*
 * Implements the importer object for files, pictures and edit timelines, with its kind fixed at
 * construction. Open parses the source name, builds one MovieRecord per movie, and only then marks
 * the source open. GetInfo, GetMovieCount and GetMovie read those records. CreatePlaySource builds
 * a TimelineRenderer for the chosen streams and hands it to a new CAVPlaySource. For timelines, a
 * shared TimelineState holds the loaded timeline and the next element handle. It is shared by the
 * ISimpleEditTimeLine interface and by timeline play sources, and Close leaves it in place.
 */
#include "av_source.h"

#include <sched.h>

#include <algorithm>

#include "base_exception.h"
#include "clip_source.h"
#include "kmmediaselection.h"
#include "play_source.h"
#include "seix_file.h"
#include "timeline_renderer.h"

#include <cstring>

namespace Dravik {

namespace {
const char* const kSource = "Dravik\\Source";

// Play sources are read in real time: their decoders may use the cores this
// process runs on, up to four.
int PlayThreads()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // If the affinity query fails, decoding uses one thread.
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    // A process allowed on 8 cores gets 4 threads, on 2 cores gets 2.
    return std::clamp(CPU_COUNT(&set), 1, 4);
}
} // namespace

// Any kind other than file or picture is named as the timeline importer.
const char* CAVSource::ImporterName(Kind kind)
{
    switch (kind) {
    case kFile: return "FFImporter";
    case kPicture: return "ImageImporter";
    default: return "SimpleEditImporter";
    }
}

// Only timeline sources get state_ and timeline_, so only they answer ISimpleEditTimeLine in
// QueryInterface.
CAVSource::CAVSource(Kind kind) : kind_(kind)
{
    if (kind_ == kTimeline) {
        state_ = std::make_shared<TimelineState>();
        timeline_ = std::make_unique<CSimpleEditTimeLine>(state_);
    }
    info_.importerName = ImporterName(kind_);
    info_.sourceName = "";
}

void* CAVSource::QueryInterface(const char* name)
{
    if (!name)
        return nullptr;
    if (strcmp(name, "ISimpleEditTimeLine") == 0 && timeline_)
        return static_cast<ISimpleEditTimeLine*>(timeline_.get());
    if (strcmp(name, "IAVSourceSetProperty") == 0)
        return static_cast<IAVSourceSetProperty*>(&property_);
    return nullptr;
}

// The name pointer is refreshed on each call because Open may have replaced name_; it stays valid
// until name_ changes. movieCount is 1 whenever the source is open and 0 otherwise.
const KMSourceInfo* CAVSource::GetInfo()
{
    info_.sourceName = name_.c_str();
    info_.movieCount = open_ ? 1 : 0;
    return &info_;
}

void CAVSource::RequireOpen() const
{
    if (!open_)
        KALVO_THROW(KALVO_ERR_FAILED, "War: The source is not open", kSource);
}

bool CAVSource::Open(const char* name)
{
    try {
        if (!name || !*name)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        CKMMediaSelection selection;
        selection.Parse(name);
        std::string path = selection.Path();
        // Records are built into a local list and moved in only after every step succeeds, so a
        // failed Open keeps the earlier movies and open state.
        std::vector<std::unique_ptr<MovieRecord>> movies;
        switch (kind_) {
        case kFile:
            probe_ = MediaCore::ProbeMedia(path);
            for (int m = 0; m < probe_.MovieCount(); ++m)
                movies.emplace_back(MovieRecord::FromProbe(probe_, m));
            break;
        case kPicture: {
            // The picture is opened only to read its size.
            auto picture = MediaCore::OpenClipSource(path, std::string("ImageImporter"), {}, {});
            movies.emplace_back(MovieRecord::FromPicture(path, picture->Width(), picture->Height()));
            break;
        }
        case kTimeline: {
            // A seix file is loaded; any other name becomes a one-clip timeline built from the
            // full source name, not just its path.
            MediaCore::SeixTimeline timeline = MediaCore::IsSeixName(path) ? MediaCore::LoadSeixFile(path)
                                                                           : MediaCore::OneClipTimeline(name);
            // Opening renders nothing yet but checks every clip and measures it.
            MediaCore::TimelineRenderer renderer(timeline, {});
            movies.emplace_back(MovieRecord::FromTimeline(path, renderer));
            state_->timeline = std::move(timeline);
            // The next handle is one past the largest element handle, or 0 with no elements:
            // handles 0, 3 and 7 give 8.
            int32_t next = 0;
            for (const auto& s : state_->timeline.segments)
                for (const auto& e : s.elements)
                    next = std::max(next, e.handle + 1);
            state_->nextHandle = next;
            break;
        }
        }
        movies_ = std::move(movies);
        name_ = name;
        path_ = path;
        open_ = true;
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

int32_t CAVSource::GetMovieCount()
{
    return open_ ? static_cast<int32_t>(movies_.size()) : 0;
}

const KMMovieInfo* CAVSource::GetMovie(int32_t index)
{
    if (!open_ || index < 0 || index >= static_cast<int32_t>(movies_.size()))
        return nullptr;
    return movies_[static_cast<size_t>(index)]->Info();
}

IAVPlaySource* CAVSource::CreatePlaySource(int32_t movieId, int32_t videoStreamId, int32_t audioStreamId)
{
    try {
        // A timeline source may create play sources without Open, from whatever state_ holds.
        if (kind_ != kTimeline)
            RequireOpen();
        // Only file sources can have more than one movie; the others accept movie 0 alone.
        int32_t movies = kind_ == kFile ? probe_.MovieCount() : 1;
        if (movieId < 0 || movieId >= movies)
            KALVO_THROW(KALVO_ERR_INVALID_ARG, "Err: No movie " + std::to_string(movieId), kSource);
        // A negative id means that stream is not wanted, and at least one of the two is required.
        if (videoStreamId < 0 && audioStreamId < 0)
            KALVO_THROW(KALVO_ERR_INVALID_ARG, "Err: A play source needs a video or an audio stream", kSource);
        bool video = videoStreamId >= 0;
        bool audio = audioStreamId >= 0;
        std::unique_ptr<MediaCore::TimelineRenderer> renderer;
        switch (kind_) {
        case kFile: {
            // Type 1 is video and 2 is audio, as in the stream records; each wanted stream must be
            // selectable in the chosen movie.
            if (video && !probe_.Select(1, videoStreamId, movieId))
                KALVO_THROW(KALVO_ERR_BAD_FILE, "No Video StreamInfo", kSource);
            if (audio && !probe_.Select(2, audioStreamId, movieId))
                KALVO_THROW(KALVO_ERR_BAD_FILE, "Err: No audio stream " + std::to_string(audioStreamId), kSource);
            // Replays the file through a one-clip timeline on FFImporter, with the movie and the
            // unwanted stream (-1) written into the selection string.
            CKMMediaSelection selection;
            selection.SetPath(path_);
            selection.movieId = movieId;
            selection.SetAudioStreamId(audio ? audioStreamId : -1);
            selection.SetVideoStreamId(video ? videoStreamId : -1);
            MediaCore::SeixTimeline t = MediaCore::OneClipTimeline(selection.ToString(), "FFImporter");
            // Without video the timeline is marked with type 2.
            if (!video)
                t.type = 2;
            renderer = std::make_unique<MediaCore::TimelineRenderer>(t, MediaCore::NestingChain(), PlayThreads());
            break;
        }
        case kPicture:
            renderer = std::make_unique<MediaCore::TimelineRenderer>(
                MediaCore::OneClipTimeline(path_, "ImageImporter"), MediaCore::NestingChain(), PlayThreads());
            break;
        case kTimeline:
            // The renderer works from the timeline as it stands when the play source is made.
            renderer = std::make_unique<MediaCore::TimelineRenderer>(state_->timeline, MediaCore::NestingChain(),
                                                                  PlayThreads());
            break;
        }
        // Only timeline play sources share the timeline state; the flag tells the play source
        // whether it reads a file.
        return new CAVPlaySource(std::move(renderer), video, audio, kind_ == kFile,
                                 kind_ == kTimeline ? state_ : nullptr, name_);
    }
    KALVO_CATCH_ALL(kSource)
    return nullptr;
}

// Name, path and timeline state are kept, so a timeline source can still create play sources after
// Close.
void CAVSource::Close()
{
    open_ = false;
    movies_.clear();
    probe_ = MediaCore::MediaProbe();
}

} // namespace Dravik
