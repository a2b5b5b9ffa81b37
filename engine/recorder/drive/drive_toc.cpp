// The table of contents of the loaded disc. DVD and BD media (recognised by
// READ DISC STRUCTURE, MMC-5 §6.22) get one data track whose end is the
// recorded volume; CD media are read with READ TOC (§6.26).
#include "drive/cquillon_cdvdburnergrabber.h"

#include "common/cquillon_exception.h"
#include "drive/quillon_try.h"
#include "mmc/mmc_bytes.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

using namespace Quillon;

namespace {

// Held in an atomic so the C setter and the getter below can run on different threads without a
// data race. It reads 0 until Quillon_SetTocReadFlag stores another value.
std::atomic<uint8_t> g_tocReadFlag{0};

constexpr uint16_t kAnswerSize = 4096;
// Also the number of 2048-byte blocks asked for in one READ(10) while searching for the primary
// descriptor.
constexpr uint32_t kVolumeArea = 16; // blocks 16-31 hold the volume descriptors

// Converts an LBA to minute/second/frame at 75 frames per second, with the 150-frame offset of MSF
// addressing. Example: LBA 0 gives 00:02:00; LBA 1000 gives 1150 frames, that is 00:15:25.
void ToMsf(int32_t lba, uint8_t* msf)
{
    const int32_t frames = lba + 150;
    msf[0] = static_cast<uint8_t>(frames / (75 * 60));
    msf[1] = static_cast<uint8_t>(frames / 75 % 60);
    msf[2] = static_cast<uint8_t>(frames % 75);
}

// The top byte is widened to uint32_t before the 24-bit shift, so it cannot shift into the sign
// bit of an int.
uint32_t Le32(const uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

} // namespace

uint8_t Quillon_TocReadFlag()
{
    return g_tocReadFlag.load();
}

extern "C" void QUILLON_CALL Quillon_SetTocReadFlag(uint8_t flag)
{
    g_tocReadFlag.store(flag);
}

// Returns the volume space size, in 2048-byte blocks, of the first primary descriptor at or after
// block 16. It throws when none comes before a set terminator or the end of the blocks read.
uint32_t CQuillon_CdvdBurnerGrabber::RecordedVolumeBlocks()
{
    // An ISO 9660 primary volume descriptor (type 1, "CD001") names the
    // volume space size (ECMA-119 §8.4.8, both-endian at 80).
    std::vector<uint8_t> area(kVolumeArea * 2048, 0);
    uint32_t blocks = kVolumeArea;
    // Reading all sixteen blocks can fail on a short recorded area. The retry reads block 16
    // alone; if that also throws, the exception leaves this method.
    if (!Quillon_Try([&] { device_->Read10(false, 16, kVolumeArea, area.data(), uint32_t(area.size())); }).Ok()) {
        blocks = 1;
        device_->Read10(false, 16, 1, area.data(), 2048);
    }
    for (uint32_t i = 0; i < blocks; ++i) {
        const uint8_t* d = area.data() + i * 2048;
        if (std::memcmp(d + 1, "CD001", 5) != 0)
            continue;
        // Le32 at 80 takes the little-endian half of the both-endian field.
        if (d[0] == 1)
            return Le32(d + 80);
        // Type 255 is the set terminator, so no primary descriptor can follow.
        if (d[0] == 255)
            break;
    }
    QUILLON_THROW(QUILLON_ERR_BAD_RESPONSE, 0,
                  "CQuillon_CdvdBurnerGrabber::ReadTOCForDVD(): no ISO 9660 volume at block 16");
}

// Fills one session with one mode-1 data track from LBA 0 to the volume's last block, e.g. 100000
// blocks gives lastLba 99999. Fields not set here keep what the caller left, and the C entry point
// zeroes them first.
void CQuillon_CdvdBurnerGrabber::ReadTocForDvd(QuillonToc* toc)
{
    const uint32_t volume = RecordedVolumeBlocks();
    toc->filled = 1;
    toc->dvd = 1;
    toc->sessions = 1;
    toc->trackCount = 1;
    QuillonTocEntry& e = toc->tracks[0];
    e.filled = 1;
    e.track = 1;
    e.session = 1;
    e.startLba = 0;
    ToMsf(0, e.startMsf);
    e.lastLba = static_cast<int32_t>(volume) - 1;
    ToMsf(e.lastLba, e.lastMsf);
    e.dataTrack = 1;
    e.copyPermitted = 1;
    e.dataMode = 1;
    e.blockSize = 2048;
    e.pregapStart = 0;
    // These raw bytes copy the layout of a full-TOC descriptor. FillTrackFlags would read 14h as
    // ADR 1 with the data bit set.
    uint8_t* raw = toc->trackRaw[0];
    raw[0] = 1;    // session
    raw[1] = 0x14; // data track, ADR 1
    raw[3] = 1;    // point
}

namespace {

// Inverse of ToMsf: 00:02:00 gives LBA 0, and 00:00:00 gives -150.
int32_t MsfToLba(const uint8_t* msf)
{
    return (msf[0] * 60 + msf[1]) * 75 + msf[2] - 150;
}

// ADR is the high nibble and control the low. 14h is a data track without copy permission, while
// 10h is audio. The four-channel and pre-emphasis bits count only for audio.
void FillTrackFlags(QuillonTocEntry& e, uint8_t adrControl)
{
    const uint8_t control = adrControl & 0x0F;
    e.adr2 = (adrControl >> 4) == 2;
    e.adr3 = (adrControl >> 4) == 3;
    e.dataTrack = (control >> 2) & 1;
    e.audioTrack = !e.dataTrack;
    e.fourChannel = e.audioTrack ? (control >> 3) & 1 : 0;
    e.preEmphasis = e.audioTrack ? control & 1 : 0;
    e.copyPermitted = (control >> 1) & 1;
}

} // namespace

// Needs dataTrack and startLba already set.
void CQuillon_CdvdBurnerGrabber::ReadCdTrackMode(QuillonTocEntry& e)
{
    if (!e.dataTrack) {
        e.blockSize = 2352;
        return;
    }
    // The header of the track's first sector names its mode; a mode 2
    // subheader names the form (bit 5 of its third byte).
    std::vector<uint8_t> sector(2352, 0);
    const bool read = Quillon_Try([&] {
                          device_->ReadCd(0, static_cast<uint32_t>(e.startLba), 1, 0xF8, 0, sector.data(), 2352);
                      }).Ok();
    // Byte 15 is the mode byte after the 12-byte sync and 3-byte address. An unreadable sector is
    // taken as mode 1, and any mode other than 2 is treated as mode 1.
    const uint8_t mode = read ? sector[15] : 1;
    e.dataMode = mode == 2 ? 2 : 1;
    if (e.dataMode == 2) {
        // Byte 18 is the third subheader byte, since the subheader starts at 16.
        e.form = (sector[18] & 0x20) ? 2 : 1;
        e.blockSize = e.form == 2 ? 2324 : 2048;
    } else {
        e.blockSize = 2048;
    }
}

// Builds the TOC from the full TOC (format 2, MSF). It returns false when the command fails or a
// session lacks its A0h, A1h or A2h point, and ReadTocForCd then falls back to format 0. A
// malformed answer throws instead.
bool CQuillon_CdvdBurnerGrabber::ReadFullTocForCd(QuillonToc* toc)
{
    std::vector<uint8_t> a(kAnswerSize, 0);
    if (!Quillon_Try([&] { device_->ReadTocPmaAtip(true, 2, 1, a.data(), kAnswerSize); }).Ok())
        return false;
    // The length field counts the bytes after itself, hence the 2. Example: a length of 46 gives
    // size 48 and (48 - 4) / 11 = 4 descriptors.
    const uint32_t size = std::min<uint32_t>(GetBe16(a.data()) + 2, kAnswerSize);
    if (size < 4 + 11)
        QUILLON_THROW(QUILLON_ERR_BAD_RESPONSE, 0,
                      "CQuillon_CdvdBurnerGrabber::ReadTOCForCD(): TOC size %ld UCHARs, expected at least %ld UCHARs",
                      static_cast<long>(size), 15L);
    const uint32_t count = std::min<uint32_t>((size - 4) / 11, 401);
    // Every session needs its first-track, last-track and lead-out points.
    uint8_t sessions = 0;
    // Indexed by session. Sessions above 99 are folded onto 99, so these 100-slot arrays cannot
    // overrun.
    int32_t leadOut[100] = {};
    uint8_t points[100] = {};
    int32_t nextArea[100] = {};
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* d = a.data() + 4 + i * 11;
        static const uint8_t zero[11] = {};
        if (std::memcmp(d, zero, 11) == 0)
            QUILLON_THROW(QUILLON_ERR_BAD_RESPONSE, 0, "CQuillon_CdvdBurnerGrabber::ReadTOCForCD(): Entry %ld all zeroes",
                          static_cast<long>(i));
        const uint8_t s = std::min<uint8_t>(d[0], 99);
        sessions = std::max(sessions, s);
        // A0h sets bit 1, A1h bit 2 and A2h bit 4, so a complete session has mask 7.
        if (d[3] == 0xA0)
            points[s] |= 1;
        else if (d[3] == 0xA1)
            points[s] |= 2;
        else if (d[3] == 0xA2) {
            points[s] |= 4;
            leadOut[s] = MsfToLba(d + 8);
        } else if (d[3] == 0xB0)
            nextArea[s] = MsfToLba(d + 4);
        // Raw descriptors are kept before the completeness check, so a false return can leave them
        // written.
        std::memcpy(toc->raw[i], d, 11);
    }
    for (uint8_t s = 1; s <= sessions; ++s)
        if (points[s] != 7)
            return false;
    toc->rawCount = static_cast<uint8_t>(std::min<uint32_t>(count, 255));
    toc->sessions = sessions;
    uint32_t n = 0;
    // Only points 1-99 are tracks, taken in answer order, at most 100.
    for (uint32_t i = 0; i < count && n < 100; ++i) {
        const uint8_t* d = a.data() + 4 + i * 11;
        if (d[3] < 1 || d[3] > 99)
            continue;
        QuillonTocEntry& e = toc->tracks[n];
        e.filled = 1;
        e.track = d[3];
        e.session = d[0];
        e.startLba = MsfToLba(d + 8);
        std::memcpy(e.startMsf, d + 8, 3);
        FillTrackFlags(e, d[1]);
        std::memcpy(toc->trackRaw[n], d, 11);
        // A later session's first track takes the previous session's B0h address when present.
        // Otherwise pregapStart stays 0 and is filled in the next loop.
        if (n == 0)
            e.pregapStart = -150;
        else if (toc->tracks[n - 1].session != e.session && nextArea[toc->tracks[n - 1].session])
            e.pregapStart = nextArea[toc->tracks[n - 1].session];
        ++n;
    }
    for (uint32_t k = 0; k < n; ++k) {
        QuillonTocEntry& e = toc->tracks[k];
        const bool nextInSession = k + 1 < n && toc->tracks[k + 1].session == e.session;
        // A track ends one block before the next track of its session, or before its session's
        // lead-out. Example: tracks at 0 and 20000 with lead-out 30000 end at 19999 and 29999.
        e.lastLba = (nextInSession ? toc->tracks[k + 1].startLba : leadOut[std::min<uint8_t>(e.session, 99)]) - 1;
        ToMsf(e.lastLba, e.lastMsf);
        if (k > 0 && e.pregapStart == 0)
            e.pregapStart = toc->tracks[k - 1].lastLba + 1;
        ReadCdTrackMode(e);
    }
    toc->trackCount = static_cast<uint8_t>(n);
    toc->filled = 1;
    return true;
}

