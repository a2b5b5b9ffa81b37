// CD addresses: logical block addresses and the minute/second/frame form of
// sector headers and the Q subchannel (ECMA-130 sector header and Q channel).
#pragma once

#include <cstdint>

// Sector and block sizes of raw CD writing.
constexpr uint32_t kQuillonCdUserDataSize = 2048;
constexpr uint32_t kQuillonCdSectorSize = 2352;
constexpr uint32_t kQuillonCdRawPQBlockSize = 2368;  // sector + 16 PQ bytes
constexpr uint32_t kQuillonCdRawPWBlockSize = 2448;  // sector + 96 P-W bytes
constexpr uint32_t kQuillonCdFramesPerSecond = 75;

// Two decimal digits in one byte.
constexpr uint8_t Quillon_ToBcd(uint32_t value)
{
    return static_cast<uint8_t>(((value / 10) << 4) | (value % 10));
}

// Converts a logical block address to BCD minute, second and frame.
// Addresses from -150 on count from 00:02:00 at block 0; -45150 to -151 are
// lead-in addresses counted back from 100 minutes (90:00:00 to 99:59:74).
// Anything else gives 0xFF, 0xFF, 0xFF. Returns true when the address lies
// below 90:00:00 in the program-area count (lba < 404850).
bool Quillon_LbaToMsf(int32_t lba, uint8_t msf[3]);

// The same, without the 150-block offset: a length or a relative time.
void Quillon_BlocksToMsf(uint32_t blocks, uint8_t msf[3]);

// Minute, second and frame (binary) to a block address; minutes of 90 and
// above are lead-in addresses unless leadInRule is false.
int32_t Quillon_MsfToLba(uint32_t minute, uint32_t second, uint32_t frame,
                         bool leadInRule = true);
