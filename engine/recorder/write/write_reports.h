// What the writers' loops share while writing: a rate limit for their
// progress and buffer reports, and the drive buffer's fill.
#pragma once

#include "mmc/cquillon_scsidevicecdvdromreader.h"
#include "mmc/mmc_bytes.h"

#include <chrono>
#include <cstdint>

namespace QuillonWrite {

// Reports at most once per interval. Wall time: a rate limit, not a wait,
// and it keeps reports coming when the drive runs on virtual time.
class Pacer {
public:
    explicit Pacer(uint32_t seconds) : intervalMs_(uint64_t(seconds) * 1000) {}
    bool Due()
    {
        if (!intervalMs_)
            return false;
        const uint64_t now = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                       std::chrono::steady_clock::now().time_since_epoch())
                                                       .count());
        if (started_ && now - last_ < intervalMs_)
            return false;
        started_ = true;
        last_ = now;
        return true;
    }

private:
    uint64_t intervalMs_;
    uint64_t last_ = 0;
    bool started_ = false;
};

// READ BUFFER CAPACITY: the buffer's length and its free bytes.
inline void ReadBufferFill(CQuillon_ScsiDeviceCdvdRomReader& device, uint32_t& length, uint32_t& free)
{
    uint8_t a[12] = {};
    device.ReadBufferCapacity(a, sizeof(a));
    length = Quillon::GetBe32(a + 4);
    free = Quillon::GetBe32(a + 8);
}

} // namespace QuillonWrite
