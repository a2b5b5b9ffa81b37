/*
 * Finds where the mode page starts in a MODE SENSE(10) answer and refuses any header that would
 * place the page, plus room for the largest page read, past the buffer's end.
 */
#include "mmc/mode_page.h"

#include "common/cquillon_exception.h"
#include "mmc/mmc_bytes.h"

namespace Quillon {

namespace {
// Room for the largest page the library reads (page 05h: 52 bytes).
constexpr uint32_t kLargestPage = 64;
} // namespace

uint8_t* ModePageOf(std::vector<uint8_t>& answer)
{
    // With a 4096-byte answer and descriptor length 0, needed is 8 + 0 + 64 = 72; with length 8 it
    // is 80. An answer shorter than 8 bytes counts as having no descriptors and then fails the
    // check.
    const uint32_t needed = 8 + (answer.size() >= 8 ? GetBe16(answer.data() + 6) : 0) + kLargestPage;
    if (answer.size() < needed)
        QUILLON_THROW(QUILLON_ERR_BAD_RESPONSE, 0,
                      "CQuillon_ScsiDeviceCdvdRomReader::ModeSense10(): response size in UCHARs ( %d ) is less then "
                      "expected ( %d )",
                      static_cast<int>(answer.size()), static_cast<int>(needed));
    return answer.data() + 8 + GetBe16(answer.data() + 6);
}

} // namespace Quillon
