// ECMA-167 (UDF 1.02) descriptors as the DVD-Video bridge image writes
// them; each function fills a zeroed buffer and finishes the tag (CRC and
// checksum), so a caller only gives the values that differ.
#pragma once

#include "quillon_image.h"

#include <cstdint>
#include <string>

namespace ecma167 {

enum TagId : uint16_t {
    kPrimaryVolume = 1,
    kAnchor = 2,
    kImplementationUse = 4,
    kPartition = 5,
    kLogicalVolume = 6,
    kUnallocatedSpace = 7,
    kTerminating = 8,
    kIntegrity = 9,
    kFileSet = 256,
    kFileIdentifier = 257,
    kFileEntry = 261,
    kExtendedAttributeHeader = 262,
};

// CRC-16, polynomial 0x1021, initial 0, MSB first (ECMA-167 7.2.6).
uint16_t Crc16(const uint8_t* data, size_t length);
// Writes the 16-byte tag over a descriptor of `size` bytes whose body is
// already in place (7.2).
void FinishTag(uint8_t* descriptor, uint16_t id, uint32_t location, uint32_t size);
// 1/7.3 timestamp, type 1 (local time) with a time zone in minutes.
void PutTimestamp(uint8_t* p, const QuillonImageTime& time, int32_t zoneMinutes);
// 1/7.2.12 dstring: OSTA compressed unicode (8-bit), length in the last byte.
void PutDString(uint8_t* p, size_t width, const std::string& text);
// Identifiers of the file set: id 8 followed by the bytes (no length byte).
size_t PutCompressedName(uint8_t* p, const std::string& name);

// Volume recognition structure (2/9.1): "BEA01", "NSR02" or "TEA01".
void WriteRecognition(uint8_t* sector, const char* identifier);

struct VolumeInfo {
    std::string label;          // UTF-8 as the user gave it (written as OSTA CS0)
    uint32_t partitionStart = 0;
    uint32_t partitionLength = 0;
    uint64_t nextUniqueId = 0;
    uint32_t files = 0;
    uint32_t folders = 0;
    QuillonImageTime now{};
};

// The main (or reserve) volume descriptor sequence: six sectors from
// `firstSector`, each 2048 bytes of `area`.
void WriteVolumeSequence(uint8_t* area, uint32_t firstSector, const VolumeInfo& info);
void WriteIntegrity(uint8_t* sector, uint32_t location, const VolumeInfo& info);
void WriteTerminating(uint8_t* sector, uint32_t location);
void WriteAnchor(uint8_t* sector, uint32_t location);
// File Set Descriptor at partition block 0; root File Entry at block 2.
void WriteFileSet(uint8_t* sector, const VolumeInfo& info);

} // namespace ecma167
