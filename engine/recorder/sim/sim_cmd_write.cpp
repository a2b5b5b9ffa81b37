// The simulated drive's recording commands: WRITE(10), SYNCHRONIZE CACHE,
// RESERVE TRACK, CLOSE TRACK/SESSION, BLANK and FORMAT UNIT (MMC-5 §6.44,
// §6.41, §6.31, §6.3, §6.2, §6.5), with the volatile write cache.
#include "sim/sim_drive.h"

#include "mmc/mmc_bytes.h"
#include "mmc/mmc_opcodes.h"

#include <algorithm>
#include <cstring>

namespace QuillonSim {

using namespace Quillon;

namespace {

// At most this many data buffers are kept for reuse by writes that are cached, not stored.
constexpr size_t kSpareBuffers = 8;

} // namespace

// Write10 asks this for each write. When true, data goes into the image at once and the cache
// entry keeps only its runs. Otherwise a copy waits in the cache for FlushCache.
bool CSimDrive::StoresWrites() const
{
    // Sequential DVD media are recorded only past their recorded end, where
    // the image holds holes; a minimal blank leaves the old data there.
    return medium_.IsSequential() && !medium_.IsCd() && !medium_.minimallyBlanked;
}

bool CSimDrive::StoreWrite(const Request& r, uint32_t lba, uint32_t blocks)
{
    // A buffer that starts with data is stored before it is scanned: the scan
    // then reads it from this core's cache. Zero blocks in it are punched
    // out again afterwards, so the image stays sparse.
    uint64_t head = 0;
    // Only the first 8 bytes decide. A buffer that starts with zero bytes is scanned before it is
    // stored.
    if (blocks)
        std::memcpy(&head, r.buffer, sizeof(head));
    if (head && !writeScan_.done) {
        // Stored as one data run first; the zero runs are then punched out. For example, runs of 3
        // data, 2 zero and 1 data at lba 100 punch blocks 103 and 104.
        if (!medium_.StoreRuns(lba, {SimMedium::Run{blocks, false}}, r.buffer))
            return false;
        for (const SimMedium::Run& run : ScanWrite(r).runs) {
            if (run.zero && !medium_.PunchBlocks(lba, run.blocks))
                return false;
            lba += run.blocks;
        }
        return true;
    }
    return medium_.StoreRuns(lba, ScanWrite(r).runs, r.buffer);
}

// Works from the oldest entry until cachedBytes_ is at most keepBytes, so 0 empties the cache. A
// failed entry is still removed, so its failure is reported once.
bool CSimDrive::FlushCache(size_t keepBytes)
{
    bool recorded = true;
    while (!cache_.empty() && cachedBytes_ > keepBytes) {
        CachedWrite& w = cache_.front();
        if (w.stored) {
            medium_.NoteRuns(w.lba, w.runs);
        } else {
            // The image file failing (a full disk) is the disc failing: the
            // data never got there, and the drive must say so.
            if (!medium_.WriteBlocks(w.lba, w.blocks, w.data.data()))
                recorded = false;
            // A burn sends a million writes of one size: their buffers go round.
            if (spareBuffers_.size() < kSpareBuffers)
                spareBuffers_.push_back(std::move(w.data));
        }
        // Each entry is counted as blocks times the block size, the same amount Write10 added as
        // r.length, because Write10 requires the two to be equal.
        cachedBytes_ -= static_cast<size_t>(w.blocks) * kBlockSize;
        cache_.pop_front();
    }
    return recorded;
}

void CSimDrive::DiscardCache(bool rollBack)
{
    // Works newest first. Stored blocks are punched from the image; unstored copies are simply
    // dropped. With rollBack, track written counts are undone, and an incomplete track that drops
    // to 0 becomes invisible again.
    for (auto it = cache_.rbegin(); it != cache_.rend(); ++it) {
        if (it->stored)
            medium_.PunchBlocks(it->lba, it->blocks);
        SimTrack* t = rollBack && it->trackNumber ? medium_.TrackByNumber(it->trackNumber) : nullptr;
        if (!t)
            continue;
        t->written -= std::min(it->blocks, t->written);
        if (t->written == 0 && t->state == SimTrack::kIncomplete)
            t->state = SimTrack::kInvisible;
    }
    cache_.clear();
    cachedBytes_ = 0;
}

void CSimDrive::CompleteFullReservations()
{
    bool completed = false;
    for (SimTrack& t : medium_.tracks)
        if (t.state == SimTrack::kReserved && t.written >= t.size) {
            t.state = SimTrack::kComplete;
            completed = true;
        }
    // A disc-at-once recording closes the disc (DVD-R, DVD-RW).
    if (completed && medium_.IsDvdRFamily()) {
        auto& tracks = medium_.tracks;
        tracks.erase(std::remove_if(tracks.begin(), tracks.end(),
                                    [](const SimTrack& t) {
                                        // Once a DVD-R family disc has completed a reservation,
                                        // invisible tracks with nothing written are removed, so no
                                        // writable track remains.
                                        return t.state == SimTrack::kInvisible && t.written == 0;
                                    }),
                     tracks.end());
    }
}

CSimDrive::Outcome CSimDrive::Write10(const Request& r)
{
    if (medium_.IsCd())
        return WriteCd(r);
    const uint32_t lba = GetBe32(r.cdb + 2);
    const uint32_t blocks = GetBe16(r.cdb + 7);
    // The transfer length must equal blocks times the block size exactly, and a buffer must be
    // given.
    if (static_cast<uint64_t>(blocks) * kBlockSize != r.length || !r.buffer)
        return Check(5, 0x24, 0x00);
    if (!medium_.IsWritable())
        return Check(5, 0x27, 0x00);
    uint8_t asc = 0;
    // Checked again at every write, because the disc may have changed since MODE SELECT.
    if (WriteTypeRefused(page05_, &asc))
        return Check(5, asc, 0x00);
    // The 64-bit sum keeps a large lba from wrapping. A write past capacity answers 63h.
    if (static_cast<uint64_t>(lba) + blocks > medium_.capacity)
        return Check(5, 0x63, 0x00);

    SimTrack* track = nullptr;
    if (medium_.IsSequential()) {
        SimTrack* t = nullptr;
        // The write must start at a non-complete track's next writable address, start plus
        // written; the last track that matches is used. For example, start 0 with 500 written
        // needs lba 500.
        for (SimTrack& c : medium_.tracks)
            if (c.state != SimTrack::kComplete && c.start + c.written == lba)
                t = &c;
        if (!t)
            return Check(5, 0x21, 0x02);
        // On DVD-R family media, write type 2 is only allowed into a reserved track.
        if (medium_.IsDvdRFamily() && page05_.writeType == 2 && t->state != SimTrack::kReserved)
            return Check(5, 0x2C, 0x00);
        if (static_cast<uint64_t>(t->written) + blocks > t->size)
            return Check(5, 0x21, 0x00);
        // A test write passes every check but records, counts and caches nothing.
        if (page05_.testWrite)
            return Outcome{};
        track = t;
    } else {
        if (page05_.testWrite)
            return Outcome{};
        medium_.formatted = true; // DVD+RW drives format in the background on a first write
    }
    // Fields in order: lba, track number (0 without a track), blocks, stored, runs, data.
    CachedWrite w{lba, track ? track->number : 0, blocks, StoresWrites(), {}, {}};
    if (w.stored) {
        // Straight from the host's buffer: no copy to make, and none to read
        // back at the flush. A failed host write records nothing.
        if (!StoreWrite(r, lba, blocks)) {
            // Whatever was partly stored is punched back to holes, and the command answers 3/0C.
            medium_.PunchBlocks(lba, blocks);
            return Check(3, 0x0C, 0x00);
        }
        w.runs = writeScan_.runs;
    } else {
        // A spare buffer is reused, so assign can reuse its capacity.
        if (!spareBuffers_.empty()) {
            w.data = std::move(spareBuffers_.back());
            spareBuffers_.pop_back();
        }
        w.data.assign(r.buffer, r.buffer + r.length);
    }
    if (track) {
        // Tracks grow when the write is cached, not when it is flushed, so the next write's
        // address check already sees it.
        track->written += blocks;
        if (track->state == SimTrack::kInvisible)
            track->state = SimTrack::kIncomplete;
    }
    cache_.push_back(std::move(w));
    cachedBytes_ += r.length;
    // An earlier write failing on its way from the cache is reported here,
    // as a drive reports a deferred error.
    if (!FlushCache(static_cast<size_t>(switches_.bufferKb) * 1024))
        return Check(3, 0x0C, 0x00);
    return Outcome{};
}

CSimDrive::Outcome CSimDrive::SynchronizeCache(const Request& r)
{
    // A track whose data did not all reach the disc is not complete.
    if (!FlushCache(0))
        return Check(3, 0x0C, 0x00);
    // CD data goes through cdRecorder_. When Flush returns true, the folder is saved after the
    // command.
    if (medium_.IsCd() && cdRecorder_.Flush(medium_, page05_))
        saveWanted_ = true;
    CompleteFullReservations();
    // With the Immed bit set, medium access answers not ready with ASCQ 08h until the flush time
    // has passed.
    if (r.cdb[1] & 0x02)
        StartWork(durations_.flush, 0x08);
    return Outcome{};
}

CSimDrive::Outcome CSimDrive::ReserveTrack(const Request& r)
{
    const uint32_t size = GetBe32(r.cdb + 5);
    if (!medium_.IsDvdRFamily())
        return Check(5, 0x2C, 0x00);
    // The same refusal, 64h, that WriteTypeRefused gives for disc-at-once on a minimally blanked
    // disc.
    if (switches_.minimalBlankRefusesDao && medium_.minimallyBlanked)
        return Check(5, 0x64, 0x00);
    SimTrack* t = medium_.InvisibleTrack();
    // Reserving only works from the invisible track while nothing has been written to it.
    if (!t || t->state != SimTrack::kInvisible || t->written != 0)
        return Check(5, 0x2C, 0x00);
    if (size == 0)
        return Check(5, 0x24, 0x00);
    if (size > t->size)
        return Check(5, 0x21, 0x00);
    // Splits the track. For example, invisible track 1 at 0 of 100000 blocks, reserving 30000,
    // gives reserved track 1 [0,30000) and invisible track 2 at 30000 with 70000 blocks. A
    // reservation of the whole track adds no new track.
    const SimTrack next{t->number + 1, t->session, t->start + size, t->size - size, 0, SimTrack::kInvisible, false};
    t->state = SimTrack::kReserved;
    t->size = size;
    if (next.size > 0)
        medium_.tracks.push_back(next);
    return Outcome{};
}

CSimDrive::Outcome CSimDrive::CloseTrackSession(const Request& r)
{
    const bool immed = r.cdb[1] & 0x01;
    const uint8_t function = r.cdb[2] & 0x07;
    const uint32_t number = GetBe16(r.cdb + 4);
    // Media that are not sequential have nothing to close, so the command succeeds.
    if (!medium_.IsSequential())
        return Outcome{};
    if (medium_.IsCd()) {
        const SimCdRecorder::Sense s = cdRecorder_.Close(medium_, function);
        if (s.key)
            return Check(s.key, s.asc, s.ascq);
        saveWanted_ = true;
        if (immed)
            StartWork(function == 1 ? durations_.closeTrack : durations_.finalise, 0x07);
        return Outcome{};
    }
    auto& tracks = medium_.tracks;
    // Incomplete tracks shrink to what was written, reserved tracks become complete, and invisible
    // tracks are dropped.
    auto closeOpen = [&tracks]() {
        for (SimTrack& t : tracks)
            if (t.state == SimTrack::kIncomplete) {
                t.state = SimTrack::kComplete;
                t.size = t.written;
            } else if (t.state == SimTrack::kReserved) {
                t.state = SimTrack::kComplete;
            }
        tracks.erase(std::remove_if(tracks.begin(), tracks.end(),
                                    [](const SimTrack& t) { return t.state == SimTrack::kInvisible; }),
                     tracks.end());
    };
    auto reopen = [this, &tracks](uint32_t session) {
        // Adds a writable track from the recorded end to capacity, numbered after the last track,
        // unless the disc is full.
        const uint32_t end = medium_.RecordedEnd();
        if (end < medium_.capacity)
            tracks.push_back(SimTrack{medium_.LastTrack() + (tracks.empty() ? 0 : 1), session, end,
                                      medium_.capacity - end, 0, SimTrack::kInvisible, false});
    };
    switch (function) {
    case 1: {
        SimTrack* t = medium_.TrackByNumber(number);
        if (!t)
            return Check(5, 0x24, 0x00);
        if (t->state == SimTrack::kIncomplete || t->state == SimTrack::kReserved) {
            const uint32_t session = t->session;
            if (t->state == SimTrack::kIncomplete)
                t->size = t->written;
            t->state = SimTrack::kComplete;
            // A new track is added only when no invisible track is left. Closing a reservation
            // that still has an invisible remainder adds nothing.
            if (!medium_.InvisibleTrack())
                reopen(session);
        }
        if (immed)
            StartWork(durations_.closeTrack, 0x07);
        return Outcome{};
    }
    case 2: {
        // An empty disc or an empty last session has nothing to close, but the command still
        // succeeds.
        const bool empty = medium_.DiscStatus() == 0 || medium_.LastSessionState() == 0;
        if (!empty) {
            const uint32_t session = medium_.Sessions();
            closeOpen();
            reopen(session + 1);
        }
        if (immed)
            StartWork(durations_.finalise, 0x07);
        return Outcome{};
    }
    // Finalising closes everything and adds no new track, so nothing is left to write.
    case 5: case 6:
        closeOpen();
        if (immed)
            StartWork(durations_.finalise, 0x07);
        return Outcome{};
    default:
        return Check(5, 0x24, 0x00);
    }
}

CSimDrive::Outcome CSimDrive::Blank(const Request& r)
{
    const uint8_t type = r.cdb[1] & 0x07;
    const bool immed = r.cdb[1] & 0x10;
    const uint16_t p = medium_.profile;
    if (p != kProfileDvdRwSequential && p != kProfileDvdRwRestricted && p != kProfileCdRw)
        return Check(5, 0x24, 0x00);
    // Cached writes are dropped without rollback, because the track table is replaced below
    // anyway.
    DiscardCache(false);
    cdRecorder_.Reset();
    medium_.cd.Clear();
    if (p == kProfileDvdRwRestricted)
        medium_.profile = kProfileDvdRwSequential;
    medium_.formatted = false;
    medium_.minimallyBlanked = type != 0;
    // Leaves one invisible track over the whole capacity. Type 0 also punches all data; a minimal
    // blank keeps the old data, so StoresWrites then returns false.
    medium_.tracks.assign(1, SimTrack{1, 1, 0, medium_.capacity, 0, SimTrack::kInvisible, false});
    if (type == 0)
        medium_.PunchAll();
    if (immed)
        StartWork(type == 0 ? durations_.blankFull : durations_.blankMinimal, 0x07);
    return Outcome{};
}

CSimDrive::Outcome CSimDrive::FormatUnit(const Request& r)
{
    // The FmtData bit must be set, and the list must hold the 4-byte header and an 8-byte
    // descriptor. The format type is in the upper six bits of byte 8.
    if (!(r.cdb[1] & 0x10) || r.length < 12 || !r.buffer)
        return Check(5, 0x24, 0x00);
    const uint8_t* list = r.buffer;
    const bool immed = list[1] & 0x02;
    const uint8_t type = list[8] >> 2;
    const uint16_t p = medium_.profile;
    if (p == kProfileDvdPlusRw && type == 0x26) {
        // A quick reformat keeps the user data, as real drives do, unless switched.
        if (medium_.formatted && switches_.formatWipes)
            medium_.PunchAll();
        medium_.formatted = true;
    } else if ((p == kProfileDvdRwSequential || p == kProfileDvdRwRestricted) && type == 0x15) {
        // A quick DVD-RW format turns the disc into restricted overwrite and drops the track
        // table.
        medium_.profile = kProfileDvdRwRestricted;
        medium_.formatted = true;
        medium_.minimallyBlanked = false;
        medium_.tracks.clear();
    } else if (p == kProfileDvdRwRestricted && type == 0x13) {
        medium_.formatted = true;
    } else if (p == kProfileDvdRam && type == 0x00) {
        medium_.formatted = true;
    } else {
        return Check(5, 0x26, 0x00);
    }
    // Cached writes are dropped without rollback once the format is accepted.
    DiscardCache(false);
    if (immed)
        StartWork(durations_.format, 0x04);
    return Outcome{};
}

CSimDrive::Outcome CSimDrive::SendCueSheet(const Request& r)
{
    // MMC-5 §6.33: 8-byte entries, from the lead-in (TNO 00) to the
    // lead-out (TNO AAh), track numbers and absolute times never going back.
    if (!medium_.IsCd())
        return Check(5, 0x24, 0x00);
    const uint32_t size = GetBe24(r.cdb + 6);
    // The size in CDB bytes 6-8 must be a nonzero multiple of 8 and fit in the buffer.
    if (size == 0 || size % 8 != 0 || size > r.length || !r.buffer)
        return Check(5, 0x1A, 0x00);
    const uint32_t entries = size / 8;
    const uint8_t* first = r.buffer;
    const uint8_t* last = r.buffer + size - 8;
    if (first[1] != 0x00 || last[1] != 0xAA)
        return Check(5, 0x26, 0x00);
    uint32_t previousTrack = 0;
    uint32_t previousFrames = 0;
    for (uint32_t i = 0; i < entries; ++i) {
        const uint8_t* e = r.buffer + i * 8;
        // TNO is BCD, with AAh counted as 100 so the lead-out sorts last. For example, 0x12 gives
        // 12.
        const uint32_t track = e[1] == 0xAA ? 100 : (e[1] >> 4) * 10 + (e[1] & 0x0F);
        // Absolute MSF in bytes 5-7 converted to frames. For example, 02:30:10 gives
        // (2*60+30)*75+10 = 11260.
        const uint32_t frames = (e[5] * 60u + e[6]) * 75u + e[7];
        const uint8_t form = e[3];
        // Both nibbles of the form byte must be at most 4.
        const bool knownForm = (form & 0x0F) <= 0x04 && (form >> 4) <= 0x04;
        if ((e[1] != 0xAA && ((e[1] & 0x0F) > 9 || track > 99)) || track < previousTrack || !knownForm ||
            e[6] >= 60 || e[7] >= 75 || (i > 0 && frames < previousFrames))
            return Check(5, 0x26, 0x00);
        previousTrack = track;
        previousFrames = frames;
    }
    // The recorder may still refuse the sheet, and cueSheet_ is replaced only when it accepts.
    const SimCdRecorder::Sense s = cdRecorder_.CueSheet(r.buffer, size);
    if (s.key)
        return Check(s.key, s.asc, s.ascq);
    cueSheet_.assign(r.buffer, r.buffer + size);
    return Outcome{};
}

} // namespace QuillonSim
