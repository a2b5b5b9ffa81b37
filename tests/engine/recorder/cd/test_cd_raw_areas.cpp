/*
 * Checks the raw lead-in, pre-gap, lead-out, track and CD-Text sources block by block against the
 * bit-by-bit codes in cd_reference. Each block is 2352 sector bytes followed by subchannel data,
 * either 16 bytes in PQ form or 96 P-W symbols in raw form. BlockQ, BlockP and ExpectDataSector
 * extract the Q bytes, the P flag and a descrambled sector, checking CRC, EDC and parity on the
 * way. ThreeTracks supplies the shared disc layout. Caught runs constructors through the C
 * boundary so their refusals can be checked by number and text.
 */
#include "cd/cquillon_cdsectorencoder.h"
#include "cd/cquillon_cdtext.h"
#include "cd/cquillon_rawleadin.h"
#include "cd/cquillon_rawleadout.h"
#include "cd/cquillon_rawpregap.h"
#include "cd/cquillon_rawtrackfile.h"
#include "cd/quillon_cd_address.h"
#include "common/quillon_boundary.h"
#include "source/cquillon_filechain.h"
#include "source/cquillon_memoryfile.h"

#include "cd_reference.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs a body through the C boundary and returns number and text.
template <class Body>
std::pair<uint32_t, std::string> Caught(Body body)
{
    char text[1024] = {};
    uint32_t status = 0;
    // The status slot is passed so the boundary has somewhere to write, but only number and text
    // are returned.
    const uint32_t number = Quillon_Guard({text, sizeof(text), &status, nullptr}, body);
    return {number, text};
}

// One data track and two audio tracks, numbered from 1.
QuillonCdTrackTable ThreeTracks()
{
    // Zeroing first leaves every unset field, including the unused track entries, at 0.
    QuillonCdTrackTable table;
    memset(&table, 0, sizeof(table));
    table.count = 3;
    table.firstTrack = 1;
    table.lastTrack = 3;
    table.leadInStart = -11634;
    // Entry fields, in order, are start address, data flag and mode-2 flag; only the first track
    // is data.
    table.tracks[0] = {0, 1, 0, 0, {}};
    table.tracks[1] = {1000, 0, 0, 0, {}};
    table.tracks[2] = {2500, 0, 0, 0, {}};
    table.leadOutStart = 4000;
    return table;
}

// The Q bytes of a block in either form; checks their CRC on the way.
std::vector<uint8_t> BlockQ(const uint8_t* block, QuillonSubchannelForm form)
{
    uint8_t q[12];
    if (form == QuillonSubchannelForm::kPQ)
        memcpy(q, block + 2352, 12);
    else
        cdref::UnpackQ(block + 2352, q);
    // Q ends in the CRC-16 of its first 10 bytes, inverted and stored high byte first.
    const uint16_t crc = static_cast<uint16_t>(~cdref::Crc16(q, 10));
    EXPECT_EQ(crc, (q[10] << 8) | q[11]) << "Q CRC";
    return std::vector<uint8_t>(q, q + 10);
}

uint8_t BlockP(const uint8_t* block, QuillonSubchannelForm form)
{
    // PQ form stores 12 Q bytes plainly and reads the P flag from offset 15 of the 16-byte area.
    if (form == QuillonSubchannelForm::kPQ)
        return block[2352 + 15];
    // In raw form P is bit 7 of every symbol. ANDing gives 0x80 only if all symbols have it and
    // ORing gives 0x80 if any does, so the two agree only when P is uniform.
    uint8_t all = 0x80, any = 0;
    for (int s = 0; s < 96; ++s) {
        all &= block[2352 + s];
        any |= block[2352 + s] & 0x80;
    }
    EXPECT_EQ(all, any) << "P set in some symbols only";
    return all;
}

std::vector<uint8_t> Msf(int32_t lba)
{
    uint8_t msf[3];
    Quillon_LbaToMsf(lba, msf);
    return std::vector<uint8_t>(msf, msf + 3);
}

