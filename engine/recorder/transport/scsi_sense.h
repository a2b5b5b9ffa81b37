// Sense data in either format (SPC-3 §4.5): fixed (70h/71h: key in byte 2
// bits 0-3, ASC at 12, ASCQ at 13) and descriptor (72h/73h: bytes 1, 2, 3).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Quillon {

struct SenseCodes {
    uint8_t key = 0;
    uint8_t asc = 0;
    uint8_t ascq = 0;
};

SenseCodes ParseSense(const uint8_t* sense, size_t length);

// "MEDIUM ERROR, write error (sense 3/0C/00)": the key by name, the
// additional code in words when it is a known one.
std::string SenseInWords(uint8_t key, uint8_t asc, uint8_t ascq);

} // namespace Quillon
