/*
 * Checks the UDF writers byte by byte. The descriptor CRC is compared with the standard's example.
 * The tag and partition fields are read back from a volume descriptor sequence written into a
 * zeroed 64-sector buffer. File entries are built for a tree that holds an empty folder and a file
 * too large for one extent. Metadata blocks are assigned before entries are built, and one counter
 * is passed through both calls.
 */
#include "image/ecma167_descriptors.h"
#include "image/udf_file_tree.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Little-endian reads; LE32 joins two LE16 halves, low half first.
uint16_t LE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t LE32(const uint8_t* p) { return LE16(p) | (uint32_t(LE16(p + 2)) << 16); }

TEST(UdfDescriptors, CrcAndTagLengths)
{
    const uint8_t sample[] = {0x70, 0x6A, 0x77}; // ECMA-167 7.2.6 example
    EXPECT_EQ(0x3299, ecma167::Crc16(sample, 3));

    std::vector<uint8_t> area(64 * 2048, 0);
    ecma167::VolumeInfo info;
    info.label = "LABEL";
    info.partitionStart = 262;
    info.partitionLength = 100;
    // The sequence starts at sector 32, so the partition descriptor is read at 34, the logical
    // volume descriptor at 35 and the unallocated space descriptor at 36.
    ecma167::WriteVolumeSequence(area.data(), 32, info);
    const uint8_t* lvd = &area[35 * 2048];
    EXPECT_EQ(6, LE16(lvd));
    // Tag offset 10 holds the CRC length and offset 12 holds the sector the tag itself sits in.
    EXPECT_EQ(430, LE16(lvd + 10));
    EXPECT_EQ(35u, LE32(lvd + 12));
    const uint8_t* usd = &area[36 * 2048];
    EXPECT_EQ(8, LE16(usd + 10));
    const uint8_t* pd = &area[34 * 2048];
    // Partition start and length sit at offsets 188 and 192 of the partition descriptor.
    EXPECT_EQ(262u, LE32(pd + 188));
    EXPECT_EQ(100u, LE32(pd + 192));
}

TEST(UdfDescriptors, EmptyFolderAndLargeFile)
{
    CQuillon_DVDVideoNode root, folder, big;
    root.isFolder = folder.isFolder = true;
    folder.name = "EMPTY";
    big.name = "BIG.VOB";
    // 0x3FFFF800 bytes is 0x7FFFF blocks of 2048, so this size splits into two extents of that
    // length plus one of 4096 bytes.
    big.size = 0x3FFFF800ull + 0x3FFFF800ull + 4096;
    big.sectors = static_cast<uint32_t>((big.size + 2047) / 2048);
    root.AddChild(&folder);
    root.AddChild(&big);
    uint32_t counter = 1;
    udf::AssignMetadataBlocks(&root, counter);
    udf::TreeCounts counts;
    udf::BuildEntries(&root, counter, counts);
    // An empty folder still holds its parent entry, 40 bytes, and its area is rounded up to one
    // whole block.
    EXPECT_EQ(40u, folder.size);
    EXPECT_EQ(2048u, folder.fidAreaSize);
    EXPECT_EQ(2, LE16(&root.fileEntry[48])); // one child folder + 1
    const uint8_t* fe = big.fileEntry.data();
    // Each 8-byte descriptor is a length followed by a block number, starting at offset 308.
    ASSERT_EQ(24u, LE32(fe + 172));           // three allocation descriptors
    EXPECT_EQ(0x3FFFF800u, LE32(fe + 308));
    EXPECT_EQ(big.firstDataBlock, LE32(fe + 312));
    EXPECT_EQ(big.firstDataBlock + 0x7FFFFu, LE32(fe + 320));
    EXPECT_EQ(4096u, LE32(fe + 324));
    EXPECT_EQ(big.firstDataBlock + 2 * 0x7FFFFu, LE32(fe + 328));
    EXPECT_EQ(1u, counts.files);
    // The root is counted along with EMPTY.
    EXPECT_EQ(2u, counts.folders);
}

} // namespace