// A data sector as written: scrambled, with good EDC and parity.
void ExpectDataSector(const uint8_t* raw, int32_t lba, int mode)
{
    // Works on a copy, because descrambling in place would alter the caller's block.
    std::vector<uint8_t> sector(raw, raw + 2352);
    CQuillon_CdSectorEncoder::Shared().Scramble(sector.data());
    // Bytes 12 to 14 of the header hold the block's own absolute address as a BCD time.
    EXPECT_EQ(Msf(lba), std::vector<uint8_t>(sector.begin() + 12, sector.begin() + 15));
    EXPECT_EQ(mode, sector[15]);
    if (mode == 1) {
        // EDC and parity are checked for mode 1 only; for mode 2 the header alone is checked.
        EXPECT_EQ(cdref::Edc(sector.data(), 2064),
                  sector[2064] | (sector[2065] << 8) | (sector[2066] << 16) | (uint32_t(sector[2067]) << 24));
        EXPECT_EQ("", cdref::ParityFault(sector.data())) << lba;
    }
}

TEST(CdRawLeadIn, TocCycleInBothFormsWithEncodedDataSectors)
{
    const QuillonCdTrackTable table = ThreeTracks();
    const uint32_t blocks = 40;
    // The fourth argument marks a data disc, so lead-in sectors are mode-1 data; the audio case
    // below passes false.
    CQuillon_ISO9660FileTreeLeadInRawPQ pq(table, blocks, table.leadInStart, true, false);
    CQuillon_ISO9660FileTreeLeadInRawRawPW pw(table, blocks, table.leadInStart, true, false, nullptr);
    for (CQuillon_RawArea* area : {static_cast<CQuillon_RawArea*>(&pq), static_cast<CQuillon_RawArea*>(&pw)}) {
        ASSERT_EQ(blocks, area->BlockCount());
        // The chain is exactly the concatenated blocks, with no header or padding.
        EXPECT_EQ(uint64_t(blocks) * area->BlockSize(), area->Chain().Size());
        // Item i of the cycle A0, A1, A2, 1, 2, 3 holds blocks 3i to 3i + 2.
        const uint8_t points[] = {0xA0, 0xA1, 0xA2, 0x01, 0x02, 0x03};
        for (uint32_t b = 0; b < blocks; ++b) {
            const uint8_t* block = area->Block(b);
            const std::vector<uint8_t> q = BlockQ(block, area->Form());
            // Each TOC item fills three blocks, and the six items repeat; for example, b = 10
            // gives item 3 (track 1), and b = 20 gives item 0 again.
            const uint32_t item = (b / 3) % 6;
            EXPECT_EQ(points[item], q[2]) << b;
            EXPECT_EQ(0, q[1]);
            // The running time is the lead-in block's absolute address; block 0 gives Msf(-11634).
            EXPECT_EQ(Msf(table.leadInStart + int32_t(b)), std::vector<uint8_t>(q.begin() + 3, q.begin() + 6));
            EXPECT_EQ(0, BlockP(block, area->Form()));
            const std::vector<uint8_t> pTime(q.begin() + 7, q.end());
            switch (item) {
            // A0 gives the first track number, 01, in q[7].
            case 0: EXPECT_EQ((std::vector<uint8_t>{0x41, 0x01, 0x00}), std::vector<uint8_t>({q[0], q[7], q[8]})); break;
            // A1 gives the last track number, 03; its control byte is 0x01 because track 3 is
            // audio.
            case 1: EXPECT_EQ((std::vector<uint8_t>{0x01, 0x03}), std::vector<uint8_t>({q[0], q[7]})); break;
            case 2: EXPECT_EQ(Msf(table.leadOutStart), pTime); break;
            default: {
                // Items 3 to 5 are tracks 1 to 3, each with its own data flag and start time.
                const QuillonCdTrackEntry& track = table.tracks[item - 3];
                EXPECT_EQ(track.dataFlag ? 0x41 : 0x01, q[0]) << "track " << item - 2;
                EXPECT_EQ(Msf(track.startAddress), pTime);
            }
            }
            ExpectDataSector(block, table.leadInStart + int32_t(b), 1);
        }
    }
    // The chain hands out the blocks as they are.
    std::vector<uint8_t> stream(pw.Chain().Size());
    pw.Chain().Read(stream.size(), stream.data());
    // Comparing against pw.Block(0) over the whole stream means the blocks lie contiguously in
    // memory.
    EXPECT_EQ(0, memcmp(stream.data(), pw.Block(0), stream.size()));

    // An audio disc's lead-in sectors are silence.
    CQuillon_ISO9660FileTreeLeadInRawPQ audio(table, 3, table.leadInStart, false, false);
    EXPECT_EQ(std::vector<uint8_t>(2352, 0), std::vector<uint8_t>(audio.Block(1), audio.Block(1) + 2352));

    QuillonCdTrackTable tooMany = table;
    tooMany.count = 100;
    // A count of 100 entries is refused with number 2.
    auto r = Caught([&] { CQuillon_ISO9660FileTreeLeadInRawPQ x(tooMany, 3, -11634, true, false); });
    EXPECT_EQ(2u, r.first) << r.second;
}

