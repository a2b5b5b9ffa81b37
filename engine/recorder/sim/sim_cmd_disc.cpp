// The simulated drive's disc-state commands: READ DISC INFORMATION, READ
// TRACK INFORMATION, READ FORMAT CAPACITIES, READ/SEND DISC STRUCTURE,
// READ(10), READ TOC and START STOP UNIT (MMC-5 §6.22, §6.27, §6.24, §6.25,
// §6.32, §6.15, §6.26, §6.39).
#include "sim/sim_drive.h"

#include "mmc/mmc_bytes.h"
#include "mmc/mmc_opcodes.h"
#include "quillon_clock.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace QuillonSim {

using namespace Quillon;

// Builds the 34-byte disc information block; the length field excludes its own two bytes. Byte 2
// packs disc status (bits 0-1), last session state (bits 2-3) and erasable (0x10). The allocation
// length from CDB bytes 7-8 goes to Answer.
CSimDrive::Outcome CSimDrive::ReadDiscInformation(const Request& r)
{
    if (!switches_.readDiscInformationSupported)
        return Check(5, 0x20, 0x00);
    uint8_t a[34] = {};
    PutBe16(a, 32);
    a[2] = static_cast<uint8_t>(medium_.DiscStatus() | (medium_.LastSessionState() << 2) |
                                (medium_.IsErasable() ? 0x10 : 0));
    a[3] = 1;
    a[4] = static_cast<uint8_t>(medium_.Sessions());
    a[5] = static_cast<uint8_t>(medium_.FirstTrackOfLastSession());
    a[6] = static_cast<uint8_t>(medium_.LastTrack());
    a[7] = 0x20; // unrestricted use
    if (medium_.IsCd()) {
        // A blank disc names its ATIP lead-in start (97:26:66) and last
        // possible lead-out (79:59:74); a closed one has neither.
        std::memset(a + 16, 0xFF, 8);
        // Status 2 keeps the 0xFF fill.
        if (medium_.DiscStatus() != 2) {
            const uint8_t times[8] = {0, 97, 26, 66, 0, 79, 59, 74};
            std::memcpy(a + 16, times, sizeof(times));
        }
    }
    return Answer(r, a, sizeof(a), GetBe16(r.cdb + 7));
}

