/*
 * Checks the production address conversion, the Q and P-W subchannel helpers and the sector
 * encoder against bit-by-bit models. It covers BCD time conversion at the edges of both ranges,
 * the Q CRC layout, how Q and the eight channels spread over the 96 symbols, EDC and P/Q parity
 * for mode 1 and both mode-2 forms, the header-only modes, refusal of unknown modes, and the
 * scrambler table with its self-inverse use.
 */
#include "cd/cquillon_cdsectorencoder.h"
#include "cd/quillon_cd_address.h"
#include "cd/quillon_subchannel.h"

#include "cd_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Encoder = CQuillon_CdSectorEncoder;

// The seed makes the bytes repeatable. The whole sector is filled, including bytes the encoder
// must overwrite or leave untouched.
std::vector<uint8_t> RandomSector(uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> sector(2352);
    for (uint8_t& b : sector)
        b = static_cast<uint8_t>(random());
    return sector;
}

// Stored EDC values are read least significant byte first.
uint32_t StoredLittleEndian(const uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

const uint8_t kSync[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};

TEST(CdAddress, BlockAddressesBecomeBcdTimes)
{
    // Each negative address maps to 450000 + lba + 150 blocks. For example, -151 gives 449999, or
    // 99:59:74, and -11634 gives 438516, or 97:26:66. Addresses below -45150 get FF FF FF.
    struct Case {
        int32_t lba;
        uint8_t m, s, f;
        bool belowNinety;
    } cases[] = {
        {0, 0x00, 0x02, 0x00, true},       {-150, 0x00, 0x00, 0x00, true},
        {-151, 0x99, 0x59, 0x74, true},    {-45150, 0x90, 0x00, 0x00, true},
        {-45151, 0xFF, 0xFF, 0xFF, true},  {-11634, 0x97, 0x26, 0x66, true},
        {359849, 0x79, 0x59, 0x74, true},  {404849, 0x89, 0x59, 0x74, true},
        {404850, 0x90, 0x00, 0x00, false}, {449850, 0xFF, 0xFF, 0xFF, false},
    };
    for (const Case& c : cases) {
        uint8_t msf[3];
        EXPECT_EQ(c.belowNinety, Quillon_LbaToMsf(c.lba, msf)) << c.lba;
        EXPECT_EQ(c.m, msf[0]) << c.lba;
        EXPECT_EQ(c.s, msf[1]) << c.lba;
        EXPECT_EQ(c.f, msf[2]) << c.lba;
    }
    // By default, minutes 90 and above are read as lead-in (negative) addresses; passing false as
    // the fourth argument gives 404850 instead.
    EXPECT_EQ(-11634, Quillon_MsfToLba(97, 26, 66));
    EXPECT_EQ(0, Quillon_MsfToLba(0, 2, 0));
    EXPECT_EQ(404850, Quillon_MsfToLba(90, 0, 0, false));
    EXPECT_EQ(-45150, Quillon_MsfToLba(90, 0, 0));
}

TEST(CdSubchannel, QCrcIsTheCcittCrcInvertedHighByteFirst)
{
    // The published check value of this CRC over "123456789".
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(0x31C3, Quillon_Crc16(check, sizeof(check)));

    uint8_t q[12];
    // Relative time is 4578 blocks, or 01:01:03. Absolute time is 1234 + 150 = 1384 blocks, or
    // 00:18:34.
    Quillon_FillQ(q, kQuillonQControlData, 0x01, 0x01, 75 * 61 + 3, 1234);
    const uint8_t expected[10] = {0x41, 0x01, 0x01, 0x01, 0x01, 0x03, 0x00, 0x00, 0x18, 0x34};
    EXPECT_EQ(0, memcmp(expected, q, 10));
    const uint16_t crc = static_cast<uint16_t>(~cdref::Crc16(q, 10));
    EXPECT_EQ(crc >> 8, q[10]);
    EXPECT_EQ(crc & 0xFF, q[11]);

    // P-W: Q on bit 0x40 of each symbol, most significant bit first.
    uint8_t symbols[96];
    // Each symbol gets P in bit 7 and Q in bit 6; the other six bits stay clear.
    Quillon_StorePW(symbols, q, kQuillonPFlag);
    uint8_t back[12];
    cdref::UnpackQ(symbols, back);
    EXPECT_EQ(0, memcmp(q, back, 12));
    for (uint8_t s : symbols)
        EXPECT_EQ(0x80, s & 0xBF);
    // Byte 0 is 0x41. Its bit 7, which is 0, goes to symbol 0, and its bit 6 goes to symbol 1.
    EXPECT_EQ(0x40, symbols[1] & 0x40); // 0x41: bit 6 of the first byte

    // Eight channels, P first, spread one bit each.
    uint8_t channels[96] = {};
    // Each channel is 12 bytes, in order P to W. The low bit of W's last byte becomes bit 0 of
    // symbol 95.
    channels[0] = 0x80;        // P, first symbol
    channels[12 * 7 + 11] = 1; // W, last symbol
    Quillon_SpreadChannels(channels, symbols);
    EXPECT_EQ(0x80, symbols[0]);
    EXPECT_EQ(0x01, symbols[95]);
}

TEST(CdSectorEncoder, EdcAndParityMeetEcma130ForEveryForm)
{
    EXPECT_EQ(0x8001801Bu, cdref::EdcPolynomial());
    const Encoder& encoder = Encoder::Shared();
    for (uint32_t seed : {1u, 2u}) {
        // The addresses include the lead-in start -11634 and the last address below 80 minutes.
        for (int32_t lba : {0, 16, 359849, -11634}) {
            std::vector<uint8_t> s = RandomSector(seed);
            ASSERT_EQ(0, encoder.EncodeSector(s.data(), Encoder::kMode1, lba));
            EXPECT_EQ(0, memcmp(kSync, s.data(), 12));
            uint8_t msf[3];
            Quillon_LbaToMsf(lba, msf);
            EXPECT_EQ(0, memcmp(msf, &s[12], 3));
            EXPECT_EQ(1, s[15]);
            EXPECT_EQ(cdref::Edc(s.data(), 2064), StoredLittleEndian(&s[2064]));
            // Mode 1 leaves eight zero bytes between the EDC and the parity.
            EXPECT_EQ(std::vector<uint8_t>(8, 0), std::vector<uint8_t>(s.begin() + 2068, s.begin() + 2076));
            EXPECT_EQ("", cdref::ParityFault(s.data())) << "mode 1 at " << lba;
        }

        std::vector<uint8_t> f1 = RandomSector(seed);
        ASSERT_EQ(0, encoder.EncodeSector(f1.data(), Encoder::kMode2Form1, 300));
        EXPECT_EQ(2, f1[15]);
        // Form 1 EDC covers the subheader and data, bytes 16 to 2071, and is stored at 2072.
        EXPECT_EQ(cdref::Edc(&f1[16], 2056), StoredLittleEndian(&f1[2072]));
        std::vector<uint8_t> headerless = f1;
        memset(&headerless[12], 0, 4); // form 1 parity does not cover the header
        EXPECT_EQ("", cdref::ParityFault(headerless.data()));

        std::vector<uint8_t> f2 = RandomSector(seed);
        const std::vector<uint8_t> original = f2;
        ASSERT_EQ(0, encoder.EncodeSector(f2.data(), Encoder::kMode2Form2, 300));
        // Form 2 EDC covers bytes 16 to 2347 and is stored at 2348, leaving the data itself
        // unchanged.
        EXPECT_EQ(cdref::Edc(&f2[16], 2332), StoredLittleEndian(&f2[2348]));
        EXPECT_TRUE(std::equal(original.begin() + 16, original.begin() + 2348, f2.begin() + 16));
    }
}

TEST(CdSectorEncoder, ZeroModeOneSectorOtherModesAndRefusal)
{
    const Encoder& encoder = Encoder::Shared();
    // A sector of zero user data at block 0.
    std::vector<uint8_t> zero(2352, 0);
    ASSERT_EQ(0, encoder.EncodeSector(zero.data(), Encoder::kMode1, 0));
    EXPECT_EQ(0x00, zero[12]);
    EXPECT_EQ(0x02, zero[13]);
    EXPECT_EQ(cdref::Edc(zero.data(), 2064), StoredLittleEndian(&zero[2064]));
    // The EDC covers sync and header too, so zero user data still gives a nonzero EDC.
    EXPECT_NE(0u, StoredLittleEndian(&zero[2064]));
    EXPECT_EQ("", cdref::ParityFault(zero.data()));

    // Mode 0: header, then zeros. Formless mode 2: header only.
    std::vector<uint8_t> m0 = RandomSector(3);
    ASSERT_EQ(0, encoder.EncodeSector(m0.data(), Encoder::kMode0, 0));
    EXPECT_EQ(0, m0[15]);
    EXPECT_TRUE(std::all_of(m0.begin() + 16, m0.end(), [](uint8_t b) { return b == 0; }));
    std::vector<uint8_t> m2 = RandomSector(4);
    const std::vector<uint8_t> before = m2;
    ASSERT_EQ(0, encoder.EncodeSector(m2.data(), Encoder::kMode2, 0));
    EXPECT_EQ(2, m2[15]);
    EXPECT_TRUE(std::equal(before.begin() + 16, before.end(), m2.begin() + 16));

    std::vector<uint8_t> refused = RandomSector(5);
    const std::vector<uint8_t> kept = refused;
    // Unknown modes return -1 and leave the sector untouched.
    EXPECT_EQ(-1, encoder.EncodeSector(refused.data(), 5, 0));
    EXPECT_EQ(-1, encoder.EncodeSector(refused.data(), -1, 0));
    EXPECT_EQ(kept, refused);
}

TEST(CdSectorEncoder, ScramblerFollowsTheShiftRegisterAndSparesTheSync)
{
    uint8_t reference[2340];
    cdref::Scrambler(reference);
    const uint8_t first[8] = {0x01, 0x80, 0x00, 0x60, 0x00, 0x28, 0x00, 0x1E};
    EXPECT_EQ(0, memcmp(first, reference, 8));
    const Encoder& encoder = Encoder::Shared();
    // The encoder's table must equal the sequence rebuilt from the recurrence.
    EXPECT_EQ(0, memcmp(reference, encoder.ScramblerTable(), 2340));

    std::vector<uint8_t> sector(2352, 0);
    encoder.EncodeSector(sector.data(), Encoder::kMode1, 0);
    const std::vector<uint8_t> plain = sector;
    encoder.Scramble(sector.data());
    // The sync is left unscrambled; the 2340 sequence bytes cover bytes 12 to 2351.
    EXPECT_EQ(0, memcmp(kSync, sector.data(), 12));
    for (size_t i = 12; i < 2352; ++i)
        ASSERT_EQ(plain[i] ^ reference[i - 12], sector[i]) << i;
    // A second scramble restores the plain sector.
    encoder.Scramble(sector.data());
    EXPECT_EQ(plain, sector);
}

} // namespace
