// The writers of the burner object and the work after writing: track at
// once (the one writer DVD media take), the refusal of the CD-only writers on
// DVD, flushing the drive cache, closing, and erasing or formatting.
// Each takes the burner's lock for its whole run.
#pragma once

#include "drive/cquillon_cdvdburnergrabber.h"
#include "write/cquillon_writesource.h"

#include <cstdint>

namespace QuillonWrite {

// Blocks a DVD track is padded to when written without append mode.
constexpr uint32_t kDvdMinimumTrackBlocks = 524288;

struct TrackOptions {
    uint32_t kind = 1; // 1 data, 2 audio, 3 other
    bool xa = false;
    bool testWrite = false;
    bool append = false;
    uint32_t progressSeconds = 1; // 0: no progress reports
    uint32_t bufferSeconds = 5;   // 0: no buffer reports
};

void TrackAtOnce(CQuillon_CdvdBurnerGrabber& burner, IQuillon_WriteSource& source, const TrackOptions& options);

// Session at once and disc at once write CDs only: on DVD media they fail
// with number 10 naming the class, before any command that writes.
void RefuseSessionAtOnceOnDvd(CQuillon_CdvdBurnerGrabber& burner);
void RefuseDiscAtOnceOnDvd(CQuillon_CdvdBurnerGrabber& burner, bool rawPw);

// SYNCHRONIZE CACHE and the wait for the unit, with the drive models' rules.
void FlushDriveCache(CQuillon_CdvdBurnerGrabber& burner, uint32_t mediumClass);
// Closes what the last track-at-once run left open (nothing after the other writers).
void CloseSession(CQuillon_CdvdBurnerGrabber& burner);
// Erases the medium: BLANK of the type (0 full, 1 minimal) on the blankable
// media, a format on the overwritable ones.
void Blank(CQuillon_CdvdBurnerGrabber& burner, uint8_t type);
// FORMAT UNIT of a DVD-RW to restricted overwrite: type 15h (full) or 13h (grow).
void QuickFormatDvdRw(CQuillon_CdvdBurnerGrabber& burner, bool full);

} // namespace QuillonWrite
