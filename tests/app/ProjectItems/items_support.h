// What the item tests share: the media manager, a Qt application for text
// and pictures, a private folder, and movie records made by hand.
#pragma once

#include "base_exception.h"
#include "dravik.h"
#include "media_fixtures.h"
#include "released.h"
#include "test_environment.h"

#include <QString>

#include <string>

namespace itemtests {

inline IAVManager* Media()
{
    static testsupport::Released<IAVManager> manager(
        CreateAVManager((testsupport::ProgramFolder() + "/").c_str(), 0));
    return manager.get();
}

inline std::string Folder()
{
    static std::string folder = testsupport::MakeTempDir("items");
    return folder;
}

inline QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

// One movie with a video stream (width x height, pixel aspect) and an
// optional audio stream, as an outside source describes a file.
struct MovieRecord {
    KMMediaStreamInfo streams[3]{};
    // A member: the record's name must outlive the constructor, as its streams do.
    char name[6] = "movie";
    KMMovieInfo movie{};
    MovieRecord(int width, int height, uint32_t pixelAspect, double videoSeconds, double audioSeconds)
    {
        movie.name = name;
        int n = 0;
        if (width > 0) {
            streams[n].type = 1;
            streams[n].streamId = 0;
            streams[n].width = width;
            streams[n].height = height;
            streams[n].pixelAspect = pixelAspect;
            streams[n].duration = videoSeconds;
            ++n;
        }
        if (audioSeconds > 0) {
            streams[n].type = 2;
            streams[n].streamId = 1;
            streams[n].duration = audioSeconds;
            streams[n].sampleRate = 48000;
            streams[n].channels = 2;
            ++n;
            streams[n] = streams[n - 1];
            streams[n].streamId = 2;
            streams[n].duration = audioSeconds / 2;
            ++n;
        }
        movie.streamCount = n;
        movie.streams = streams;
    }
    // The movie points into the record itself.
    MovieRecord(const MovieRecord&) = delete;
    MovieRecord& operator=(const MovieRecord&) = delete;
};

} // namespace itemtests
