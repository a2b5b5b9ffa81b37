/*
 * Brings the in-memory IFO and BUP copies in line with the sectors the image gave them. Every pair
 * gets its set-relative last sector and its IFO's sector count. The video manager's two copies
 * also get each title's start rewritten in their title search table. Copies that are not loaded or
 * are too short are left alone.
 */
#include "image/dvdvideo_ifo_patch.h"

#include "image/quillon_bytes.h"

#include <cstring>

namespace dvdvideo {

namespace {

void PatchPair(CQuillon_DVDVideoNode* ifo, CQuillon_DVDVideoNode* bup)
{
    // The count runs from the IFO's first block: an IFO at 1000 whose BUP ends at 1400 gets 400,
    // written into both copies.
    const uint32_t last = bup->lastDataBlock - ifo->firstDataBlock;
    for (CQuillon_DVDVideoNode* copy : {ifo, bup}) {
        if (!copy->isLoaded || copy->sectors * 2048ull < 196)
            continue;
        PutBE32(copy->content.get() + 12, last);
        PutBE32(copy->content.get() + 192, ifo->sectors);
    }
}

void PatchTitleSearch(CQuillon_DVDVideoNode* copy, const CQuillon_DVDVideoNode* videoIfo,
                      const std::vector<TitleSetNodes>& titleSets)
{
    uint8_t* data = copy->content.get();
    const uint64_t bytes = copy->sectors * 2048ull;
    // A copy whose first 12 bytes read DVDVIDEO-VTS is left out, so only manager copies have their
    // title table rewritten.
    if (!copy->isLoaded || bytes < 200 || memcmp(data, "DVDVIDEO-VTS", 12) == 0)
        return;
    const uint64_t table = GetBE32(data + 196) * 2048ull;
    if (table == 0 || table + 8 > bytes)
        return;
    const uint32_t titles = GetBE16(data + table);
    for (uint32_t i = 0; i < titles; ++i) {
        const uint64_t entry = table + 8 + 12ull * i;
        if (entry + 12 > bytes)
            break;
        const int number = data[entry + 6];
        for (const TitleSetNodes& set : titleSets) {
            if (set.number != number)
                continue;
            // The start is taken relative to videoIfo's first block, and a zero result leaves the
            // stored pointer unchanged.
            const uint32_t start = set.ifo->firstDataBlock - videoIfo->firstDataBlock;
            if (start != 0)
                PutBE32(data + entry + 8, start);
        }
    }
}

} // namespace

void PatchIfoFiles(CQuillon_DVDVideoNode* videoIfo, CQuillon_DVDVideoNode* videoBup,
                   const std::vector<TitleSetNodes>& titleSets)
{
    PatchPair(videoIfo, videoBup);
    for (const TitleSetNodes& set : titleSets)
        PatchPair(set.ifo, set.bup);
    PatchTitleSearch(videoIfo, videoIfo, titleSets);
    PatchTitleSearch(videoBup, videoIfo, titleSets);
}

} // namespace dvdvideo
