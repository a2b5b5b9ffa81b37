// The ISO 9660 side of the DVD-Video bridge image (ECMA-119): volume
// descriptors, path tables and the three directories, pointing at the same
// sectors as the UDF side.
#pragma once

#include "image/cquillon_dvdvideo_node.h"
#include "quillon_image.h"

#include <cstdint>
#include <string>

namespace bridge {

// Where the ISO directories and the UDF partition lie. The VIDEO_TS
// directory takes as many sectors as its records need; AUDIO_TS and the
// partition move back by the sectors it takes beyond one, so a disc with
// many title sets keeps a sound directory.
struct Layout {
    uint32_t videoTsSectors = 1;
    uint32_t videoTsExtent = 260;
    uint32_t audioTsExtent = 261;
    uint32_t partitionStart = 262;
};

Layout PlanLayout(const CQuillon_DVDVideoNode* videoTs);

struct Texts {
    std::string label;       // cleaned, from at most 15 characters
    std::string publisher;   // cleaned, at most 128
    std::string application; // cleaned, at most 128
    int32_t year, month, day, hour, minute, second, millisecond;
    int32_t randomNumber;    // appended to the volume set identifier
};

// Writes sectors 16, 17 and 257 to the partition start into the head area.
void WriteIso(uint8_t* head, const Layout& layout, const CQuillon_DVDVideoNode* videoTs,
              const CQuillon_DVDVideoNode* audioTs, const Texts& texts, uint32_t totalSectors);

// Identification text cleaning: at most `keep` characters, lower case
// raised, letters, digits and "_" kept, every other character "_".
std::string CleanText(const char* text, size_t keep);

} // namespace bridge
