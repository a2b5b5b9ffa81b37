// Little-, big- and both-endian number fields of on-disc structures.
#pragma once

#include <cstdint>
#include <cstring>

inline void PutLE16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutLE32(uint8_t* p, uint32_t v)
{
    PutLE16(p, v);
    PutLE16(p + 2, v >> 16);
}
inline void PutLE64(uint8_t* p, uint64_t v)
{
    PutLE32(p, static_cast<uint32_t>(v));
    PutLE32(p + 4, static_cast<uint32_t>(v >> 32));
}
inline void PutBE16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
inline void PutBE32(uint8_t* p, uint32_t v)
{
    PutBE16(p, v >> 16);
    PutBE16(p + 2, v);
}
// ECMA-119 7.2.3 / 7.3.3: both byte orders, little-endian first.
inline void PutBoth16(uint8_t* p, uint32_t v)
{
    PutLE16(p, v);
    PutBE16(p + 2, v);
}
inline void PutBoth32(uint8_t* p, uint32_t v)
{
    PutLE32(p, v);
    PutBE32(p + 4, v);
}
inline uint16_t GetLE16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t GetLE32(const uint8_t* p)
{
    return GetLE16(p) | (static_cast<uint32_t>(GetLE16(p + 2)) << 16);
}
inline uint16_t GetBE16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline uint32_t GetBE32(const uint8_t* p)
{
    return (static_cast<uint32_t>(GetBE16(p)) << 16) | GetBE16(p + 2);
}
// A text copied into a field padded with a fill byte (texts longer than the
// field are cut).
inline void PutPadded(uint8_t* p, size_t width, const char* text, uint8_t fill)
{
    const size_t length = strlen(text);
    memset(p, fill, width);
    memcpy(p, text, length < width ? length : width);
}