CSimDrive::Outcome CSimDrive::ReadTrackInformation(const Request& r)
{
    // Address type 0 is a block address and type 1 a track number, where 0xFF means the invisible
    // track.
    const uint8_t addressType = r.cdb[1] & 0x03;
    const uint32_t address = GetBe32(r.cdb + 2);
    uint8_t a[36] = {};
    PutBe16(a, 34);
    if (!medium_.IsSequential()) {
        // One track spanning the medium (overwritable and pressed discs).
        if ((addressType == 1 && address != 1 && address != 0xFF) || (addressType == 0 && address >= medium_.capacity))
            return Check(5, 0x24, 0x00);
        a[2] = 1;
        a[3] = 1;
        a[5] = 4;
        a[6] = 1;
        // Restricted overwrite DVD-RW reports fixed packets of 16 blocks in bytes 20-23.
        if (medium_.profile == kProfileDvdRwRestricted) {
            a[6] |= 0x20 | 0x10; // packet, fixed packet
            PutBe32(a + 20, 16);
        }
        PutBe32(a + 24, medium_.capacity);
        // Zero capacity gives a last recorded address of 0 rather than wrapping.
        PutBe32(a + 28, medium_.capacity ? medium_.capacity - 1 : 0);
        return Answer(r, a, sizeof(a), GetBe16(r.cdb + 7));
    }
    SimTrack* t = nullptr;
    if (addressType == 1) {
        t = address == 0xFF ? medium_.InvisibleTrack() : medium_.TrackByNumber(address);
        // A CD with no track left to open (closed, or 99 tracks) answers 255
        // with its last track, whose next writable address is not valid.
        if (!t && address == 0xFF && medium_.IsCd() && !medium_.tracks.empty())
            t = &medium_.tracks.back();
    }
    else if (addressType == 0)
        for (SimTrack& c : medium_.tracks)
            if (address >= c.start && address < c.start + std::max(c.size, 1u))
                t = &c;
    if (!t)
        return Check(5, 0x24, 0x00);
    const bool open = t->state != SimTrack::kComplete;
    a[2] = static_cast<uint8_t>(t->number);
    a[3] = static_cast<uint8_t>(t->session);
    a[5] = static_cast<uint8_t>(4 | (t->damaged ? 0x20 : 0));
    // Byte 6 holds reserved (0x80) and blank (0x40), with data mode 0x0F for an open empty track
    // and 1 otherwise.
    a[6] = static_cast<uint8_t>((t->state == SimTrack::kReserved ? 0x80 : 0) |
                                (open && t->written == 0 ? 0x40 : 0) | (open && t->written == 0 ? 0x0F : 0x01));
    a[7] = open ? 0x01 : 0x00;
    PutBe32(a + 8, t->start);
    // The next writable address is valid (byte 7) only on an open track.
    PutBe32(a + 12, open ? t->start + t->written : 0);
    // Session and raw writing on a blank CD begin with track 1's pre-gap.
    if (medium_.IsCd() && open && t->number == 1 && t->written == 0 &&
        (page05_.writeType == 2 || page05_.writeType == 3))
        PutBe32(a + 12, static_cast<uint32_t>(-150));
    // min keeps free blocks at zero when written exceeds size.
    PutBe32(a + 16, open ? t->size - std::min(t->written, t->size) : 0);
    PutBe32(a + 24, t->size);
    // Last recorded address is 0 for an unwritten track.
    PutBe32(a + 28, t->written ? t->start + t->written - 1 : 0);
    return Answer(r, a, sizeof(a), GetBe16(r.cdb + 7));
}

CSimDrive::Outcome CSimDrive::ReadFormatCapacities(const Request& r)
{
    // A four-byte header followed by 8-byte descriptors: block count, type byte, 24-bit parameter.
    // Byte 3 becomes the list length; for example, DVD-RW gives one current descriptor and four
    // format ones, so byte 3 is 40.
    std::vector<uint8_t> a(4);
    auto descriptor = [&a](uint32_t blocks, uint8_t typeByte, uint32_t parameter) {
        uint8_t d[8];
        PutBe32(d, blocks);
        d[4] = typeByte;
        PutBe24(d + 5, parameter);
        a.insert(a.end(), d, d + 8);
    };
    const uint32_t cap = medium_.capacity;
    const bool formatted = medium_.IsOverwritable() ? medium_.formatted : false;
    // Current descriptor: type 2 when formatted, 1 when not; media that are not overwritable
    // always report unformatted.
    descriptor(cap, formatted ? 0x02 : 0x01, kBlockSize);
    switch (medium_.profile) {
    case kProfileDvdPlusRw:
        // Format descriptors hold the format type in the upper six bits of byte 4, hence the shift
        // by 2.
        descriptor(cap, 0x26 << 2, 0);
        break;
    case kProfileDvdRwSequential: case kProfileDvdRwRestricted:
        descriptor(cap, 0x00 << 2, 16);
        descriptor(cap, 0x10 << 2, 16);
        descriptor(cap, 0x13 << 2, 16);
        descriptor(cap, 0x15 << 2, 16);
        break;
    case kProfileDvdRam:
        descriptor(cap, 0x00 << 2, kBlockSize);
        break;
    default:
        break;
    }
    a[3] = static_cast<uint8_t>(a.size() - 4);
    return Answer(r, a.data(), static_cast<uint32_t>(a.size()), GetBe16(r.cdb + 7));
}

