// What the writers' loops share while writing: the reports that open a run
// once the write cache is full, a rate limit for their progress and buffer
// reports, the drive buffer's fill, and the reports after each write.
#pragma once

#include "drive/cquillon_cdvdburnergrabber.h"
#include "mmc/cquillon_scsidevicecdvdromreader.h"
#include "mmc/mmc_bytes.h"
#include "write/cquillon_writecache.h"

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

// Waits for the started cache to fill: the play time the cache holds (6)
// before, then filled (7) and the writing begins (40).
inline void WaitForFullCache(CQuillon_CdvdBurnerGrabber& b, CQuillon_WriteCache& cache)
{
    uint32_t playMs = static_cast<uint32_t>(b.CacheBytes() / 176);
    b.Progress(6, &playMs);
    cache.WaitFull();
    b.Progress(7);
    b.Progress(40);
}

// What follows each write: the drive buffer's fill every eighth write (where
// the medium reports it) and, at most once per interval, the progress (12)
// and the buffer (13) reports.
class WriteReports {
public:
    WriteReports(uint32_t progressSeconds, uint32_t bufferSeconds) : progress_(progressSeconds), buffer_(bufferSeconds)
    {
    }
    void AfterWrite(CQuillon_CdvdBurnerGrabber& b, bool readBuffer, uint64_t* total, uint64_t* written)
    {
        if (++writes_ % 8 == 0 && readBuffer)
            ReadBufferFill(b.Device(), bufferLength_, bufferFree_);
        if (progress_.Due())
            b.Progress(12, total, written);
        if (buffer_.Due())
            b.Progress(13, &bufferLength_, &bufferFree_);
    }

private:
    Pacer progress_, buffer_;
    uint32_t writes_ = 0;
    uint32_t bufferLength_ = 0, bufferFree_ = 0;
};

} // namespace QuillonWrite
