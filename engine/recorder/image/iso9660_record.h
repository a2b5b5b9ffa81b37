// ECMA-119 9.1 directory records, as the tree builder and the DVD-Video
// bridge write them.
#pragma once

#include "image/quillon_bytes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// 33 bytes, the name, a pad byte after a name of even length, then
// systemUse bytes of system use.
constexpr uint32_t IsoRecordLength(size_t nameLength, uint32_t systemUse = 0)
{
    return static_cast<uint32_t>(33 + nameLength + (nameLength % 2 == 0 ? 1 : 0) + systemUse);
}

// Writes a record (its system use is left as it is); returns its length.
inline uint32_t PutIsoRecord(uint8_t* p, const std::string& name, uint32_t extent, uint32_t length,
                             const uint8_t date[7], uint8_t flags, uint32_t systemUse = 0)
{
    const uint32_t size = IsoRecordLength(name.size(), systemUse);
    p[0] = static_cast<uint8_t>(size);
    PutBoth32(p + 2, extent);
    PutBoth32(p + 10, length);
    memcpy(p + 18, date, 7);
    p[25] = flags;
    PutBoth16(p + 28, 1);
    p[32] = static_cast<uint8_t>(name.size());
    memcpy(p + 33, name.data(), name.size());
    return size;
}
