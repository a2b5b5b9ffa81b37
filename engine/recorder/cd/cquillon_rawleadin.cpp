/*
 * Fills the lead-in in its constructor: every block gets a Q frame from TocQ and P off. The P-W
 * form then ORs the CD-Text R-W groups over the subchannel already stored. TocQ derives each
 * block's item from the block's index alone, so the table of contents repeats through the whole
 * lead-in.
 */
#include "cd/cquillon_rawleadin.h"

#include "cd/cquillon_cdtext.h"
#include "cd/quillon_cd_address.h"
#include "cd/quillon_subchannel.h"
#include "common/cquillon_exception.h"

namespace {

constexpr uint32_t kRepeats = 3;     // blocks per table-of-contents item
constexpr uint32_t kPointItems = 3;  // A0, A1, A2
constexpr uint8_t kDiscTypeXa = 0x20;

uint8_t Control(bool data)
{
    return data ? kQuillonQControlData : kQuillonQControlAudio;
}

} // namespace

CQuillon_ISO9660FileTreeLeadInRawPQ::CQuillon_ISO9660FileTreeLeadInRawPQ(const QuillonCdTrackTable& table,
                                                                         uint32_t blocks, int32_t leadInStart,
                                                                         bool data, bool mode2)
    : CQuillon_ISO9660FileTreeLeadInRawPQ("CQuillon_ISO9660FileTreeLeadInRawPQ", QuillonSubchannelForm::kPQ,
                                          table, blocks, leadInStart, data, mode2)
{
}

CQuillon_ISO9660FileTreeLeadInRawPQ::CQuillon_ISO9660FileTreeLeadInRawPQ(
    const char* className, QuillonSubchannelForm form, const QuillonCdTrackTable& table, uint32_t blocks,
    int32_t leadInStart, bool data, bool mode2)
    : CQuillon_RawArea(className, "LeadIn", form, blocks)
{
    // Checked before TocQ reads tracks[0] and tracks[count - 1].
    if (table.count == 0 || table.count > kQuillonCdMaxTracks)
        QUILLON_THROW(QUILLON_ERR_INVALID_ARGUMENT, 0, "%s::%s(): %u tracks, a disc holds 1 to %u!!!", className,
                      className, table.count, kQuillonCdMaxTracks);
    for (uint32_t i = 0; i < blocks; ++i) {
        const int32_t lba = leadInStart + static_cast<int32_t>(i);
        uint8_t q[12];
        TocQ(table, i, lba, data, mode2, q);
        FillBlock(i, lba, data, mode2, q, 0);
    }
}

// Each track item and A0/A1 carry the control of the track they name, so an
// audio track on a disc that starts with data is still read as audio.
void CQuillon_ISO9660FileTreeLeadInRawPQ::TocQ(const QuillonCdTrackTable& table, uint32_t i, int32_t lba,
                                               bool data, bool mode2, uint8_t q[12])
{
    // Each item lasts kRepeats blocks, and the cycle holds A0, A1, A2 and one item per track. With
    // 2 tracks the cycle is 5 items, or 15 blocks: block 7 gives item 2 (A2), block 9 gives item 3
    // (the first track), and block 15 starts over at A0.
    const uint32_t item = (i / kRepeats) % (kPointItems + table.count);
    const QuillonCdTrackEntry& first = table.tracks[0];
    const QuillonCdTrackEntry& last = table.tracks[table.count - 1];
    q[1] = 0; // track number 0: the lead-in
    q[6] = 0;
    // Lead-in addresses below -150 come out as 90 minutes or more; for example, block -45150 gives
    // 90:00:00.
    Quillon_LbaToMsf(lba, q + 3); // running time
    switch (item) {
    case 0:
        q[0] = Control(first.dataFlag);
        q[2] = 0xA0;
        q[7] = Quillon_ToBcd(table.firstTrack);
        // For A0, q[7] holds the first track number and q[8] the disc type: kDiscTypeXa on a
        // mode-2 disc, otherwise 0.
        q[8] = mode2 ? kDiscTypeXa : 0;
        q[9] = 0;
        break;
    case 1:
        q[0] = Control(last.dataFlag);
        q[2] = 0xA1;
        q[7] = Quillon_ToBcd(table.lastTrack);
        q[8] = q[9] = 0;
        break;
    case 2:
        // A2 takes the control of the disc's kind as passed in, and q[7..9] hold the lead-out's
        // start.
        q[0] = Control(data);
        q[2] = 0xA2;
        Quillon_LbaToMsf(table.leadOutStart, q + 7);
        break;
    default: {
        // Item 3 is tracks[0]. The point is the BCD of the track's number, so firstTrack 1 and
        // item 4 give point 0x02.
        const uint32_t track = item - kPointItems;
        q[0] = Control(table.tracks[track].dataFlag);
        q[2] = Quillon_ToBcd(table.firstTrack + track);
        Quillon_LbaToMsf(table.tracks[track].startAddress, q + 7);
        break;
    }
    }
    // Done last, once every other byte of the frame is set.
    Quillon_SetQCrc(q);
}

CQuillon_ISO9660FileTreeLeadInRawRawPW::CQuillon_ISO9660FileTreeLeadInRawRawPW(
    const QuillonCdTrackTable& table, uint32_t blocks, int32_t leadInStart, bool data, bool mode2,
    CQuillon_CdText* cdText)
    : CQuillon_ISO9660FileTreeLeadInRawPQ("CQuillon_ISO9660FileTreeLeadInRawRawPW", QuillonSubchannelForm::kRawPW,
                                          table, blocks, leadInStart, data, mode2)
{
    FormatLeadIn(cdText);
}

void CQuillon_ISO9660FileTreeLeadInRawRawPW::FormatLeadIn(CQuillon_CdText* cdText)
{
    // No CD-Text, or an empty one, leaves the lead-in as the base constructor built it.
    if (!cdText || cdText->Empty())
        return;
    if (!cdText->PrepareSubChannels())
        QUILLON_THROW(QUILLON_ERR_SYSTEM, 0,
                      "CQuillon_ISO9660FileTreeLeadInRawRawPW::FormatLeadIn(): PrepareSubChannels() failed!");
    const uint32_t groups = cdText->GroupCount();
    for (uint32_t i = 0; i < BlockCount(); ++i) {
        uint8_t* symbols = MutableBlock(i) + kQuillonCdSectorSize;
        // The groups cycle through the lead-in: with 4 groups, block 5 takes group 1.
        const uint8_t* group = cdText->Group(i % groups);
        // Only the low six bits of each group symbol are ORed in, so the higher bits stored with
        // the P-W subchannel keep their values.
        for (uint32_t s = 0; s < CQuillon_CdText::kGroupSize; ++s)
            symbols[s] |= group[s] & 0x3F;
    }
}