void CQuillon_CdvdBurnerGrabber::ReadTocForCd(QuillonToc* toc)
{
    if (ReadFullTocForCd(toc))
        return;
    // Clears what the failed full-TOC attempt may have written.
    std::memset(toc, 0, sizeof(*toc));
    // Format 0: one 8-byte entry per track and the lead-out AAh.
    std::vector<uint8_t> a(kAnswerSize, 0);
    device_->ReadTocPmaAtip(false, 0, 0, a.data(), kAnswerSize);
    const uint32_t size = GetBe16(a.data()) + 2;
    // The 4-byte header plus one track descriptor and the lead-out descriptor.
    if (size < 4 + 16)
        QUILLON_THROW(QUILLON_ERR_BAD_RESPONSE, 0,
                      "CQuillon_CdvdBurnerGrabber::ReadTOCForCD(): TOC format 0 size %ld UCHARs, expected at least %ld UCHARs",
                      static_cast<long>(size), 20L);
    const uint32_t entries = std::min<uint32_t>((std::min<uint32_t>(size, kAnswerSize) - 4) / 8, 100);
    int32_t leadOut = -1;
    for (uint32_t i = 0; i < entries; ++i)
        if (a[4 + i * 8 + 2] == 0xAA)
            leadOut = static_cast<int32_t>(GetBe32(a.data() + 4 + i * 8 + 4));
    if (leadOut < 0)
        QUILLON_THROW(QUILLON_ERR_BAD_RESPONSE, 0,
                      "CQuillon_CdvdBurnerGrabber::ReadTOCForCD(): Lead-out track not found for TOC format 0");
    toc->filled = 1;
    toc->sessions = 1;
    uint32_t n = 0;
    for (uint32_t i = 0; i < entries; ++i) {
        const uint8_t* d = a.data() + 4 + i * 8;
        if (d[2] == 0xAA)
            continue;
        QuillonTocEntry& e = toc->tracks[n];
        e.filled = 1;
        e.track = d[2];
        e.session = 1;
        e.startLba = static_cast<int32_t>(GetBe32(d + 4));
        ToMsf(e.startLba, e.startMsf);
        // For the track just before AAh, the next descriptor is the lead-out itself.
        const int32_t next = (i + 1 < entries) ? static_cast<int32_t>(GetBe32(d + 8 + 4)) : leadOut;
        e.lastLba = next - 1;
        ToMsf(e.lastLba, e.lastMsf);
        FillTrackFlags(e, d[1]);
        ReadCdTrackMode(e);
        e.pregapStart = n == 0 ? -150 : toc->tracks[n - 1].lastLba + 1;
        uint8_t* raw = toc->trackRaw[n];
        raw[0] = 1;
        raw[1] = d[1];
        raw[3] = d[2];
        ++n;
    }
    toc->trackCount = static_cast<uint8_t>(n);
}

