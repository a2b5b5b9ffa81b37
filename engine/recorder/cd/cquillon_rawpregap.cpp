/*
 * Fills a track's pre-gap in the constructor. Every block gets the track's kind of sector, a Q
 * frame with index 0, and P set. The P-W class differs only in its subchannel form.
 */
#include "cd/cquillon_rawpregap.h"

#include "cd/quillon_cd_address.h"
#include "cd/quillon_subchannel.h"

CQuillon_ISO9660FileTreePreGapRawPQ::CQuillon_ISO9660FileTreePreGapRawPQ(int32_t start, uint32_t blocks,
                                                                         uint8_t track, bool data, bool mode2)
    : CQuillon_ISO9660FileTreePreGapRawPQ("CQuillon_ISO9660FileTreePreGapRawPQ", QuillonSubchannelForm::kPQ, start,
                                          blocks, track, data, mode2)
{
}

CQuillon_ISO9660FileTreePreGapRawPQ::CQuillon_ISO9660FileTreePreGapRawPQ(const char* className,
                                                                         QuillonSubchannelForm form, int32_t start,
                                                                         uint32_t blocks, uint8_t track, bool data,
                                                                         bool mode2)
    : CQuillon_RawArea(className, "PreGap", form, blocks)
{
    // An area of 0 blocks writes nothing.
    for (uint32_t i = 0; i < blocks; ++i) {
        const int32_t lba = start + static_cast<int32_t>(i);
        uint8_t q[12];
        // The binary track number is stored as BCD. The relative count runs down to 0 at the last
        // block: with 150 blocks, block 0 gives 149 and block 149 gives 0.
        Quillon_FillQ(q, data ? kQuillonQControlData : kQuillonQControlAudio, Quillon_ToBcd(track), 0,
                      blocks - 1 - i, lba);
        FillBlock(i, lba, data, mode2, q, kQuillonPFlag);
    }
}

CQuillon_ISO9660FileTreePreGapRawRawPW::CQuillon_ISO9660FileTreePreGapRawRawPW(int32_t start, uint32_t blocks,
                                                                               uint8_t track, bool data,
                                                                               bool mode2)
    : CQuillon_ISO9660FileTreePreGapRawPQ("CQuillon_ISO9660FileTreePreGapRawRawPW", QuillonSubchannelForm::kRawPW,
                                          start, blocks, track, data, mode2)
{
}
