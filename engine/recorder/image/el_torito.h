// El Torito boot records (El Torito Bootable CD-ROM Format Specification
// 1.0): the boot record volume descriptor and the boot catalog with its
// validation entry and initial/default entry.
#pragma once

#include <cstdint>

namespace eltorito {

// Media types of the initial entry (2.2).
enum MediaType : uint8_t { kNoEmulation = 0, kFloppy12 = 1, kFloppy144 = 2, kFloppy288 = 3, kHardDisk = 4 };

// Boot record volume descriptor (2.0) naming the catalog's sector.
void WriteBootRecord(uint8_t* sector, uint32_t catalogSector);

struct InitialEntry {
    uint8_t mediaType = kFloppy144;
    uint8_t systemType = 6;
    uint16_t sectorCount = 1; // 512-byte virtual sectors loaded
    uint32_t imageExtent = 0;
};

// Validation entry (2.1) and initial entry (2.2). The identifier is the
// first six characters of the library's name.
void WriteCatalog(uint8_t* sector, const InitialEntry& entry);

} // namespace eltorito