// Packs read back from the R-W bits of consecutive lead-in blocks.
std::vector<std::vector<uint8_t>> PacksOfGroup(const uint8_t* symbols)
{
    // Only R-W, the low six bits of each symbol, is used. Four symbols give 24 bits, or three
    // bytes, so 96 symbols give 72 bytes, or four 18-byte packs. For example, 0x3F, 0, 0, 0 gives
    // FC 00 00.
    std::vector<uint8_t> bytes;
    for (int t = 0; t < 24; ++t) {
        const uint32_t v = (uint32_t(symbols[4 * t] & 0x3F) << 18) | (uint32_t(symbols[4 * t + 1] & 0x3F) << 12) |
                           (uint32_t(symbols[4 * t + 2] & 0x3F) << 6) | (symbols[4 * t + 3] & 0x3F);
        bytes.push_back(uint8_t(v >> 16));
        bytes.push_back(uint8_t(v >> 8));
        bytes.push_back(uint8_t(v));
    }
    std::vector<std::vector<uint8_t>> packs;
    for (int k = 0; k < 4; ++k)
        packs.emplace_back(bytes.begin() + 18 * k, bytes.begin() + 18 * k + 18);
    return packs;
}

TEST(CdText, PacksCarryTheTextsWithCrcsThroughTheLeadIn)
{
    CQuillon_CdText text;
    // Entry 0 is the album; entries 1 to 3 are the tracks.
    text.SetEntry(0, "The Band", "Greatest Demo Album Ever Made");
    text.SetEntry(1, "", "Data");
    text.SetEntry(2, "The Band", "Sine");
    text.SetEntry(3, "The Band", "Caf\xC3\xA9 \xE2\x82\xAC"); // "Café €": Latin-1 has no euro

    const QuillonCdTrackTable table = ThreeTracks();
    CQuillon_ISO9660FileTreeLeadInRawRawPW leadIn(table, 60, table.leadInStart, true, false, &text);
    const uint32_t groups = text.GroupCount();
    const uint32_t packCount = uint32_t(text.Packs().size() / 18);
    ASSERT_GT(packCount, 3u);
    // Each block carries four packs, so a full cycle takes lcm(packCount, 4) / 4 blocks. For
    // example, 10 packs take 5 blocks and 9 packs take 9.
    EXPECT_EQ(packCount % 4 == 0 ? packCount / 4 : (packCount % 4 == 2 ? packCount / 2 : packCount), groups);

    // Every pack decoded from the subchannel has its CRC, and the cycle
    // walks the pack list in order.
    std::string titles;
    for (uint32_t b = 0; b < groups; ++b) {
        std::vector<uint8_t> symbols(leadIn.Block(b) + 2352, leadIn.Block(b) + 2448);
        // Q sits on bit 6, apart from the R-W bits 0 to 5, so its CRC must still hold.
        BlockQ(leadIn.Block(b), QuillonSubchannelForm::kRawPW); // Q survives the R-W bits
        const auto packs = PacksOfGroup(symbols.data());
        for (uint32_t k = 0; k < 4; ++k) {
            const std::vector<uint8_t>& pack = packs[k];
            // Block b carries packs 4b to 4b + 3 of the list, wrapping round modulo packCount.
            const uint32_t expectedIndex = (4 * b + k) % packCount;
            EXPECT_EQ(expectedIndex, pack[2]);
            // Pack CRCs follow the same scheme as Q: 16 bytes, inverted, high byte first.
            const uint16_t crc = static_cast<uint16_t>(~cdref::Crc16(pack.data(), 16));
            EXPECT_EQ(crc, (pack[16] << 8) | pack[17]) << "pack " << expectedIndex;
            // 0x80 packs hold titles, 12 text bytes each from byte 4. Only the first pass through
            // the list is collected, so no pack's text is counted twice.
            if (pack[0] == 0x80 && 4 * b + k < packCount)
                titles.append(pack.begin() + 4, pack.begin() + 16);
        }
    }
    // The R-W groups repeat through the rest of the lead-in.
    for (uint32_t s = 0; s < 96; ++s)
        EXPECT_EQ(leadIn.Block(1)[2352 + s] & 0x3F, leadIn.Block(1 + groups)[2352 + s] & 0x3F);

    // The titles are joined by NULs. The é arrives as Latin-1 0xE9 and the euro sign as '?'; the
    // 46 bytes stop just before the last NUL.
    EXPECT_EQ(std::string("Greatest Demo Album Ever Made\0Data\0Sine\0Caf\xE9 ?\0", 46), titles.substr(0, 46));
    // Size information: first and last track, counts, last sequence number,
    // language.
    const std::vector<uint8_t>& all = text.Packs();
    // The last three packs are the size information (0x8F) packs.
    const uint8_t* size0 = &all[(packCount - 3) * 18];
    EXPECT_EQ(0x8F, size0[0]);
    // Pack data starts at byte 4, so offsets 4 + 1 and 4 + 2 are bytes 1 and 2 of the size
    // information: first track 1 and last track 3.
    EXPECT_EQ(1, size0[4 + 1]);
    EXPECT_EQ(3, size0[4 + 2]);
    const uint8_t* size1 = size0 + 18;
    const uint8_t* size2 = size1 + 18;
    EXPECT_EQ(3, size1[4 + 7]);              // byte 19: three 8Fh packs
    EXPECT_EQ(packCount - 1, size1[4 + 8]);  // byte 20: the last sequence number
    EXPECT_EQ(9, size2[4 + 4]);              // byte 28: English

    // A second pack of one text says how far into the text it starts.
    const uint8_t* second = &all[18];
    EXPECT_EQ(0x80, second[0]);
    EXPECT_EQ(0, second[1]);
    // Byte 1 is 0, the album entry, and byte 3 counts the 12 characters that the first pack
    // already carried.
    EXPECT_EQ(12, second[3]);
}

