// Subchannel data of raw CD blocks (ECMA-130 sub-channels P to W): the Q channel with
// its CRC, and the two raw block layouts the writers hand the drive.
//
//  - Raw PQ block (2368 bytes): the 2352-byte sector, then 16 bytes: Q data
//    (bytes 0-9), Q CRC (10-11, high byte first), zeros (12-14), P (15:
//    0x80 when set).
//  - Raw P-W block (2448 bytes): the sector, then 96 symbol bytes, one per
//    subchannel symbol: bit 0x80 P, 0x40 Q, 0x3F R to W.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint8_t kQuillonQControlData = 0x41;   // data track, ADR 1
constexpr uint8_t kQuillonQControlAudio = 0x01;  // audio track, ADR 1
constexpr uint8_t kQuillonPFlag = 0x80;

// CRC-16 with polynomial x^16 + x^12 + x^5 + 1, initial value 0 (the value
// stored in the Q channel and in CD-Text packs is its complement).
uint16_t Quillon_Crc16(const uint8_t* data, size_t size);

// Stores the complemented CRC of q[0..9] in q[10..11], high byte first.
void Quillon_SetQCrc(uint8_t q[12]);

// One mode-1 Q frame: control and ADR, track number and index (as stored),
// the relative time as a block count, and the block's own address.
void Quillon_FillQ(uint8_t q[12], uint8_t control, uint8_t track, uint8_t index,
                   uint32_t relativeBlocks, int32_t absoluteLba);

// Writes the 16 PQ bytes that follow a sector.
void Quillon_StorePQ(uint8_t* destination, const uint8_t q[12], uint8_t p);

// Writes the 96 P-W bytes that follow a sector: Q spread over bit 0x40 of
// the symbols, most significant bit first; P in all symbols when set; R-W
// zero.
void Quillon_StorePW(uint8_t* destination, const uint8_t q[12], uint8_t p);

// Spreads eight 12-byte channels (P first) into 96 symbols, channel c on
// bit 0x80 >> c.
void Quillon_SpreadChannels(const uint8_t channels[96], uint8_t symbols[96]);
