// The writers of the burner object: track at once (the one writer DVD media
// take) and the refusal of the CD-only writers on DVD. Each takes the
// burner's lock for its whole run; flushing, closing and erasing are the
// burner's own.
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

} // namespace QuillonWrite