TEST(CdText, OverlongTextsAndTooManyPacksAreRefused)
{
    CQuillon_CdText text;
    // 32 characters are refused with number 2, while 31 are accepted below; entry 100 is refused
    // the same way.
    auto r = Caught([&] { text.SetEntry(1, std::string(32, 'x'), "t"); });
    EXPECT_EQ(2u, r.first);
    r = Caught([&] { text.SetEntry(100, "p", "t"); });
    EXPECT_EQ(2u, r.first);
    // Refused entries leave the text empty, and an empty text prepares no subchannels.
    EXPECT_TRUE(text.Empty());
    EXPECT_FALSE(text.PrepareSubChannels());

    // 99 tracks of full texts need more than 256 packs.
    for (uint32_t t = 0; t <= 99; ++t)
        text.SetEntry(t, std::string(31, 'p'), std::string(31, 't'));
    QuillonCdTrackTable table = ThreeTracks();
    r = Caught([&] { CQuillon_ISO9660FileTreeLeadInRawRawPW x(table, 10, -11634, true, false, &text); });
    // The lead-in constructor reports the failure as number 5, with its exact message.
    EXPECT_EQ(5u, r.first);
    EXPECT_EQ("CQuillon_ISO9660FileTreeLeadInRawRawPW::FormatLeadIn(): PrepareSubChannels() failed!", r.second);
}

