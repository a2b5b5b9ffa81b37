/*
 * Checks and completes the raw CD blocks the simulated recorder receives. CheckDataSector copies a
 * host sector and undoes scrambling when asked. It then checks sync, header address and mode, and
 * has the shared CQuillon_CdSectorEncoder rebuild the sector so its EDC and ECC can be compared
 * byte for byte. EncodeHostSector uses the same encoder to complete sectors from user data. The
 * BCD and MSF helpers turn header and Q addresses into block numbers, and the subchannel helpers
 * pull Q frames and CD-Text packs out of PQ or P-W data and check their CRCs.
 */
#include "sim/sim_cd_sector.h"

#include "cd/cquillon_cdsectorencoder.h"
#include "cd/quillon_subchannel.h"

#include <cstdio>
#include <cstring>

namespace QuillonSim {

namespace {

const uint8_t kSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

// True only when the BCD address in bytes 12-14 is valid and names exactly lba.
bool HeaderAt(const uint8_t* sector, int32_t lba)
{
    int32_t at = 0;
    return CdBcdMsfToLba(sector + 12, &at) && at == lba;
}

std::string Where(const char* what, int32_t lba)
{
    char text[128];
    std::snprintf(text, sizeof(text), "%s in the data sector at %d", what, lba);
    return text;
}

} // namespace

// 0x59 gives 5*10+9 = 59; there is no digit check here, because CdBcdMsfToLba checks the digits
// before calling.
uint8_t CdFromBcd(uint8_t bcd)
{
    return static_cast<uint8_t>((bcd >> 4) * 10 + (bcd & 0x0F));
}

// Example: 00:02:00 gives 150-150 = 0, and the lead-in start 97:26:66 gives 438516-450150 =
// -11634, which is kLeadInStart.
int32_t CdMsfToLba(uint32_t minute, uint32_t second, uint32_t frame)
{
    const int32_t frames = static_cast<int32_t>((minute * 60 + second) * 75 + frame);
    return minute >= 90 ? frames - 450150 : frames - 150;
}

// Every nibble must be 0-9, seconds below 60 and frames below 75; on false *lba is left untouched.
bool CdBcdMsfToLba(const uint8_t msf[3], int32_t* lba)
{
    for (int i = 0; i < 3; ++i)
        if ((msf[i] >> 4) > 9 || (msf[i] & 0x0F) > 9)
            return false;
    const uint32_t s = CdFromBcd(msf[1]);
    const uint32_t f = CdFromBcd(msf[2]);
    if (s >= 60 || f >= 75)
        return false;
    *lba = CdMsfToLba(CdFromBcd(msf[0]), s, f);
    return true;
}

std::string CheckDataSector(const uint8_t* sector, int32_t lba, bool scrambled, uint8_t* out, uint8_t* mode)
{
    const CQuillon_CdSectorEncoder& encoder = CQuillon_CdSectorEncoder::Shared();
    // Works on a copy, so the caller's buffer stays as given; *mode stays 0xFF unless the header
    // checks out.
    std::memcpy(out, sector, kCdSectorSize);
    *mode = 0xFF;
    if (std::memcmp(out, kSync, sizeof(kSync)) != 0)
        return Where("no sync field", lba);
    // Scrambling the copy undoes the scrambling the host applied.
    if (scrambled)
        encoder.Scramble(out);
    if (!HeaderAt(out, lba)) {
        // If the input as sent already carries the right header, the host sent it without
        // scrambling.
        if (scrambled && HeaderAt(sector, lba))
            return Where("not scrambled", lba);
        return Where("wrong header address", lba);
    }
    *mode = out[15];
    uint8_t expected[kCdSectorSize];
    // expected keeps the checked sector's data; re-encoding it at lba gives the EDC and ECC the
    // sector ought to carry.
    std::memcpy(expected, out, kCdSectorSize);
    int encodeMode;
    size_t checkFrom;
    switch (out[15]) {
    case 1:
        encodeMode = CQuillon_CdSectorEncoder::kMode1;
        checkFrom = 2064;
        break;
    case 2:
        // Mode 2 carries the subheader twice, in bytes 16-19 and 20-23; bit 0x20 of the submode
        // byte picks form 2.
        if (std::memcmp(out + 16, out + 20, 4) != 0)
            return Where("subheader copies differ", lba);
        if (out[18] & 0x20) {
            encodeMode = CQuillon_CdSectorEncoder::kMode2Form2;
            checkFrom = 2348;
            // A form 2 sector may leave its EDC out.
            if (out[2348] == 0 && out[2349] == 0 && out[2350] == 0 && out[2351] == 0)
                return std::string();
        } else {
            encodeMode = CQuillon_CdSectorEncoder::kMode2Form1;
            checkFrom = 2072;
        }
        break;
    case 0:
        // Mode 0 passes only when every byte after the header is zero.
        for (size_t i = 16; i < kCdSectorSize; ++i)
            if (out[i])
                return Where("data in a mode 0 sector", lba);
        return std::string();
    default:
        return Where("unknown mode byte", lba);
    }
    encoder.EncodeSector(expected, encodeMode, lba);
    const size_t edcAt = checkFrom;
    // The four EDC bytes are compared before the rest, so a bad EDC is reported as such; for form
    // 2 nothing follows the EDC, so the second comparison covers zero bytes.
    if (std::memcmp(out + edcAt, expected + edcAt, 4) != 0)
        return Where("bad EDC", lba);
    if (std::memcmp(out + edcAt + 4, expected + edcAt + 4, kCdSectorSize - edcAt - 4) != 0)
        return Where("bad ECC", lba);
    return std::string();
}

void EncodeHostSector(const uint8_t* user, uint32_t size, uint8_t mode, int32_t lba, uint8_t* sector)
{
    // Zeroing first means a short user buffer leaves zeros behind; any size beyond what fits is
    // cut off.
    std::memset(sector, 0, kCdSectorSize);
    const CQuillon_CdSectorEncoder& encoder = CQuillon_CdSectorEncoder::Shared();
    if (mode == 0) {
        std::memcpy(sector, user, std::min<uint32_t>(size, kCdSectorSize));
        return;
    }
    // User data starts after the 16 sync and header bytes; everything else is left to
    // EncodeSector, which is given lba.
    std::memcpy(sector + 16, user, std::min<uint32_t>(size, kCdSectorSize - 16));
    if (mode == 1) {
        encoder.EncodeSector(sector, CQuillon_CdSectorEncoder::kMode1, lba);
        return;
    }
    // In mode 2 the user data begins with the subheader, so byte 18 is its submode byte.
    const bool form2 = sector[18] & 0x20;
    encoder.EncodeSector(sector, form2 ? CQuillon_CdSectorEncoder::kMode2Form2 : CQuillon_CdSectorEncoder::kMode2Form1,
                         lba);
}

void ExtractQ(const uint8_t* subchannel, bool rawPw, uint8_t q[12], bool* p)
{
    // PQ layout: the first 12 of the 16 bytes are Q, and bit 7 of byte 15 is P.
    if (!rawPw) {
        std::memcpy(q, subchannel, 12);
        *p = subchannel[15] & 0x80;
        return;
    }
    std::memset(q, 0, 12);
    // P-W layout: each of the 96 symbols holds one Q bit in 0x40; symbols 8k to 8k+7 give byte k,
    // most significant bit first.
    for (int k = 0; k < 12; ++k)
        for (int i = 0; i < 8; ++i)
            if (subchannel[8 * k + i] & 0x40)
                q[k] = static_cast<uint8_t>(q[k] | (0x80 >> i));
    *p = subchannel[0] & 0x80;
}

bool QCrcGood(const uint8_t q[12])
{
    // The stored CRC is the inverted CRC of bytes 0-9, with the high byte in q[10] and the low
    // byte in q[11].
    const uint16_t crc = static_cast<uint16_t>(~Quillon_Crc16(q, 10));
    return q[10] == (crc >> 8) && q[11] == (crc & 0xFF);
}

void ExtractCdTextPacks(const uint8_t* symbols, uint8_t packs[4][kCdTextPackSize])
{
    uint8_t bytes[72];
    // Only the low six bits (R-W) of each symbol count; four symbols give 24 bits, that is three
    // bytes, so the 96 symbols give 72 bytes, filling the four contiguous 18-byte packs in order.
    for (int g = 0; g < 24; ++g) {
        const uint8_t* s = symbols + 4 * g;
        const uint32_t bits = (static_cast<uint32_t>(s[0] & 0x3F) << 18) | (static_cast<uint32_t>(s[1] & 0x3F) << 12) |
                              (static_cast<uint32_t>(s[2] & 0x3F) << 6) | (s[3] & 0x3F);
        bytes[3 * g] = static_cast<uint8_t>(bits >> 16);
        bytes[3 * g + 1] = static_cast<uint8_t>(bits >> 8);
        bytes[3 * g + 2] = static_cast<uint8_t>(bits);
    }
    std::memcpy(packs, bytes, sizeof(bytes));
}

bool CdTextPackCrcGood(const uint8_t* pack)
{
    // Same rule as the Q CRC, over the 16 data bytes of a pack.
    const uint16_t crc = static_cast<uint16_t>(~Quillon_Crc16(pack, 16));
    return pack[16] == (crc >> 8) && pack[17] == (crc & 0xFF);
}

} // namespace QuillonSim
