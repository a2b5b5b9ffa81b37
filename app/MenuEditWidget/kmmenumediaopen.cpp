/*
 * Opens a menu element's media through IAVManager and reads the importer kind plus the chosen
 * video stream's ids, size, pixel aspect and length. Any exception after the source opens releases
 * the source and rethrows, so the caller owns it only on success. The two clamp functions move one
 * end of a clip to a requested time, then pull the other end so the clip stays between its minimum
 * and maximum length and inside the media.
 */
#include "kmmenumediaopen.h"

#include "base_exception.h"
#include "dravik.h"
#include "kmdisplayshape.h"

#include <cstring>

namespace {
CBaseTime Min(const CBaseTime& a, const CBaseTime& b)
{
    return b < a ? b : a;
}
CBaseTime Max(const CBaseTime& a, const CBaseTime& b)
{
    return b > a ? b : a;
}
} // namespace

KMMenuMediaInfo KMOpenMenuMedia(IAVManager* manager, const QString& path, bool timelineKind, const char* sourceFile)
{
    if (!manager)
        throw CBaseException(KALVO_ERR_BAD_POINTER, "Bad pointer", __LINE__, sourceFile);
    KMMenuMediaInfo info;
    info.source = manager->OpenSource(path.toUtf8().constData());
    if (!info.source)
        throw CBaseException(KALVO_ERR_BAD_POINTER, "Bad pointer", __LINE__, sourceFile);
    try {
        const KMSourceInfo* about = info.source->GetInfo();
        const char* importer = about ? about->importerName : nullptr;
        // Any importer other than these counts as video; SimpleEditImporter counts as timeline
        // only when timelineKind is set.
        info.kind = 1;
        if (importer && std::strcmp(importer, "ImageImporter") == 0)
            info.kind = 2;
        else if (timelineKind && importer && std::strcmp(importer, "SimpleEditImporter") == 0)
            info.kind = 3;
        const KMMediaStreamInfo* chosen = nullptr;
        const int32_t movies = info.source->GetMovieCount();
        for (int32_t m = 0; m < movies; ++m) {
            const KMMovieInfo* movie = info.source->GetMovie(m);
            if (!movie || !movie->streams)
                continue;
            for (int32_t s = 0; s < movie->streamCount; ++s) {
                // Type 1 is taken as video. Later matches overwrite earlier ones, so the last
                // match wins, together with its movie's id.
                if (movie->streams[s].type == 1) {
                    chosen = &movie->streams[s];
                    info.movieId = movie->movieId;
                }
            }
        }
        if (!chosen)
            throw CBaseException(KALVO_ERR_BAD_FILE, "No Video StreamInfo", __LINE__, sourceFile);
        info.streamId = chosen->streamId;
        info.width = chosen->width;
        info.height = chosen->height;
        info.pixelAspect = KMStreamPixelAspect(chosen);
        // A zero or negative duration is stored as 0.
        info.length = chosen->duration > 0.0 ? chosen->duration : 0.0;
    } catch (...) {
        info.source->Release();
        throw;
    }
    return info;
}

void KMClampClipStart(CBaseTime t, const CBaseTime& length, const CBaseTime& minimum, const CBaseTime& maximum,
                      CBaseTime& start, CBaseTime& end)
{
    // Example with length 10, minimum 1, maximum 5, start 2, end 6: t = 8 is capped to the end, so
    // start becomes 6 and end is pushed to 7.
    t = Max(t, 0.0);
    t = Min(t, length - minimum);
    t = Min(t, end);
    // Media shorter than the minimum (a still) would give a negative start.
    t = Max(t, 0.0);
    start = t;
    end = Min(end, start + maximum);
    end = Max(end, start + minimum);
}

void KMClampClipEnd(CBaseTime t, const CBaseTime& length, const CBaseTime& minimum, const CBaseTime& maximum,
                    CBaseTime& start, CBaseTime& end)
{
    // Same values with t = 9: end becomes 9 and start is pulled up to 4, so the clip lasts at most
    // 5.
    t = Max(t, minimum);
    t = Min(t, length);
    t = Max(t, start);
    end = t;
    start = Max(start, end - maximum);
    start = Min(start, end - minimum);
    start = Max(start, 0.0);
    end = Max(end, start);
}