TEST(CdRawAreas, PreGapCountsDownAndLeadOutBlinks)
{
    // Arguments are start address, block count, track number, data flag and mode-2 flag, as the
    // mode-2 pre-gap below also shows.
    CQuillon_ISO9660FileTreePreGapRawPQ pq(-150, 150, 1, true, false);
    CQuillon_ISO9660FileTreePreGapRawRawPW pw(850, 150, 2, false, false);
    for (uint32_t b = 0; b < 150; ++b) {
        std::vector<uint8_t> q = BlockQ(pq.Block(b), QuillonSubchannelForm::kPQ);
        EXPECT_EQ((std::vector<uint8_t>{0x41, 0x01, 0x00}), std::vector<uint8_t>(q.begin(), q.begin() + 3));
        uint8_t remaining[3];
        // The relative time counts down to index 1: block 0 shows 149 blocks (00:01:74) and block
        // 149 shows 0.
        Quillon_BlocksToMsf(149 - b, remaining);
        EXPECT_EQ(std::vector<uint8_t>(remaining, remaining + 3), std::vector<uint8_t>(q.begin() + 3, q.begin() + 6));
        EXPECT_EQ(Msf(-150 + int32_t(b)), std::vector<uint8_t>(q.begin() + 7, q.end()));
        // P is set throughout the pre-gap, in both forms.
        EXPECT_EQ(0x80, BlockP(pq.Block(b), QuillonSubchannelForm::kPQ));
        ExpectDataSector(pq.Block(b), -150 + int32_t(b), 1);

        q = BlockQ(pw.Block(b), QuillonSubchannelForm::kRawPW);
        EXPECT_EQ((std::vector<uint8_t>{0x01, 0x02, 0x00}), std::vector<uint8_t>(q.begin(), q.begin() + 3));
        EXPECT_EQ(0x80, BlockP(pw.Block(b), QuillonSubchannelForm::kRawPW));
    }
    // An audio track's pre-gap has zeroed sector bytes.
    EXPECT_EQ(std::vector<uint8_t>(2352, 0), std::vector<uint8_t>(pw.Block(5), pw.Block(5) + 2352));

    // A mode-2 disc: sync and header only.
    CQuillon_ISO9660FileTreePreGapRawPQ xa(-150, 2, 1, true, true);
    ExpectDataSector(xa.Block(1), -149, 2);

    CQuillon_ISO9660FileTreeLeadOutRawRawPW leadOut(4000, true, false);
    // The lead-out is 6750 blocks long, 90 seconds at 75 blocks per second.
    ASSERT_EQ(6750u, leadOut.BlockCount());
    // P is clear for 150 blocks and then toggles every 75 blocks, starting set; block 6749 falls
    // in the 88th toggle period (index 87, odd), so it is clear.
    const std::pair<uint32_t, uint8_t> p[] = {{0, 0}, {149, 0}, {150, 0x80}, {224, 0x80}, {225, 0}, {299, 0}, {300, 0x80}, {6749, 0}};
    for (auto [block, expected] : p)
        EXPECT_EQ(expected, BlockP(leadOut.Block(block), QuillonSubchannelForm::kRawPW)) << block;
    // Samples blocks 0, 1349, 2698, 4047, 5396 and 6745.
    for (uint32_t b = 0; b < 6750; b += 1349) {
        const std::vector<uint8_t> q = BlockQ(leadOut.Block(b), QuillonSubchannelForm::kRawPW);
        // Q byte 1 holds 0xAA for the lead-out and byte 2 is index 1, while the relative time
        // counts up from the lead-out start.
        EXPECT_EQ(0xAA, q[1]);
        EXPECT_EQ(1, q[2]);
        uint8_t relative[3];
        Quillon_BlocksToMsf(b, relative);
        EXPECT_EQ(std::vector<uint8_t>(relative, relative + 3), std::vector<uint8_t>(q.begin() + 3, q.begin() + 6));
        ExpectDataSector(leadOut.Block(b), 4000 + int32_t(b), 1);
    }
    CQuillon_ISO9660FileTreeLeadOutRawPQ audioLeadOut(4000, false, false);
    // A lead-out on an audio disc carries audio control 0x01.
    EXPECT_EQ(0x01, BlockQ(audioLeadOut.Block(0), QuillonSubchannelForm::kPQ)[0]);
}

// Reads the whole file through a fresh chain, cycling through the given piece sizes, so reads
// cross block boundaries in different places.
std::vector<uint8_t> ReadAll(CQuillon_File& file, std::vector<uint64_t> pieces)
{
    std::vector<uint8_t> out;
    CQuillon_FileChain chain;
    chain.AddChainTail(&file);
    chain.SeekToBegin();
    uint64_t left = file.Size();
    size_t i = 0;
    while (left > 0) {
        const uint64_t n = std::min<uint64_t>(left, pieces[i++ % pieces.size()]);
        std::vector<uint8_t> piece(n);
        chain.Read(n, piece.data());
        out.insert(out.end(), piece.begin(), piece.end());
        left -= n;
    }
    return out;
}

