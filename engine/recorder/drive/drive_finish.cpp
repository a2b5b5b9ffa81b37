// Ending a recording and erasing (MMC-5 §6.41 SYNCHRONIZE CACHE, §6.3 CLOSE
// TRACK/SESSION, §6.5 FORMAT UNIT, §6.2 BLANK), with each model's timing.
#include "drive/cquillon_cdvdburnergrabber.h"

#include "common/cquillon_exception.h"
#include "drive/quillon_try.h"
#include "mmc/mmc_bytes.h"
#include "quillon_clock.h"

#include <vector>

using namespace Quillon;

namespace {

constexpr uint16_t kAnswerSize = 4096;
// WaitForWork sleeps kWaitMs between tries, so a close waits up to 20 × 5 s = 100 s, a flush up to
// 100 × 5 s = 500 s and an erase up to 1440 × 5 s = 7200 s.
constexpr uint32_t kCloseTries = 20;
constexpr uint32_t kFlushTries = 100;
constexpr uint32_t kEraseTries = 1440;
constexpr uint32_t kWaitMs = 5000;
// A fixed pause after a flush sent without Immed on the listed models, before the usual unit wait.
constexpr uint32_t kQuirkFlushMs = 15000;

} // namespace

void CQuillon_CdvdBurnerGrabber::FlushCache()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // The class is read before flushing because both the DVD-R recovery path and the final wait
    // choice depend on it.
    const uint32_t cls = MediumClass();
    if (ModelFlushesWithoutImmed(Identity())) {
        // Without Immed the command returns only when the drive is done, and the fixed sleep
        // follows.
        device_->SynchronizeCache(false, 0, 0);
        GetClock().SleepMs(kQuirkFlushMs);
    } else {
        try {
            device_->SynchronizeCache(true, 0, 0);
        } catch (CQuillon_Exception* e) {
            // Some DVD-R drives report a failed flush of a disc they did
            // finish; only a disc that reads complete proves it.
            if (cls != QUILLON_MEDIUM_DVD_R)
                throw;
            QuillonDiscInformation info{};
            // Quillon_Try swallows any failure of the wait or the read, so a failing check simply
            // counts as not complete. Disc status 2 is the only answer that excuses the failed
            // flush.
            const bool complete = Quillon_Try([&] {
                                      WaitForUnit(kFlushTries, kWaitMs, true, true);
                                      GetDiscInformation(&info);
                                  }).Ok() &&
                                  info.discStatus == 2;
            if (!complete)
                throw;
            // Exceptions travel as pointers. A bare throw hands this one on, but once it is
            // swallowed it must be freed here.
            delete e;
        }
    }
    // On DVD-RAM and on the listed models, the wait polls TEST UNIT READY alone.
    const bool discInformation =
        cls != QUILLON_MEDIUM_DVD_RAM && !ModelSkipsDiscInfoWait(Identity());
    WaitForWork(kFlushTries, discInformation);
}

void CQuillon_CdvdBurnerGrabber::WaitForWork(uint32_t tries, bool useDiscInformation)
{
    // WaitForUnit never throws, so this extra command is the only way a timed-out wait can fail
    // the call.
    if (!WaitForUnit(tries, kWaitMs, useDiscInformation, true))
        device_->TestUnitReady();
}

// Sends CLOSE TRACK/SESSION and then waits up to kCloseTries. On DVD-RAM the wait never uses READ
// DISC INFORMATION, whatever the caller asks.
void CQuillon_CdvdBurnerGrabber::Close(bool immed, uint8_t function, uint8_t track, bool discInformationWait)
{
    device_->CloseTrackSession(immed, function, track);
    WaitForWork(kCloseTries, discInformationWait && MediumClass() != QUILLON_MEDIUM_DVD_RAM);
}

void CQuillon_CdvdBurnerGrabber::CloseSession()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (lastWriteMode_ != 1)
        return; // session and disc at once close by themselves
    const uint32_t cls = MediumClass();
    // The track from the last probe of track 255, cut to one byte as the close command takes it.
    const uint8_t track = static_cast<uint8_t>(currentTrack_);
    switch (cls) {
    case QUILLON_MEDIUM_DVD_PLUS_R: case QUILLON_MEDIUM_DVD_PLUS_R_DL:
        // The track close skips READ DISC INFORMATION, and only the session close after it uses
        // it. The session close uses function 2 when appending and 5 otherwise.
        Close(true, 1, track, false);
        Close(true, appendMode_ ? 2 : 5, 0, true);
        return;
    case QUILLON_MEDIUM_BD_R:
        Close(true, 1, track, false);
        Close(true, 2, 0, true);
        return;
    case QUILLON_MEDIUM_DVD_ROM: case QUILLON_MEDIUM_DVD_R: case QUILLON_MEDIUM_DVD_R_DL:
        if (appendMode_) {
            // Only when appending: for current track 1 this closes tracks 1 and 2, then sends
            // function 2 with track 4.
            Close(true, 1, track, false);
            Close(true, 1, static_cast<uint8_t>(track + 1), false);
            Close(true, 2, static_cast<uint8_t>(track + 3), true);
        }
        return;
    case QUILLON_MEDIUM_DVD_RW_RO: case QUILLON_MEDIUM_DVD_RW_SEQ:
        if (appendMode_)
            Close(true, 2, 0, true);
        return;
    case QUILLON_MEDIUM_DVD_RAM: case QUILLON_MEDIUM_DVD_PLUS_RW: case QUILLON_MEDIUM_BD_RE:
        return;
    default:
        // CD and any other class: one session close, with Immed cleared on the models
        // ModelClosesWithoutImmed names.
        Close(!ModelClosesWithoutImmed(Identity(), cls), 2, 0, true);
        return;
    }
}

