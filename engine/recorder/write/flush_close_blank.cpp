// The work after and instead of writing: flushing the drive cache, closing
// tracks and sessions, and erasing or formatting a medium, each with the
// drive models' rules and a unit wait on the library clock.
#include "write/quillon_writers.h"

#include "common/cquillon_exception.h"
#include "drive/quillon_try.h"
#include "mmc/mmc_bytes.h"
#include "quillon_clock.h"
#include "write/write_rules.h"

#include <cstring>
#include <vector>

using namespace Quillon;

namespace QuillonWrite {

namespace {

// The sleep handed to each WaitForUnit call in this file.
constexpr uint32_t kUnitSleepMs = 5000;
// Retry counts passed to WaitForUnit after a flush, a close, and a format or blank.
constexpr uint32_t kFlushTries = 100;
constexpr uint32_t kCloseTries = 20;
constexpr uint32_t kFormatTries = 1440;
constexpr uint32_t kSlowFlushMs = 15000;

void FormatList(uint8_t* list, uint32_t blocks, uint8_t typeAndLowBits, uint32_t parameter)
{
    std::memset(list, 0, 12);
    list[1] = 0x82; // FOV and Immed
    PutBe16(list + 2, 8);
    PutBe32(list + 4, blocks);
    list[8] = typeAndLowBits;
    PutBe24(list + 9, parameter);
}

void Close(CQuillon_CdvdBurnerGrabber& b, bool immed, uint8_t function, uint32_t track, bool discInfoWait)
{
    // Each close is followed by a wait until the unit is ready before anything else is sent.
    b.Device().CloseTrackSession(immed, function, static_cast<uint8_t>(track));
    b.WaitForUnit(kCloseTries, kUnitSleepMs, discInfoWait, true);
}

// Zeros over the first 32 blocks, so that no old volume descriptor (blocks
// 16 and on) is found after a quick reformat, which keeps the user data.
void WipeVolumeStart(CQuillon_CdvdBurnerGrabber& b, uint32_t blocks)
{
    // 32768 zero bytes are 16 blocks of 2048. With blocks 32 the loop writes at LBA 0 and at LBA
    // 16.
    std::vector<uint8_t> zeros(32768, 0);
    for (uint32_t lba = 0; lba < blocks; lba += 16)
        b.Device().Write10(lba, 16, zeros.data(), 32768);
}

} // namespace

void FlushDriveCache(CQuillon_CdvdBurnerGrabber& b, uint32_t cls)
{
    std::lock_guard<std::recursive_mutex> guard(b.Lock());
    const DriveIdentity id = b.Identity();
    CQuillon_Exception* deferred = nullptr;
    // Some models get a flush without Immed, followed by a fixed 15-second sleep.
    if (ModelFlushesWithoutImmed(id)) {
        b.Device().SynchronizeCache(false, 0, 0);
        GetClock().SleepMs(kSlowFlushMs);
    } else {
        try {
            b.Device().SynchronizeCache(true, 0, 0);
        } catch (CQuillon_Exception* e) {
            if (cls != QUILLON_MEDIUM_DVD_R)
                throw;
            // A DVD-R drive may report a failed flush for a disc it did
            // complete; the disc status decides below.
            deferred = e;
        }
    }
    // The disc-information part of the wait is skipped for DVD-RAM and for models that the rules
    // mark.
    const bool discInfo = cls != QUILLON_MEDIUM_DVD_RAM && !ModelSkipsDiscInfoWait(id);
    b.WaitForUnit(kFlushTries, kUnitSleepMs, discInfo, true);
    if (deferred) {
        QuillonDiscInformation info{};
        // The deferred error is dropped only when disc information can be read and its status is
        // 2. Otherwise the original flush error is thrown.
        const bool complete = Quillon_Try([&] { b.GetDiscInformation(&info); }).Ok() && info.discStatus == 2;
        if (!complete)
            throw deferred;
        delete deferred;
    }
}

void CloseSession(CQuillon_CdvdBurnerGrabber& b)
{
    std::lock_guard<std::recursive_mutex> guard(b.Lock());
    // Nothing is closed unless the last write ran in mode 1.
    if (b.LastWriteMode() != 1)
        return;
    const uint32_t cls = b.MediumClass();
    const uint32_t n = b.CurrentTrack();
    const bool append = b.AppendFlag();
    switch (cls) {
    case QUILLON_MEDIUM_DVD_PLUS_R: case QUILLON_MEDIUM_DVD_PLUS_R_DL:
        Close(b, true, 1, n, false);
        // Without append, DVD+R uses function 5 for the second close instead of 2.
        Close(b, true, append ? 2 : 5, 0, true);
        return;
    case QUILLON_MEDIUM_BD_R:
        Close(b, true, 1, n, false);
        Close(b, true, 2, 0, true);
        return;
    case QUILLON_MEDIUM_DVD_ROM: case QUILLON_MEDIUM_DVD_R: case QUILLON_MEDIUM_DVD_R_DL:
        // DVD-R without append gets no close here.
        if (append) {
            Close(b, true, 1, n, false);
            Close(b, true, 1, n + 1, false);
            Close(b, true, 2, n + 3, true);
        }
        return;
    case QUILLON_MEDIUM_DVD_RW_RO: case QUILLON_MEDIUM_DVD_RW_SEQ:
        if (b.Incremental())
            Close(b, true, 1, n, false); // the track an incremental run left open
        // A sequential DVD-RW is closed only when appending or after an incremental run.
        if (append || b.Incremental())
            Close(b, true, 2, 0, true);
        return;
    case QUILLON_MEDIUM_DVD_RAM: case QUILLON_MEDIUM_DVD_PLUS_RW: case QUILLON_MEDIUM_BD_RE:
        return;
    default:
        // Other media get one close with function 2. Immed is cleared only for models that the
        // rules name.
        Close(b, !ModelClosesWithoutImmed(b.Identity(), cls), 2, 0, true);
        return;
    }
}

void QuickFormatDvdRw(CQuillon_CdvdBurnerGrabber& b, bool full)
{
    std::lock_guard<std::recursive_mutex> guard(b.Lock());
    std::vector<uint8_t> caps(4096, 0);
    b.Device().ReadFormatCapacities(caps.data(), 4096);
    uint8_t list[12];
    // Uses the block count from the first capacity descriptor. The type is shifted into the upper
    // six bits of byte 8, which leaves the low bits zero, and the parameter is 16. full selects
    // type 0x15 over 0x13.
    FormatList(list, GetBe32(caps.data() + 4), static_cast<uint8_t>((full ? 0x15 : 0x13) << 2), 16);
    b.Notify(30);
    b.Device().FormatUnit(1, false, true, 0, list, sizeof(list));
    b.WaitForUnit(kFormatTries, kUnitSleepMs, false, true);
    b.Notify(31);
}

void Blank(CQuillon_CdvdBurnerGrabber& b, uint8_t type)
{
    std::lock_guard<std::recursive_mutex> guard(b.Lock());
    CQuillon_ScsiDeviceCdvdRomReader& device = b.Device();
    // The default write parameters are restored before any medium-specific step.
    b.RestoreDefaultWriteParameters();
    const uint32_t cls = b.MediumClass();
    uint8_t list[12];
    std::vector<uint8_t> caps(4096, 0);
    switch (cls) {
    case QUILLON_MEDIUM_DVD_RAM: {
        device.ReadFormatCapacities(caps.data(), 4096);
        const uint8_t* current = caps.data() + 4;
        // DVD-RAM is reformatted with the first descriptor's block count and its own low two bits,
        // and parameter 0x000800.
        FormatList(list, GetBe32(current), static_cast<uint8_t>(current[4] & 0x03), 0x000800);
        b.Notify(23);
        device.FormatUnit(1, false, true, 0, list, sizeof(list));
        b.WaitForUnit(kFormatTries, kUnitSleepMs, false, true);
        b.Notify(24);
        return;
    }
    case QUILLON_MEDIUM_DVD_PLUS_RW:
        // DVD+RW gets an all-ones block count, format type 0x26 and a zero parameter.
        FormatList(list, 0xFFFFFFFFu, 0x26 << 2, 0);
        b.Notify(21);
        device.FormatUnit(1, false, true, 0, list, sizeof(list));
        b.WaitForUnit(kFormatTries, kUnitSleepMs, true, true);
        b.Notify(22);
        // After formatting, the volume start is zeroed, then the drive cache is flushed and the
        // session closed, so the zeros reach the disc.
        WipeVolumeStart(b, 32);
        FlushDriveCache(b, cls);
        CloseSession(b);
        return;
    case QUILLON_MEDIUM_BD_RE: {
        device.ReadFormatCapacities(caps.data(), 4096);
        // caps[3] is the capacity list length, and each descriptor is 8 bytes.
        const uint32_t count = caps[3] / 8;
        const uint8_t* best = nullptr;
        // Starts at descriptor 1, skipping the first one. It keeps the type-0x30 descriptor with
        // the most blocks.
        for (uint32_t i = 1; i < count; ++i) {
            const uint8_t* d = caps.data() + 4 + 8 * i;
            if ((d[4] >> 2) == 0x30 && (!best || GetBe32(d) > GetBe32(best)))
                best = d;
        }
        if (!best)
            QUILLON_THROW(QUILLON_ERR_BAD_RESPONSE, 0, "CQuillon_CdvdBurnerGrabber::Blank(): no BD-RE format offered");
        // The chosen descriptor's block count, its whole byte 4, and its 24-bit parameter are
        // copied into the list.
        FormatList(list, GetBe32(best), best[4], GetBe24(best + 5));
        b.Notify(44);
        device.FormatUnit(1, false, true, 0, list, sizeof(list));
        b.WaitForUnit(kFormatTries, kUnitSleepMs, true, true);
        b.Notify(45);
        WipeVolumeStart(b, 32);
        FlushDriveCache(b, cls);
        return;
    }
    default:
        // Every other class uses the drive's BLANK command with the caller's type.
        device.Blank(type, true, 0);
        b.WaitForUnit(kFormatTries, kUnitSleepMs, true, true);
        return;
    }
}

} // namespace QuillonWrite
