/*
 * Builds ECMA-167 structures byte by byte into 2048-byte sectors owned by the caller. Each writer
 * places body fields at fixed offsets and then calls FinishTag, which must come last because it
 * computes the CRC over the finished body and the checksum over the tag. WriteVolumeSequence lays
 * six descriptors in consecutive sectors, each tagged with its own absolute sector number, while
 * the integrity, anchor and file set writers stand alone. Apart from WriteRecognition, the writers
 * never clear their buffer, so they rely on being handed zeroed sectors.
 */
#include "image/ecma167_descriptors.h"

#include "quillon_text.h"

#include "image/quillon_bytes.h"
#include "image/udf_identifiers.h"

#include <cstring>

namespace ecma167 {

uint16_t Crc16(const uint8_t* data, size_t length)
{
    uint16_t crc = 0;
    // Each byte is folded into the high 8 bits and shifted out one bit at a time, with 0x1021
    // xored in whenever a 1 leaves the top bit. An empty range gives 0.
    for (size_t i = 0; i < length; ++i) {
        crc ^= static_cast<uint16_t>(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021)
                                 : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}

void FinishTag(uint8_t* d, uint16_t id, uint32_t location, uint32_t size)
{
    PutLE16(d + 0, id);
    PutLE16(d + 2, 2); // descriptor version
    // Byte 4 is zeroed here and byte 5 is reserved, so the checksum below starts from fixed
    // values.
    d[4] = 0;
    d[5] = 0;
    PutLE16(d + 6, 0); // serial number
    // The CRC covers bytes 16 up to size-1, so a 512-byte descriptor has 496 bytes checked.
    PutLE16(d + 8, Crc16(d + 16, size - 16));
    PutLE16(d + 10, size - 16);
    PutLE32(d + 12, location);
    // The checksum is the byte sum of the 16 tag bytes except byte 4 itself. It is taken last so
    // that it includes the CRC and the location.
    uint8_t sum = 0;
    for (int i = 0; i < 16; ++i)
        if (i != 4)
            sum = static_cast<uint8_t>(sum + d[i]);
    d[4] = sum;
}

void PutTimestamp(uint8_t* p, const QuillonImageTime& t, int32_t zoneMinutes)
{
    // The top nibble holds type 1 and the low 12 bits hold the zone in two's complement: -60
    // minutes is stored as 0x1FC4.
    PutLE16(p, 0x1000 | (static_cast<uint32_t>(zoneMinutes) & 0x0FFF));
    // Going through int16_t keeps a negative year's sign within the 16-bit field.
    PutLE16(p + 2, static_cast<uint32_t>(static_cast<int16_t>(t.year)));
    p[4] = static_cast<uint8_t>(t.month);
    p[5] = static_cast<uint8_t>(t.day);
    p[6] = static_cast<uint8_t>(t.hour);
    p[7] = static_cast<uint8_t>(t.minute);
    p[8] = static_cast<uint8_t>(t.second);
    // The sub-second fields are zero.
    p[9] = p[10] = p[11] = 0;
}

void PutDString(uint8_t* p, size_t width, const std::string& text)
{
    memset(p, 0, width);
    const std::u32string characters = Quillon_DecodeUtf8(text);
    if (characters.empty())
        return;
    // 8 bits a character while every one fits, else 16 (UCS-2, big-endian);
    // whole characters only, as many as the field holds.
    bool wide = false;
    for (char32_t c : characters)
        wide = wide || c > 0xFF;
    // Byte 0 is kept for the compression id and the last byte for the length. A 32-byte field
    // therefore holds 30 8-bit characters or 15 16-bit ones, and longer text is cut.
    const size_t room = wide ? (width - 2) / 2 : width - 2;
    const size_t count = characters.size() < room ? characters.size() : room;
    p[0] = wide ? 16 : 8;
    size_t at = 1;
    for (size_t i = 0; i < count; ++i) {
        // Characters above 0xFFFF cannot be stored in 16 bits and become '_'.
        const char32_t c = characters[i] > 0xFFFF ? U'_' : characters[i];
        if (wide)
            p[at++] = static_cast<uint8_t>(c >> 8);
        p[at++] = static_cast<uint8_t>(c);
    }
    // The length counts the id byte plus the stored bytes: "DVD" in 8-bit mode stores 4.
    p[width - 1] = static_cast<uint8_t>(at);
}

// Returns the bytes written, which is the id byte plus the raw name, so the buffer must hold
// name.size() + 1 bytes.
size_t PutCompressedName(uint8_t* p, const std::string& name)
{
    p[0] = 8;
    memcpy(p + 1, name.data(), name.size());
    return name.size() + 1;
}

void WriteRecognition(uint8_t* sector, const char* identifier)
{
    // Only this writer clears its sector; byte 0 is structure type 0, bytes 1 to 5 the identifier,
    // byte 6 version 1.
    memset(sector, 0, 2048);
    sector[0] = 0;
    memcpy(sector + 1, identifier, 5);
    sector[6] = 1;
}

namespace {

void WritePrimary(uint8_t* d, uint32_t location, const VolumeInfo& info)
{
    PutLE32(d + 16, 0); // sequence number
    PutLE32(d + 20, 0); // primary volume descriptor number
    PutDString(d + 24, 32, info.label);
    PutLE16(d + 56, 1);
    PutLE16(d + 58, 1);
    PutLE16(d + 60, 2);
    PutLE16(d + 62, 2);
    PutLE32(d + 64, 1);
    PutLE32(d + 68, 1);
    PutDString(d + 72, 128, info.label);
    PutCharSpec(d + 200);
    PutCharSpec(d + 264);
    PutTimestamp(d + 376, info.now, 0);
    PutEntity(d + 388, kImageCreator);
    FinishTag(d, kPrimaryVolume, location, 512);
}

void WriteImplementationUse(uint8_t* d, uint32_t location, const VolumeInfo& info)
{
    PutLE32(d + 16, 1);
    PutEntity(d + 20, kLvInfo);
    PutCharSpec(d + 52);
    PutDString(d + 116, 128, info.label);
    PutEntity(d + 352, kImageCreator);
    FinishTag(d, kImplementationUse, location, 512);
}

void WritePartition(uint8_t* d, uint32_t location, const VolumeInfo& info)
{
    PutLE32(d + 16, 2);
    PutLE16(d + 20, 1); // allocated
    PutLE16(d + 22, 0);
    PutEntity(d + 24, kNsr02);
    PutLE32(d + 184, 1); // read-only
    PutLE32(d + 188, info.partitionStart);
    PutLE32(d + 192, info.partitionLength);
    PutEntity(d + 196, kImageCreator);
    FinishTag(d, kPartition, location, 512);
}

void WriteLogicalVolume(uint8_t* d, uint32_t location, const VolumeInfo& info)
{
    PutLE32(d + 16, 3);
    PutCharSpec(d + 20);
    PutDString(d + 84, 128, info.label);
    PutLE32(d + 212, 2048);
    PutEntity(d + 216, kOstaCompliant);
    PutLE32(d + 248, 4096); // file set descriptor extent: block 0, partition 0
    PutLE32(d + 264, 6);
    PutLE32(d + 268, 1);
    PutEntity(d + 272, kImageCreator);
    PutLE32(d + 432, 4096); // integrity sequence extent
    PutLE32(d + 436, 64);
    d[440] = 1; // type 1 partition map
    d[441] = 6;
    PutLE16(d + 442, 1);
    PutLE16(d + 444, 0);
    // 446 bytes is the 440-byte fixed part plus one 6-byte type 1 map, which agrees with the map
    // table length of 6 and map count of 1 at bytes 264 and 268.
    FinishTag(d, kLogicalVolume, location, 446);
}

void WriteUnallocated(uint8_t* d, uint32_t location)
{
    PutLE32(d + 16, 4);
    PutLE32(d + 20, 0);
    // 24 bytes cover the tag, the sequence number and a zero count of allocation descriptors.
    FinishTag(d, kUnallocatedSpace, location, 24);
}

} // namespace

void WriteTerminating(uint8_t* sector, uint32_t location)
{
    FinishTag(sector, kTerminating, location, 512);
}

void WriteVolumeSequence(uint8_t* area, uint32_t firstSector, const VolumeInfo& info)
{
    // Sector i of the sequence lies (firstSector + i) * 2048 bytes into area, so area begins at
    // absolute sector 0 and each tag location is absolute.
    auto at = [&](uint32_t i) { return area + static_cast<size_t>(firstSector + i) * 2048; };
    WritePrimary(at(0), firstSector, info);
    WriteImplementationUse(at(1), firstSector + 1, info);
    WritePartition(at(2), firstSector + 2, info);
    WriteLogicalVolume(at(3), firstSector + 3, info);
    WriteUnallocated(at(4), firstSector + 4);
    WriteTerminating(at(5), firstSector + 5);
}

void WriteIntegrity(uint8_t* d, uint32_t location, const VolumeInfo& info)
{
    PutTimestamp(d + 16, info.now, 0);
    PutLE32(d + 28, 1); // close
    PutLE64(d + 40, info.nextUniqueId);
    // One partition: free space 0 at byte 80 and its size at 84. The 46 at byte 76 is the
    // implementation use length, bytes 88 to 133, which also ends the descriptor at 134.
    PutLE32(d + 72, 1);
    PutLE32(d + 76, 46);
    PutLE32(d + 80, 0);
    PutLE32(d + 84, info.partitionLength);
    PutEntity(d + 88, kImageCreator);
    PutLE32(d + 120, info.files);
    PutLE32(d + 124, info.folders);
    // 0x0102 is written as the minimum read, minimum write and maximum write revisions.
    PutLE16(d + 128, 0x0102);
    PutLE16(d + 130, 0x0102);
    PutLE16(d + 132, 0x0102);
    FinishTag(d, kIntegrity, location, 134);
}

void WriteAnchor(uint8_t* d, uint32_t location)
{
    // The main sequence extent is at byte 16 and the reserve at 24, each 32768 bytes or 16
    // sectors, starting at sectors 32 and 48. WriteVolumeSequence must be called for those
    // sectors.
    PutLE32(d + 16, 32768);
    PutLE32(d + 20, 32);
    PutLE32(d + 24, 32768);
    PutLE32(d + 28, 48);
    FinishTag(d, kAnchor, location, 512);
}

void WriteFileSet(uint8_t* d, const VolumeInfo& info)
{
    PutTimestamp(d + 16, info.now, 0);
    PutLE16(d + 28, 3);
    PutLE16(d + 30, 3);
    PutLE32(d + 32, 1);
    PutLE32(d + 36, 1);
    PutCharSpec(d + 48);
    PutDString(d + 112, 128, info.label);
    PutCharSpec(d + 240);
    PutDString(d + 304, 32, info.label);
    PutLE32(d + 400, 2048); // root directory ICB: block 2, partition 0
    PutLE32(d + 404, 2);
    PutEntity(d + 416, kOstaCompliant);
    // Location 0 is partition block 0, where the file set descriptor sits.
    FinishTag(d, kFileSet, 0, 512);
}

} // namespace ecma167
