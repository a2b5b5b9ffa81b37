// The CD writers: session at once after a cue sheet, and disc at once in raw
// blocks with generated PQ or raw P-W subchannels (the lead-in with the
// table of contents and CD-Text, the pre-gaps, the tracks, the lead-out).
#pragma once

#include "drive/cquillon_cdvdburnergrabber.h"
#include "write/cd_tracks.h"
#include "write/quillon_writers.h"

#include <cstdint>
#include <vector>

namespace QuillonWrite {

// The cue sheet of the laid-out tracks: lead-in, index 0 and 1 of each
// track, lead-out.
std::vector<uint8_t> BuildCueSheet(const CdTracks& tracks, int32_t leadOut, bool xa, bool cdText);

// The caller refuses DVD media first (RefuseSessionAtOnceOnDvd,
// RefuseDiscAtOnceOnDvd), under the burner's lock it holds for the run.
void SessionAtOnce(CQuillon_CdvdBurnerGrabber& burner, CdTracks& tracks, const TrackOptions& options);
void DiscAtOnce(CQuillon_CdvdBurnerGrabber& burner, CdTracks& tracks, bool rawPw, bool cdText,
                const TrackOptions& options);

} // namespace QuillonWrite
