// The page inside a MODE SENSE(10) answer (SPC-3 §7.4.3): behind the 8-byte
// header and the block descriptors whose length the header names.
#pragma once

#include <cstdint>
#include <vector>

namespace Quillon {

// The page of a 4096-byte answer buffer. A header that puts the page outside
// the buffer throws number 10 rather than letting anyone read past it.
uint8_t* ModePageOf(std::vector<uint8_t>& answer);

} // namespace Quillon