TEST(CdRawTrack, DataAndAudioTracksAreEncodedAsTheyAreRead)
{
    QuillonCdTrackTable table = ThreeTracks();
    table.tracks[0].startAddress = 0;
    // 70 user blocks and a bit: three steps and a padded last block.
    std::vector<uint8_t> data(70 * 2048 + 100);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 13 + (i >> 11));
    CQuillon_MemoryFile dataSource(data.data(), data.size());
    CQuillon_FileChain dataChain;
    dataChain.AddChainTail(&dataSource);

    for (uint8_t mode2 : {0, 1}) {
        table.tracks[0].mode2Flag = mode2;
        CQuillon_RawTrackFile track(&dataChain, table, 0, QuillonSubchannelForm::kPQ);
        ASSERT_EQ(71u, track.BlockCount());
        // Odd piece sizes (part of a block, exactly one 2368-byte block, one byte, many blocks)
        // must give the same bytes as one single read.
        const std::vector<uint8_t> raw = ReadAll(track, {5000, 2368, 1, 70000});
        EXPECT_EQ(raw, ReadAll(track, {2368 * 71})); // the same after a rewind
        for (uint32_t b = 0; b < 71; ++b) {
            const uint8_t* block = &raw[size_t(b) * 2368];
            std::vector<uint8_t> sector(block, block + 2352);
            CQuillon_CdSectorEncoder::Shared().Scramble(sector.data());
            ExpectDataSector(block, int32_t(b), mode2 ? 2 : 1);
            // User data starts at byte 16 in mode 1 and at byte 24 in mode 2, after the 8-byte
            // subheader.
            const size_t at = mode2 ? 24 : 16;
            std::vector<uint8_t> expected(2048, 0);
            const size_t from = size_t(b) * 2048;
            std::copy(data.begin() + from, data.begin() + std::min(from + 2048, data.size()), expected.begin());
            ASSERT_EQ(expected, std::vector<uint8_t>(sector.begin() + at, sector.begin() + at + 2048)) << b;
            if (mode2) {
                std::vector<uint8_t> headerless = sector;
                // Mode-2 parity is computed with the header taken as zero.
                memset(&headerless[12], 0, 4);
                EXPECT_EQ("", cdref::ParityFault(headerless.data()));
            }
            const std::vector<uint8_t> q = BlockQ(block, QuillonSubchannelForm::kPQ);
            // Q holds data control 0x41, track 01 and index 01, with relative time counted from
            // the track start at block 0.
            EXPECT_EQ((std::vector<uint8_t>{0x41, 0x01, 0x01}), std::vector<uint8_t>(q.begin(), q.begin() + 3));
            uint8_t relative[3];
            Quillon_BlocksToMsf(b, relative);
            EXPECT_EQ(std::vector<uint8_t>(relative, relative + 3), std::vector<uint8_t>(q.begin() + 3, q.begin() + 6));
            EXPECT_EQ(0, BlockP(block, QuillonSubchannelForm::kPQ));
        }
    }

    // Audio: the PCM as it is, in 2352-byte blocks, the last one padded.
    std::vector<uint8_t> pcm(2352 * 3 + 10);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = uint8_t(i * 7);
    CQuillon_MemoryFile audioSource(pcm.data(), pcm.size());
    CQuillon_FileChain audioChain;
    audioChain.AddChainTail(&audioSource);
    // Track entry 2 is the third track, starting at 2500; in raw form each block is 2448 bytes.
    CQuillon_RawTrackFile audio(&audioChain, table, 2, QuillonSubchannelForm::kRawPW);
    ASSERT_EQ(4u, audio.BlockCount());
    const std::vector<uint8_t> raw = ReadAll(audio, {3000});
    for (uint32_t b = 0; b < 4; ++b) {
        std::vector<uint8_t> expected(2352, 0);
        const size_t from = size_t(b) * 2352;
        std::copy(pcm.begin() + from, pcm.begin() + std::min(from + 2352, pcm.size()), expected.begin());
        // Audio sectors carry the PCM unscrambled.
        EXPECT_EQ(expected, std::vector<uint8_t>(raw.begin() + b * 2448, raw.begin() + b * 2448 + 2352));
        const std::vector<uint8_t> q = BlockQ(&raw[b * 2448], QuillonSubchannelForm::kRawPW);
        // Q holds audio control 0x01, track 03 and index 01, with absolute time counted from 2500.
        EXPECT_EQ((std::vector<uint8_t>{0x01, 0x03, 0x01}), std::vector<uint8_t>(q.begin(), q.begin() + 3));
        EXPECT_EQ(Msf(2500 + int32_t(b)), std::vector<uint8_t>(q.begin() + 7, q.end()));
    }
}

} // namespace
