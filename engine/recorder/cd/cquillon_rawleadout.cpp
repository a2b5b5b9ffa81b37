/*
 * Fills the lead-out's kBlocks blocks (6750, which is 90 seconds at 75 a second) in the
 * constructor. Each block gets a Q frame naming track AA, index 1, its relative block count and
 * its address. The P-W class differs only in its subchannel form.
 */
#include "cd/cquillon_rawleadout.h"

#include "cd/quillon_subchannel.h"

namespace {

constexpr uint8_t kLeadOutTrack = 0xAA;
constexpr uint32_t kQuietBlocks = 150;  // P off for the first two seconds
constexpr uint32_t kBlinkPeriod = 150;  // then on for half of every two seconds

} // namespace

CQuillon_ISO9660FileTreeLeadOutRawPQ::CQuillon_ISO9660FileTreeLeadOutRawPQ(int32_t start, bool data, bool mode2)
    : CQuillon_ISO9660FileTreeLeadOutRawPQ("CQuillon_ISO9660FileTreeLeadOutRawPQ", QuillonSubchannelForm::kPQ, start,
                                           data, mode2)
{
}

CQuillon_ISO9660FileTreeLeadOutRawPQ::CQuillon_ISO9660FileTreeLeadOutRawPQ(const char* className,
                                                                           QuillonSubchannelForm form,
                                                                           int32_t start, bool data, bool mode2)
    : CQuillon_RawArea(className, "LeadOut", form, kBlocks)
{
    for (uint32_t i = 0; i < kBlocks; ++i) {
        const int32_t lba = start + static_cast<int32_t>(i);
        uint8_t q[12];
        Quillon_FillQ(q, data ? kQuillonQControlData : kQuillonQControlAudio, kLeadOutTrack, 1, i, lba);
        // P is off for blocks 0 to 149, then on for the first 75 of every 150. Block 200 gives 50
        // (on), block 250 gives 100 (off), and block 300 gives 0 (on).
        const bool p = i >= kQuietBlocks && (i - kQuietBlocks) % kBlinkPeriod < kBlinkPeriod / 2;
        FillBlock(i, lba, data, mode2, q, p ? kQuillonPFlag : 0);
    }
}

CQuillon_ISO9660FileTreeLeadOutRawRawPW::CQuillon_ISO9660FileTreeLeadOutRawRawPW(int32_t start, bool data,
                                                                                 bool mode2)
    : CQuillon_ISO9660FileTreeLeadOutRawPQ("CQuillon_ISO9660FileTreeLeadOutRawRawPW",
                                           QuillonSubchannelForm::kRawPW, start, data, mode2)
{
}
