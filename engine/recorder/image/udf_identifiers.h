// UDF 1.02 entity identifiers and the character set specification used by
// the bridge image (UDF 2.1.2, 2.1.5).
#pragma once

#include <cstdint>
#include <cstring>

namespace ecma167 {

struct EntityId {
    uint8_t flags;
    const char* identifier;
    uint8_t suffix[3];
};

constexpr EntityId kImageCreator = {0, "*UDF Image Creator", {0, 0, 0}};
constexpr EntityId kLvInfo = {0, "*UDF LV Info", {0x02, 0x01, 0x00}};
constexpr EntityId kFreeEaSpace = {0, "*UDF FreeEASpace", {0x02, 0x01, 0x00}};
constexpr EntityId kCgmsInfo = {0, "*UDF DVD CGMS Info", {0x02, 0x01, 0x00}};
constexpr EntityId kOstaCompliant = {0, "*OSTA UDF Compliant", {0x02, 0x01, 0x03}};
constexpr EntityId kNsr02 = {2, "+NSR02", {0, 0, 0}};

// 32 bytes: flags, 23-byte identifier, 8-byte suffix.
inline void PutEntity(uint8_t* p, const EntityId& id)
{
    memset(p, 0, 32);
    p[0] = id.flags;
    memcpy(p + 1, id.identifier, strlen(id.identifier));
    memcpy(p + 24, id.suffix, 3);
}

// 64 bytes: CS0, "OSTA Compressed Unicode".
inline void PutCharSpec(uint8_t* p)
{
    memset(p, 0, 64);
    p[0] = 0;
    memcpy(p + 1, "OSTA Compressed Unicode", 23);
}

} // namespace ecma167
