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

} // namespace dravikfixtures
