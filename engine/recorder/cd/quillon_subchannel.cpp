/*
 * Builds the Q subchannel of raw CD blocks and lays it out in the two block trailers.
 * Quillon_FillQ writes the control byte, track, index and both MSF times, then Quillon_SetQCrc
 * seals bytes 0-9 with the complemented CRC from Quillon_Crc16. The finished 12 bytes go to
 * Quillon_StorePQ or Quillon_StorePW. The CRC table is built once, on the first CRC call.
 */
#include "cd/quillon_subchannel.h"

#include "cd/quillon_cd_address.h"

#include <array>
#include <cstring>

namespace {

// CCITT polynomial 0x1021, bits most significant first.
std::array<uint16_t, 256> MakeCrcTable()
{
    // Entry i holds the CRC of byte i shifted through a zero register, so the main loop needs one
    // lookup per byte instead of eight shifts.
    std::array<uint16_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint16_t crc = static_cast<uint16_t>(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
        table[i] = crc;
    }
    return table;
}

} // namespace

uint16_t Quillon_Crc16(const uint8_t* data, size_t size)
{
    // This function-local static is built on first use, and C++ makes that initialisation
    // thread-safe.
    static const std::array<uint16_t, 256> table = MakeCrcTable();
    uint16_t crc = 0;
    for (size_t i = 0; i < size; ++i)
        crc = static_cast<uint16_t>((crc << 8) ^ table[((crc >> 8) ^ data[i]) & 0xFF]);
    return crc;
}

void Quillon_SetQCrc(uint8_t q[12])
{
    // The stored value is the complement of the plain CRC.
    const uint16_t crc = static_cast<uint16_t>(~Quillon_Crc16(q, 10));
    q[10] = static_cast<uint8_t>(crc >> 8);
    q[11] = static_cast<uint8_t>(crc);
}

void Quillon_FillQ(uint8_t q[12], uint8_t control, uint8_t track, uint8_t index,
                   uint32_t relativeBlocks, int32_t absoluteLba)
{
    q[0] = control;
    q[1] = track;
    q[2] = index;
    Quillon_BlocksToMsf(relativeBlocks, q + 3);
    // Byte 6 is the zero byte between the relative time and the absolute time.
    q[6] = 0;
    Quillon_LbaToMsf(absoluteLba, q + 7);
    Quillon_SetQCrc(q);
}

void Quillon_StorePQ(uint8_t* destination, const uint8_t q[12], uint8_t p)
{
    memcpy(destination, q, 12);
    destination[12] = destination[13] = destination[14] = 0;
    destination[15] = p;
}

void Quillon_StorePW(uint8_t* destination, const uint8_t q[12], uint8_t p)
{
    // Each Q byte fills eight symbols, most significant bit first. For example, q[0] = 0x41 sets
    // bit 0x40 in symbols 1 and 7 and leaves symbols 0 and 2 to 6 clear.
    for (int k = 0; k < 12; ++k)
        for (int i = 0; i < 8; ++i)
            destination[8 * k + i] = static_cast<uint8_t>(((q[k] >> (7 - i)) & 1) ? 0x40 : 0);
    if (p)
        for (int s = 0; s < 96; ++s)
            destination[s] |= kQuillonPFlag;
}

void Quillon_SpreadChannels(const uint8_t channels[96], uint8_t symbols[96])
{
    // Clearing first lets each set bit be ORed in. Symbol 8*k+i gets bit 0x80 >> c when bit i,
    // counted from the top, of byte k of channel c is set.
    memset(symbols, 0, 96);
    for (int c = 0; c < 8; ++c)
        for (int k = 0; k < 12; ++k)
            for (int i = 0; i < 8; ++i)
                if ((channels[12 * c + k] >> (7 - i)) & 1)
                    symbols[8 * k + i] |= static_cast<uint8_t>(0x80 >> c);
}
