// Sector arithmetic shared by the image builders and the writers.
#pragma once

#include <cstdint>

constexpr uint32_t kQuillonSectorSize = 2048;

// Sectors that a byte count occupies, rounded up.
constexpr uint64_t Quillon_SectorsOfSize(uint64_t bytes)
{
    return (bytes + kQuillonSectorSize - 1) / kQuillonSectorSize;
}
