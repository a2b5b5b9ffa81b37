// What the Dravik tests share: owning pointers for the library's objects,
// a media manager over the program folder and the timeline-building steps.
#pragma once

#include "dravik.h"
#include "released.h"
#include "test_environment.h"

#include <string>

namespace dravikfixtures {

template <typename T>
using Ptr = testsupport::Released<T>;

inline Ptr<IAVManager> Manager()
{
    return Ptr<IAVManager>(CreateAVManager((testsupport::ProgramFolder() + "/").c_str(), 0));
}

// The editing view of a timeline importer; `importer` owns it.
inline ISimpleEditTimeLine* EditView(IAVSource* importer)
{
    return static_cast<ISimpleEditTimeLine*>(importer->QueryInterface("ISimpleEditTimeLine"));
}

// A clip read by "FFImporter" from `startMs` to `endMs`, with `cropX` cut
// from the left and right and `cropY` from the top and bottom. `source`
// must outlive the record.
inline KMClipDescriptor TrimmedClip(const std::string& source, int32_t startMs, int32_t endMs, int32_t cropX,
                                    int32_t cropY)
{
    KMClipDescriptor clip{};
    clip.source = source.c_str();
    clip.importer = "FFImporter";
    clip.startMs = startMs;
    clip.endMs = endMs;
    clip.cropLeft = clip.cropRight = cropX;
    clip.cropTop = clip.cropBottom = cropY;
    return clip;
}

// An overlay record at (x, y), of natural size unless a size is given.
inline KMOverlayRecord PlacedOverlay(int16_t x, int16_t y, uint16_t width = 0xFFFF, uint16_t height = 0xFFFF)
{
    KMOverlayRecord o{};
    o.marker = -1;
    o.kind = 3;
    o.x = x;
    o.y = y;
    o.width = width;
    o.height = height;
    return o;
}

// Mirrors segment 0 of the timeline ("reverse" with mirror on).
inline bool AddMirror(ISimpleEditTimeLine* tl)
{
    const char* names[] = {"mirror", "vertical", nullptr};
    const char* values[] = {"1", "0", nullptr};
    return tl->AddEffect(0, tl->CreateElement(0), "reverse", names, values);
}

} // namespace dravikfixtures
