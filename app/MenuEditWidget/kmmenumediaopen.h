// What the two menu play-source adaptors share: opening an element's media
// file through the media manager, choosing its video stream, and the clip
// clamping rules (a clip lasts 1 s at least, a maximum at most, and stays
// inside the media).
#pragma once

#include "cbasetime.h"

#include <QString>

#include <cstdint>

class IAVManager;
class IAVSource;

struct KMMenuMediaInfo {
    IAVSource* source = nullptr;    // owned by the caller once returned
    int32_t kind = 0;               // 1 video, 2 picture, 3 edit timeline
    int32_t movieId = -1;
    int32_t streamId = -1;
    int32_t width = 0;
    int32_t height = 0;
    double pixelAspect = 1.0;       // the width of a pixel over its height
    double length = 0.0;            // seconds
};

// Opens `path` (the plain path, no selection string) and takes the last
// video stream of the last movie that has one. Throws CBaseException
// "Bad pointer" or "No Video StreamInfo"; releases the source it opened
// before throwing. `timelineKind` tells the edit timeline importer apart.
KMMenuMediaInfo KMOpenMenuMedia(IAVManager* manager, const QString& path, bool timelineKind, const char* sourceFile);

// The clip rules. `start`, `end` are changed in place.
void KMClampClipStart(CBaseTime t, const CBaseTime& length, const CBaseTime& minimum, const CBaseTime& maximum,
                      CBaseTime& start, CBaseTime& end);
void KMClampClipEnd(CBaseTime t, const CBaseTime& length, const CBaseTime& minimum, const CBaseTime& maximum,
                    CBaseTime& start, CBaseTime& end);
