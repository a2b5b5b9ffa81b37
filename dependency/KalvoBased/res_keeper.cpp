/*
 * Each reset frees the old buffer before allocating.
 */
#include "res_keeper.h"

#include "base_exception.h"

#include <cstdlib>

namespace KalvoBased {

void CResKeeper::reset(uint32_t size)
{
    release();
    // Zero still gets one byte, so null means failure only.
    buffer_ = malloc(size ? size : 1);
    if (!buffer_) {
        size_ = 0;
        KALVO_THROW(KALVO_ERR_NO_MEMORY, "No enough memory", "..\\dependency\\KalvoBased\\res_keeper");
    }
    size_ = size;
}

void CResKeeper::release()
{
    free(buffer_);
    buffer_ = nullptr;
    size_ = 0;
}

} // namespace KalvoBased
