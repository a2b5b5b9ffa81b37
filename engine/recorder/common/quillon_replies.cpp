/*
 * Pulls fixed fields out of drive replies of any length, treating bytes beyond the reply as
 * absent. Text fields come back zero-filled and partly copied, and numbers come back as 0.
 */
#include "common/quillon_replies.h"

#include <cstring>

namespace {

// out is cleared over 4096 bytes, the size of each QuillonInquiryTexts field. With a 20-byte
// reply, the vendor is copied in full, the product gets only bytes 16-19, and the revision stays
// empty.
void CopyField(const uint8_t* reply, size_t length, size_t offset, size_t width, char* out)
{
    memset(out, 0, 4096);
    if (offset >= length)
        return;
    const size_t available = length - offset < width ? length - offset : width;
    memcpy(out, reply + offset, available);
}

uint32_t BigEndian32(const uint8_t* reply, size_t length, size_t offset)
{
    // A field that does not end inside the reply reads as 0 rather than being partly assembled.
    if (offset + 4 > length)
        return 0;
    return (uint32_t(reply[offset]) << 24) | (uint32_t(reply[offset + 1]) << 16) |
           (uint32_t(reply[offset + 2]) << 8) | reply[offset + 3];
}

} // namespace

void Quillon_ParseInquiryTexts(const uint8_t* reply, size_t length, QuillonInquiryTexts* texts)
{
    CopyField(reply, length, 8, 8, texts->vendor);
    CopyField(reply, length, 16, 16, texts->product);
    CopyField(reply, length, 32, 4, texts->revision);
}

QuillonTrackInfo Quillon_ParseTrackInfo(const uint8_t* reply, size_t length)
{
    QuillonTrackInfo info;
    if (length > 2)
        info.trackNumber = reply[2];
    if (length > 6)
        info.blank = (reply[6] & 0x40) != 0;
    if (length > 7)
        info.nextWritableValid = (reply[7] & 0x01) != 0;
    info.nextWritableAddress = BigEndian32(reply, length, 12);
    info.freeBlocks = BigEndian32(reply, length, 16);
    info.trackSize = BigEndian32(reply, length, 24);
    return info;
}