CSimDrive::Outcome CSimDrive::ReadDiscStructure(const Request& r)
{
    const uint8_t mediaType = r.cdb[1] & 0x0F;
    const uint8_t format = r.cdb[7];
    // Only non-CD media with media type 0 are answered.
    if (medium_.IsCd() || mediaType != 0)
        return Check(5, 0x24, 0x00);
    std::vector<uint8_t> a;
    if (format == 0x00) {
        // Format 0 returns 2048 bytes of physical format information; the length field counts them
        // plus the two header bytes after it.
        a.assign(4 + 2048, 0);
        PutBe16(a.data(), 2048 + 2);
        uint8_t* pfi = a.data() + 4;
        pfi[1] = 0x02;                                   // 120 mm disc
        // Above 2400000 blocks the layer byte takes 0x21 instead of 0x01.
        pfi[2] = medium_.capacity > 2400000 ? 0x21 : 0x01; // layers
        // The data area starts at 0x030000 and ends at that start plus capacity minus 1.
        PutBe32(pfi + 4, 0x030000);
        PutBe32(pfi + 8, 0x030000 + medium_.capacity - 1);
    } else if (format == 0x20 && medium_.profile == kProfileDvdPlusRDl) {
        a.assign(12, 0);
        PutBe16(a.data(), 0x000A);
        // Format 0x20 on DVD+R DL: bit 0x80 of byte 4 shows that the layer 0 size is fixed, and
        // bytes 8-11 hold the layer 0 capacity.
        a[4] = medium_.l0Fixed ? 0x80 : 0x00;
        PutBe32(a.data() + 8, medium_.l0Capacity);
    } else {
        return Check(5, 0x24, 0x00);
    }
    // The allocation length here comes from CDB bytes 8-9, not 7-8.
    return Answer(r, a.data(), static_cast<uint32_t>(a.size()), GetBe16(r.cdb + 8));
}

CSimDrive::Outcome CSimDrive::SendDiscStructure(const Request& r)
{
    if (r.cdb[7] != 0x20 || medium_.profile != kProfileDvdPlusRDl)
        return Check(5, 0x24, 0x00);
    // A short parameter list or a missing buffer is refused with 5/1A/00.
    if (GetBe16(r.cdb + 8) < 12 || r.length < 12 || !r.buffer)
        return Check(5, 0x1A, 0x00);
    // The layer 0 size can change only while it is unfixed and before anything is recorded.
    if (medium_.l0Fixed || medium_.RecordedEnd() > 0)
        return Check(5, 0x2C, 0x00);
    // Only bytes 8-11 of the parameter list are used.
    medium_.l0Capacity = GetBe32(r.buffer + 8);
    return Outcome{};
}

CSimDrive::Outcome CSimDrive::Read10(const Request& r)
{
    const uint32_t lba = GetBe32(r.cdb + 2);
    const uint32_t blocks = GetBe16(r.cdb + 7);
    // Checks run in this order: the transfer fits the host buffer, it lies within capacity, and on
    // sequential media it ends by the recorded end unless readPastEndGivesZeros is set.
    if (static_cast<uint64_t>(blocks) * kBlockSize > r.length)
        return Check(5, 0x24, 0x00);
    if (static_cast<uint64_t>(lba) + blocks > medium_.capacity)
        return Check(5, 0x21, 0x00);
    if (medium_.IsSequential() && lba + blocks > medium_.RecordedEnd() && !switches_.readPastEndGivesZeros)
        return Check(5, 0x21, 0x00);
    if (!medium_.ReadBlocks(lba, blocks, r.buffer))
        return Check(3, 0x11, 0x00); // unrecovered read error
    // What the drive still holds in its cache is what a read returns.
    for (const CachedWrite& w : cache_) {
        if (w.stored)
            continue; // already in the image
        const uint32_t wBlocks = w.blocks;
        // Overlap of the read with a cached write. Example: reading 10 blocks at 100 with 20
        // cached at 105 copies blocks 105-109 to buffer offset 5. Later cache entries overwrite
        // earlier ones.
        const uint32_t from = std::max(lba, w.lba);
        const uint32_t to = std::min(lba + blocks, w.lba + wBlocks);
        if (from < to)
            std::memcpy(r.buffer + static_cast<size_t>(from - lba) * kBlockSize,
                        w.data.data() + static_cast<size_t>(from - w.lba) * kBlockSize,
                        static_cast<size_t>(to - from) * kBlockSize);
    }
    Outcome o;
    o.filled = blocks * kBlockSize;
    return o;
}

