/*
 * Fills two 2048-byte sectors: the boot record volume descriptor, which names the catalog's
 * sector, and the catalog with its validation entry and one bootable initial entry. Both sectors
 * are cleared before they are filled.
 */
#include "image/el_torito.h"

#include "image/quillon_bytes.h"

#include <cstring>

namespace eltorito {

void WriteBootRecord(uint8_t* d, uint32_t catalogSector)
{
    memset(d, 0, 2048);
    d[0] = 0;
    memcpy(d + 1, "CD001", 5);
    d[6] = 1;
    memcpy(d + 7, "EL TORITO SPECIFICATION", 23);
    PutLE32(d + 71, catalogSector);
}

void WriteCatalog(uint8_t* d, const InitialEntry& entry)
{
    memset(d, 0, 2048);
    d[0] = 1; // header
    d[1] = 0; // platform: 80x86
    memcpy(d + 4, "Quillon", 6);
    d[30] = 0x55;
    d[31] = 0xAA;
    uint32_t sum = 0;
    for (int i = 0; i < 32; i += 2)
        sum += GetLE16(d + i);
    // The 16 little-endian words of the validation entry must sum to 0 mod 65536. The sum is taken
    // while bytes 28 and 29 are still zero.
    PutLE16(d + 28, (0x10000 - (sum & 0xFFFF)) & 0xFFFF);

    uint8_t* e = d + 32;
    e[0] = 0x88; // bootable
    e[1] = entry.mediaType;
    // The load segment is 0x7C0.
    PutLE16(e + 2, 0x7C0);
    e[4] = entry.systemType;
    PutLE16(e + 6, entry.sectorCount);
    PutLE32(e + 8, entry.imageExtent);
}

} // namespace eltorito
