/*
 * Checks parsing of INQUIRY and track-information replies, including replies shorter than the full
 * layout, and the byte-to-sector rounding.
 */
#include "common/quillon_replies.h"
#include "common/quillon_sectors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

TEST(QuillonReplies, InquiryTextsAndTrackInformation)
{
    uint8_t inquiry[36] = {};
    // The 28 bytes fill offsets 8 to 35: vendor from 8, eight bytes; product from 16, sixteen
    // bytes; revision from 32, four bytes.
    memcpy(inquiry + 8, "VENDORXXPRODUCT NAME 1234REV", 28);
    auto texts = std::make_unique<QuillonInquiryTexts>();
    Quillon_ParseInquiryTexts(inquiry, sizeof(inquiry), texts.get());
    EXPECT_STREQ("VENDORXX", texts->vendor);
    EXPECT_STREQ("PRODUCT NAME 123", texts->product);
    EXPECT_STREQ("4REV", texts->revision);
    // With only 20 bytes, product gets bytes 16 to 19, "PROD", and revision gets nothing.
    Quillon_ParseInquiryTexts(inquiry, 20, texts.get()); // short reply
    EXPECT_STREQ("PROD", texts->product);
    EXPECT_STREQ("", texts->revision);

    uint8_t track[28] = {};
    track[2] = 3;
    track[6] = 0x40;
    track[7] = 0x01;
    // Bytes 12 to 15 read big-endian give 0x00010203; byte 6 bit 0x40 marks blank and byte 7 bit 0
    // marks the address valid.
    track[12] = 0x00; track[13] = 0x01; track[14] = 0x02; track[15] = 0x03;
    track[19] = 9;
    track[24] = 0x80; track[27] = 1;
    QuillonTrackInfo info = Quillon_ParseTrackInfo(track, sizeof(track));
    EXPECT_EQ(3u, info.trackNumber);
    EXPECT_TRUE(info.blank);
    EXPECT_TRUE(info.nextWritableValid);
    EXPECT_EQ(0x010203u, info.nextWritableAddress);
    EXPECT_EQ(9u, info.freeBlocks);
    EXPECT_EQ(0x80000001u, info.trackSize);
    // The size sits in bytes 24 to 27, so a 20-byte reply leaves it at 0.
    EXPECT_EQ(0u, Quillon_ParseTrackInfo(track, 20).trackSize);

    // Sizes round up to whole 2048-byte sectors: 1 byte gives 1 sector, and 4 GiB divided by 2048
    // gives 0x200000.
    EXPECT_EQ(0u, Quillon_SectorsOfSize(0));
    EXPECT_EQ(1u, Quillon_SectorsOfSize(1));
    EXPECT_EQ(1u, Quillon_SectorsOfSize(2048));
    EXPECT_EQ(0x200000u, Quillon_SectorsOfSize(0x100000000ULL));
}