void CQuillon_CdvdBurnerGrabber::Format(uint8_t formatCode, uint32_t blocks, uint8_t typeByte, uint32_t parameter)
{
    // A 4-byte list header with length 8, followed by one 8-byte format descriptor: the block
    // count, the type byte (format type in its upper six bits) and a 24-bit type-dependent
    // parameter.
    uint8_t list[12] = {};
    list[1] = 0x82; // FOV and Immed
    PutBe16(list + 2, 8);
    PutBe32(list + 4, blocks);
    list[8] = typeByte;
    PutBe24(list + 9, parameter);
    device_->FormatUnit(formatCode, false, true, 0, list, sizeof(list));
}

void CQuillon_CdvdBurnerGrabber::Blank(uint32_t blankingType)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // The default write parameters are restored before any format or blank is sent.
    RestoreDefaultWriteParameters();
    const uint32_t cls = MediumClass();
    std::vector<uint8_t> caps(kAnswerSize, 0);
    switch (cls) {
    case QUILLON_MEDIUM_DVD_RAM: {
        device_->ReadFormatCapacities(caps.data(), kAnswerSize);
        // The first descriptor after the 4-byte list header is reused: its block count and the low
        // two bits of its byte 4.
        const uint8_t* current = caps.data() + 4;
        Progress(23);
        Format(1, GetBe32(current), static_cast<uint8_t>(current[4] & 0x03), 0x000800);
        WaitForWork(kEraseTries, false);
        Progress(24);
        return;
    }
    case QUILLON_MEDIUM_DVD_PLUS_RW: {
        Progress(21);
        // The type byte 0x26 << 2 places format type 26h in the upper six bits.
        Format(1, 0xFFFFFFFF, 0x26 << 2, 0);
        WaitForWork(kEraseTries, true);
        Progress(22);
        // A quick reformat keeps the old data on the disc: zeros over the
        // volume descriptors (blocks 0-31) make it read as blank.
        std::vector<uint8_t> zeros(16 * 2048, 0);
        device_->Write10(0, 16, zeros.data(), static_cast<uint32_t>(zeros.size()));
        device_->Write10(16, 16, zeros.data(), static_cast<uint32_t>(zeros.size()));
        FlushCache();
        CloseSession();
        return;
    }
    case QUILLON_MEDIUM_BD_RE: {
        device_->ReadFormatCapacities(caps.data(), kAnswerSize);
        // Byte 3 holds the list length, 8 bytes per descriptor. For a length of 24, count is 3,
        // and the loop checks descriptors 1 and 2, skipping descriptor 0.
        const uint32_t count = caps[3] / 8;
        uint32_t bestBlocks = 0, bestParameter = 0;
        uint8_t bestType = 0x30 << 2;
        for (uint32_t i = 1; i < count; ++i) {
            const uint8_t* d = caps.data() + 4 + i * 8;
            // The type-30h descriptor with the most blocks wins. If none exists, the format goes
            // out with 0 blocks, type 30h and parameter 0.
            if ((d[4] >> 2) == 0x30 && GetBe32(d) > bestBlocks) {
                bestBlocks = GetBe32(d);
                bestType = d[4];
                bestParameter = GetBe24(d + 5);
            }
        }
        Progress(44);
        Format(1, bestBlocks, bestType, bestParameter);
        WaitForWork(kEraseTries, true);
        Progress(45);
        std::vector<uint8_t> zeros(32 * 2048, 0);
        // 32 zero blocks from block 0 are written in one command, then flushed.
        device_->Write10(0, 32, zeros.data(), static_cast<uint32_t>(zeros.size()));
        FlushCache();
        return;
    }
    default:
        // Every other medium gets BLANK of the caller's type, with the long erase wait after it.
        device_->Blank(static_cast<uint8_t>(blankingType), true, 0);
        WaitForWork(kEraseTries, true);
        return;
    }
}

void CQuillon_CdvdBurnerGrabber::QuickFormat(bool full)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const uint32_t capacity = FormatCapacity(nullptr);
    Progress(30);
    // The format type (15h for full, 13h otherwise) is shifted into the upper six bits of the type
    // byte. The block count comes from FormatCapacity.
    Format(1, capacity, static_cast<uint8_t>((full ? 0x15 : 0x13) << 2), 16);
    WaitForWork(kEraseTries, true);
    Progress(31);
}
