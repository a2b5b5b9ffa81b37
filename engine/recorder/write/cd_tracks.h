// The tracks of a CD written at once: each track's user data (a data image
// in 2048-byte blocks, a raw image of whole 2352-byte data sectors, or CD
// audio in 2352-byte blocks) opened from a file
// or a built file tree, padded to whole blocks and to the four seconds a
// track needs at least, and the table of their addresses.
#pragma once

#include "cd/quillon_cd_tracktable.h"
#include "quillon_write.h"
#include "source/cquillon_filechain.h"
#include "source/cquillon_file.h"

#include <cstdint>
#include <memory>
#include <vector>

class CQuillon_FileTree;

namespace QuillonWrite {

// Four seconds: the shortest track.
constexpr uint32_t kCdMinimumTrackBlocks = 300;
constexpr uint32_t kCdPreGapBlocks = 150;

struct CdTrack {
    bool audio = false;
    bool xa = false;
    bool rawPw = false;
    uint8_t rawMode = 0;       // 1 or 2: a raw image of whole sectors of that mode
    uint32_t imageSectors = 0; // the raw image's own sectors, before the padding
    uint32_t extraPregap = 0;
    uint32_t blocks = 0;    // user blocks, padding included
    int32_t pregapStart = 0; // index 0
    int32_t start = 0;       // index 1
    CQuillon_FileChain chain; // the user data, padding included
    std::vector<std::unique_ptr<CQuillon_File>> files;
    std::vector<uint8_t> padding;

    uint32_t UserBlockSize() const { return audio || rawMode ? 2352 : 2048; }
    uint32_t PregapBlocks() const { return kCdPreGapBlocks + extraPregap; }
};

using CdTracks = std::vector<std::unique_ptr<CdTrack>>;

// True for the file names the audio reader takes (by extension only, so
// that an image is never read as audio).
bool IsAudioFileName(const char* path);
// True for the names of raw images (.mdf, .xmf), which are raw when their
// first sector begins with the sync field.
bool IsRawImageFileName(const char* path);

// Opens the tracks of a list. A missing path, more than 99 tracks, a second
// data track, a data track after audio, or a raw image that is not whole
// sectors of mode 1 or 2 throws number 2 (where names the C function in the
// texts); an audio file the reader refuses throws its error.
CdTracks OpenCdTracks(const QuillonTrackList* list, const char* where);
// One data track over a built tree's image.
CdTracks OpenTreeTrack(CQuillon_FileTree* tree, bool xa);

// Lays the tracks out from block -150: each track's pre-gap, then its data;
// a raw image's padding becomes empty sectors of its mode at their addresses.
// Returns the lead-out start.
int32_t LayOutCdTracks(CdTracks& tracks);
// The table the raw-block generators take.
void FillCdTrackTable(const CdTracks& tracks, int32_t leadInStart, int32_t leadOut, QuillonCdTrackTable* table);

} // namespace QuillonWrite