namespace {

void PutMsf(uint8_t* p, uint32_t lba)
{
    // Binary, not BCD, minute, second and frame with the 150-block offset: lba 0 is 00:02:00, and
    // 12000 gives 12150 frames, which is 02:42:00.
    const uint32_t f = lba + 150;
    p[0] = static_cast<uint8_t>(f / 4500);
    p[1] = static_cast<uint8_t>(f / 75 % 60);
    p[2] = static_cast<uint8_t>(f % 75);
}

} // namespace

// ADR 1 and the control of the track a table-of-contents item names: 4
// for data, 0 for audio (the lead-out and the pointers take track 1's).
uint8_t CSimDrive::ControlAdr(uint8_t point) const
{
    // With no recorded CD tracks, every item reads as ADR 1 with data control.
    const std::vector<SimCdTrack>& tracks = medium_.cd.tracks;
    if (tracks.empty())
        return 0x14;
    // Track 1 is the default and A1, A2 and AA take the last track; a track whose number matches
    // the point replaces either.
    const SimCdTrack* t = &tracks.front();
    if (point == 0xA1 || point == 0xA2 || point == 0xAA)
        t = &tracks.back();
    for (const SimCdTrack& c : tracks)
        if (c.number == point)
            t = &c;
    return static_cast<uint8_t>(0x10 | t->control);
}

CSimDrive::Outcome CSimDrive::ReadToc(const Request& r)
{
    // CD media only: format 0 (MMC-5 §6.26.2.3) and the full TOC, format 2
    // (§6.26.2.5), over the complete tracks of one session.
    if (!medium_.IsCd())
        return Check(5, 0x24, 0x00);
    const uint8_t format = r.cdb[2] & 0x0F;
    // Only complete tracks are listed; open and reserved ones are left out.
    std::vector<const SimTrack*> done;
    for (const SimTrack& t : medium_.tracks)
        if (t.state == SimTrack::kComplete)
            done.push_back(&t);
    if ((format != 0 && format != 2) || done.empty())
        return Check(5, 0x24, 0x00);
    // The lead-out follows the last complete track.
    const uint32_t leadOut = done.back()->start + done.back()->size;
    std::vector<uint8_t> a(4);
    if (format == 2) {
        // Full TOC descriptors are 11 bytes: session 1, ADR/control, TNO 0 and POINT, with PMIN,
        // PSEC and PFRAME in bytes 8-10, all binary.
        auto descriptor = [&a, this](uint8_t point, uint8_t pmin, uint8_t psec, uint8_t pframe) {
            const uint8_t d[11] = {1, ControlAdr(point), 0, point, 0, 0, 0, 0, pmin, psec, pframe};
            a.insert(a.end(), d, d + 11);
        };
        // A0 names the first track, A1 the last and A2 the lead-out position.
        descriptor(0xA0, static_cast<uint8_t>(done.front()->number), 0x00, 0);
        descriptor(0xA1, static_cast<uint8_t>(done.back()->number), 0, 0);
        uint8_t msf[3];
        PutMsf(msf, leadOut);
        descriptor(0xA2, msf[0], msf[1], msf[2]);
        for (const SimTrack* t : done) {
            PutMsf(msf, t->start);
            descriptor(static_cast<uint8_t>(t->number), msf[0], msf[1], msf[2]);
        }
        // First and last session numbers are both 1.
        a[2] = a[3] = 1;
    } else {
        // The MSF bit chooses between bytes 5-7 as MSF and bytes 4-7 as a block address.
        const bool msf = r.cdb[1] & 0x02;
        auto entry = [&](uint8_t point, uint32_t lba) {
            uint8_t e[8] = {0, ControlAdr(point), point, 0, 0, 0, 0, 0};
            if (msf)
                PutMsf(e + 5, lba);
            else
                PutBe32(e + 4, lba);
            a.insert(a.end(), e, e + 8);
        };
        for (const SimTrack* t : done)
            entry(static_cast<uint8_t>(t->number), t->start);
        // The lead-out entry AA closes the list; bytes 2-3 give the first and last track numbers.
        entry(0xAA, leadOut);
        a[2] = static_cast<uint8_t>(done.front()->number);
        a[3] = static_cast<uint8_t>(done.back()->number);
    }
    // The data length excludes its own two bytes.
    PutBe16(a.data(), static_cast<uint32_t>(a.size() - 2));
    return Answer(r, a.data(), static_cast<uint32_t>(a.size()), GetBe16(r.cdb + 7));
}

