/*
 * Converts between block addresses and BCD minute, second and frame, with lead-in addresses
 * counted back from 100 minutes.
 */
#include "cd/quillon_cd_address.h"

namespace {

constexpr int32_t kPreGapOffset = 150;           // 00:02:00
constexpr int32_t kHundredMinutes = 450000;      // 100 x 60 x 75
constexpr int32_t kLeadInLowest = -45150;        // 90:00:00
constexpr int32_t kNinetyMinutes = 404850;       // 90:00:00 - 150

void Split(uint32_t absolute, uint8_t msf[3])
{
    // For example, absolute 405000 gives 405000 / 4500 = 90 minutes, (405000 / 75) % 60 = 0
    // seconds and 0 frames.
    msf[0] = Quillon_ToBcd(absolute / (60 * kQuillonCdFramesPerSecond));
    msf[1] = Quillon_ToBcd((absolute / kQuillonCdFramesPerSecond) % 60);
    msf[2] = Quillon_ToBcd(absolute % kQuillonCdFramesPerSecond);
}

} // namespace

bool Quillon_LbaToMsf(int32_t lba, uint8_t msf[3])
{
    int32_t absolute;
    // Block 0 gives 150, which is 00:02:00. Block -151 gives 449999 (99:59:74), and block -45150
    // gives 405000 (90:00:00).
    if (lba >= -kPreGapOffset)
        absolute = lba + kPreGapOffset;
    else if (lba >= kLeadInLowest)
        absolute = lba + kHundredMinutes + kPreGapOffset;
    else
        absolute = -1;
    // Two BCD digits hold 99 minutes at most.
    if (absolute < 0 || absolute >= 100 * 60 * 75) {
        msf[0] = msf[1] = msf[2] = 0xFF;
    } else {
        Split(static_cast<uint32_t>(absolute), msf);
    }
    // This result does not depend on the MSF outcome: -45150 returns true, while 404850 and above
    // return false.
    return lba < kNinetyMinutes;
}

void Quillon_BlocksToMsf(uint32_t blocks, uint8_t msf[3])
{
    Split(blocks, msf);
}

int32_t Quillon_MsfToLba(uint32_t minute, uint32_t second, uint32_t frame, bool leadInRule)
{
    const int32_t blocks = static_cast<int32_t>((minute * 60 + second) * kQuillonCdFramesPerSecond + frame);
    // 90:00:00 gives 405000 - 450000 - 150 = -45150, the inverse of the lead-in case in
    // Quillon_LbaToMsf.
    if (leadInRule && minute >= 90)
        return blocks - kHundredMinutes - kPreGapOffset;
    return blocks - kPreGapOffset;
}
