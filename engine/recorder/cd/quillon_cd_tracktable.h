// The track list that the disc-at-once writers hand the raw-block
// generators: up to 99 tracks of 275 bytes each, with the numbers and the
// addresses of the disc.
#pragma once

#include <cstdint>

constexpr uint32_t kQuillonCdMaxTracks = 99;

#pragma pack(push, 1)
struct QuillonCdTrackEntry {
    int32_t startAddress;   // block address of the track's index 1
    uint8_t dataFlag;       // 1 data track, 0 audio
    uint8_t mode2Flag;      // data written as mode 2 form 1 (CD-XA)
    uint8_t rawFlag;        // the source holds whole 2352-byte data sectors
    uint8_t writer[268];    // the writer's own fields (flags, pre-gap, path)
};

struct QuillonCdTrackTable {
    QuillonCdTrackEntry tracks[100];
    uint32_t count;
    uint8_t firstTrack;     // number of tracks[0]
    uint8_t lastTrack;
    int32_t leadInStart;    // block address, negative
    int32_t leadOutStart;
};
#pragma pack(pop)

static_assert(sizeof(QuillonCdTrackEntry) == 275, "a track entry is 275 bytes");