CSimDrive::Outcome CSimDrive::ReadCd(const Request& r)
{
    // Mode 1 sectors of the image with sync and header (MMC-5 §6.19); the
    // user data is the image's block.
    if (!medium_.IsCd())
        return Check(5, 0x24, 0x00);
    const uint32_t lba = GetBe32(r.cdb + 2);
    // The transfer length is 24 bits in CDB bytes 6-8, and each block takes 2352 bytes of the
    // buffer.
    const uint32_t blocks = GetBe24(r.cdb + 6);
    // A transfer too large for the buffer or running past the recorded end is refused.
    if (static_cast<uint64_t>(blocks) * 2352 > r.length || lba + blocks > medium_.RecordedEnd())
        return Check(5, 0x21, 0x00);
    std::vector<uint8_t> user(kBlockSize);
    for (uint32_t i = 0; i < blocks; ++i) {
        uint8_t* sector = r.buffer + static_cast<size_t>(i) * 2352;
        // A sector the drive recorded whole is read as it stands.
        if (!medium_.cd.tracks.empty() && medium_.cd.ReadSector(static_cast<int32_t>(lba + i), sector))
            continue;
        std::memset(sector, 0, 2352);
        // Otherwise it builds a mode 1 sector: the sync field, a BCD header made from PutMsf's
        // binary values, mode byte 1 and the image block as user data. The bytes after the user
        // data remain zero.
        std::memset(sector + 1, 0xFF, 10);
        uint8_t msf[3];
        PutMsf(msf, lba + i);
        for (int k = 0; k < 3; ++k)
            sector[12 + k] = static_cast<uint8_t>((msf[k] / 10) << 4 | (msf[k] % 10));
        sector[15] = 1;
        if (!medium_.ReadBlocks(lba + i, 1, user.data()))
            return Check(3, 0x11, 0x00);
        std::memcpy(sector + 16, user.data(), kBlockSize);
    }
    Outcome o;
    o.filled = blocks * 2352;
    return o;
}

CSimDrive::Outcome CSimDrive::StartStopUnit(const Request& r)
{
    // CDB byte 4: bit 0 is start and bit 1 is load/eject; without load/eject the command does
    // nothing.
    const bool start = r.cdb[4] & 0x01;
    const bool loadEject = r.cdb[4] & 0x02;
    if (!loadEject)
        return Outcome{};
    if (!start) {
        // This runs before Unload, so cached writes are handled while the medium is still there.
        FlushCache(0);
        const bool hadMedium = medium_.Present();
        medium_.Unload();
        trayOpen_ = true;
        // A disc change is counted and event 3 queued only when a medium was there.
        if (hadMedium) {
            ++discSerial_;
            pendingEvents_.push_back(3);
        }
        // Ejecting always asks for a save, even with an empty tray.
        saveWanted_ = true;
        return Outcome{};
    }
    // Loading only closes the tray; nothing here loads a medium.
    trayOpen_ = false;
    return Outcome{};
}

} // namespace QuillonSim
