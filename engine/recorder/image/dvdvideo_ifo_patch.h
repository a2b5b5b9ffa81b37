// Rewrites the sector fields of the IFO and BUP copies held in memory so
// that they match where the image places the files (DVD-Video VMGI/VTSI:
// last sector of the set at byte 12, start of the menu VOBs at byte 192,
// title search pointers at the sector given at byte 196).
#pragma once

#include "image/cquillon_dvdvideo_node.h"

#include <utility>
#include <vector>

namespace dvdvideo {

struct TitleSetNodes {
    CQuillon_DVDVideoNode* ifo;
    CQuillon_DVDVideoNode* bup;
    int number;
};

void PatchIfoFiles(CQuillon_DVDVideoNode* videoIfo, CQuillon_DVDVideoNode* videoBup,
                   const std::vector<TitleSetNodes>& titleSets);

} // namespace dvdvideo