// Only whether READ DISC STRUCTURE succeeds matters, and its answer bytes are not read. The second
// probe runs only if the first fails, and any failure of both leads to the CD path.
void CQuillon_CdvdBurnerGrabber::ReadTOC(QuillonToc* toc)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    std::vector<uint8_t> a(4 + 2048, 0);
    const bool dvd = Quillon_Try([&] { device_->ReadDiscStructure(0, 0, 0, 0, 0, a.data(), uint16_t(a.size())); }).Ok();
    const bool bd = !dvd && Quillon_Try([&] {
                                device_->ReadDiscStructure(1, 0, 0, 0, 0, a.data(), uint16_t(a.size()));
                            }).Ok();
    if (dvd || bd)
        ReadTocForDvd(toc);
    else
        ReadTocForCd(toc);
}

// Leaves an empty label when block 16 is not a primary descriptor; a failed read throws.
void CQuillon_CdvdBurnerGrabber::ReadVolumeLabel(char* label, uint32_t size)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!label || size == 0)
        return;
    label[0] = 0;
    std::vector<uint8_t> block(2048, 0);
    device_->Read10(false, 16, 1, block.data(), 2048);
    if (block[0] != 1 || std::memcmp(block.data() + 1, "CD001", 5) != 0)
        return;
    // The volume identifier: 32 d-characters padded with blanks (ECMA-119 §8.4.6).
    uint32_t n = 32;
    // Example: "DATA" followed by 28 blanks gives n = 4.
    while (n > 0 && (block[40 + n - 1] == ' ' || block[40 + n - 1] == 0))
        --n;
    // Leaves room for the terminator, so with size 3 "DATA" becomes "DA".
    n = std::min(n, size - 1);
    std::memcpy(label, block.data() + 40, n);
    label[n] = 0;
}
