/*
 * Executes SCSI commands against a simulated optical drive and keeps that drive shared through a
 * folder. Execute sleeps for any configured answer delay, then runs ExecuteLocked under mutex_,
 * and delivers queued events only after the lock is released. ExecuteLocked syncs with the folder,
 * clears finished immediate work and calls Dispatch. Dispatch checks unplugging, injected faults,
 * a pending unit attention, medium presence and readiness before calling the per-command handler.
 * ExecuteLocked then builds fixed or descriptor sense, logs the command with its write hash, and
 * saves the folder on the way out. The public setters and Insert/Eject sync before they change
 * state and save afterwards, so every process using the folder sees the same drive.
 */
#include "sim/sim_drive.h"

#include "mmc/mmc_bytes.h"
#include "mmc/mmc_opcodes.h"
#include "quillon_clock.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <thread>

namespace QuillonSim {

using namespace Quillon;

// The drive starts as the first preset, with no medium loaded until Insert is called.
CSimDrive::CSimDrive() : preset_(SimPresets().front()) {}

CSimDrive::~CSimDrive() = default;

// Only builds the outcome. ExecuteLocked later turns key, ASC and ASCQ into fixed or descriptor
// sense bytes.
CSimDrive::Outcome CSimDrive::Check(uint8_t key, uint8_t asc, uint8_t ascq)
{
    Outcome o;
    o.status = kScsiStatusCheckCondition;
    o.key = key;
    o.asc = asc;
    o.ascq = ascq;
    return o;
}

// Copies the smallest of the reply size, the allocation length and the host buffer. For example, a
// 96-byte INQUIRY reply with an allocation length of 36 fills 36 bytes. filled becomes the
// residual in ExecuteLocked.
CSimDrive::Outcome CSimDrive::Answer(const Request& r, const uint8_t* data, uint32_t size, uint32_t alloc)
{
    Outcome o;
    uint32_t n = std::min(std::min(size, alloc), r.length);
    if (n && r.buffer)
        std::memcpy(r.buffer, data, n);
    o.filled = n;
    return o;
}

namespace {

// memcpy reads an unaligned 8-byte word in host byte order, so the hashes depend on the host's
// endianness.
uint64_t Word(const uint8_t* p)
{
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// FNV-1a over 64-bit words in eight interleaved lanes (then the tail
// bytes), noting on the way which whole blocks are all zero: the log hashes
// every written byte, so one pass over the data must keep up with a drive
// written at full speed. The lanes are named variables so that they stay in
// registers.
uint64_t HashWrite(const uint8_t* p, size_t n, bool* allZero, std::vector<SimMedium::Run>* runs)
{
    const uint64_t prime = 1099511628211ull, basis = 1469598103934665603ull;
    uint64_t h0 = basis, h1 = basis ^ 1, h2 = basis ^ 2, h3 = basis ^ 3;
    uint64_t h4 = basis ^ 4, h5 = basis ^ 5, h6 = basis ^ 6, h7 = basis ^ 7;
    // One 64-byte step of the lanes; returns the OR of its words.
    auto step = [&](const uint8_t* q) {
        const uint64_t w0 = Word(q), w1 = Word(q + 8), w2 = Word(q + 16), w3 = Word(q + 24);
        const uint64_t w4 = Word(q + 32), w5 = Word(q + 40), w6 = Word(q + 48), w7 = Word(q + 56);
        h0 = (h0 ^ w0) * prime;
        h1 = (h1 ^ w1) * prime;
        h2 = (h2 ^ w2) * prime;
        h3 = (h3 ^ w3) * prime;
        h4 = (h4 ^ w4) * prime;
        h5 = (h5 ^ w5) * prime;
        h6 = (h6 ^ w6) * prime;
        h7 = (h7 ^ w7) * prime;
        return (w0 | w1 | w2 | w3) | (w4 | w5 | w6 | w7);
    };
    uint64_t any = 0;
    size_t i = 0;
    runs->clear();
    // Consecutive whole blocks that are all zero or all nonzero merge into one run. For example,
    // data, data, zero gives {2,false},{1,true}.
    for (; i + kBlockSize <= n; i += kBlockSize) {
        uint64_t block = 0;
        for (size_t j = i; j < i + kBlockSize; j += 64)
            block |= step(p + j);
        any |= block;
        const bool zero = block == 0;
        if (!runs->empty() && runs->back().zero == zero)
            ++runs->back().blocks;
        else
            runs->push_back(SimMedium::Run{1, zero});
    }
    // A partial block at the end feeds the hash and the all-zero flag but adds no run. Bytes left
    // after the last 64-byte step are hashed one at a time once the lanes are folded.
    for (; i + 64 <= n; i += 64)
        any |= step(p + i);
    // The lanes are folded in a fixed order, so the same buffer always gives the same 64-bit
    // value.
    uint64_t h = h0;
    for (uint64_t lane : {h1, h2, h3, h4, h5, h6, h7})
        h = (h ^ lane) * prime;
    for (; i < n; ++i) {
        any |= p[i];
        h = (h ^ p[i]) * prime;
    }
    *allZero = any == 0;
    return h;
}

// These commands answer not ready with medium not present (2/3A/00) when no disc is loaded.
bool NeedsMedium(uint8_t op)
{
    switch (op) {
    case kOpTestUnitReady: case kOpReadDiscInformation: case kOpReadTrackInformation:
    case kOpReadFormatCapacities: case kOpRead10: case kOpWrite10: case kOpSynchronizeCache:
    case kOpReserveTrack: case kOpCloseTrackSession: case kOpBlank: case kOpFormatUnit:
    case kOpReadDiscStructure: case kOpSendDiscStructure: case kOpReadTocPmaAtip: case kOpReadCd:
    case kOpSendOpcInformation: case kOpSendCueSheet:
        return true;
    default:
        return false;
    }
}

} // namespace

// Every one of these commands except WRITE saves the folder as soon as it finishes. A WRITE saves
// at most every 100 ms.
bool CSimDrive::ChangesMedium(uint8_t op)
{
    switch (op) {
    case kOpWrite10: case kOpReserveTrack: case kOpCloseTrackSession: case kOpSynchronizeCache:
    case kOpBlank: case kOpFormatUnit: case kOpSendCueSheet: case kOpSendOpcInformation:
        return true;
    default:
        return false;
    }
}

// These commands answer not ready while the disc is still loading (readyAtMs_) or while immediate
// work is running.
bool CSimDrive::IsMediumAccess(uint8_t op) const
{
    switch (op) {
    case kOpTestUnitReady: case kOpReadDiscInformation: case kOpReadTrackInformation: case kOpRead10:
    case kOpWrite10: case kOpReserveTrack: case kOpCloseTrackSession: case kOpSynchronizeCache:
    case kOpBlank: case kOpFormatUnit:
        return true;
    default:
        return false;
    }
}

ScsiReply CSimDrive::Execute(const uint8_t* cdb, uint8_t cdbLength, void* buffer, uint32_t length,
                             int32_t direction)
{
    const uint8_t op = cdbLength > 0 ? cdb[0] : 0;
    // The delay is skipped for READ(10), WRITE(10) and READ CD, so bulk transfers are not slowed
    // down.
    const uint32_t delay = answerDelayMs_.load();
    // Real time whatever the library's clock (a caller that gives up does
    // not sit it out).
    if (delay > 0 && op != kOpRead10 && op != kOpWrite10 && op != kOpReadCd)
        RealClock().SleepMs(delay);
    std::vector<int> events;
    // Events are collected under mutex_ and delivered afterwards, so a sink that calls back into
    // the drive does not block on mutex_.
    ScsiReply reply = ExecuteLocked(cdb, cdbLength, buffer, length, direction, &events);
    Deliver(events);
    return reply;
}

ScsiReply CSimDrive::ExecuteLocked(const uint8_t* cdb, uint8_t cdbLength, void* buffer, uint32_t length,
                                   int32_t direction, std::vector<int>* events)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Declared after lock, so its destructor runs while mutex_ is still held. It runs on every
    // return, including the early return for a folded log entry. It saves the folder and moves
    // pendingEvents_ out to the caller.
    struct AfterCommand {
        CSimDrive* self;
        std::vector<int>* events;
        uint8_t op;
        ~AfterCommand()
        {
            // What reached the disc outlives the process, as it does on a
            // real disc: a process killed in the middle of a burn leaves the
            // disc as far as it was written. The writes of a burn save at
            // most every 100 ms; every other change of the disc at once.
            const auto wallNow = std::chrono::steady_clock::now();
            const bool writing = op == kOpWrite10;
            if (self->saveWanted_ || (self->ChangesMedium(op) && !writing) ||
                (writing && wallNow - self->lastSave_ >= std::chrono::milliseconds(100))) {
                self->saveWanted_ = false;
                self->lastSave_ = wallNow;
                self->SaveFolderLocked();
            }
            events->swap(self->pendingEvents_);
            self->pendingEvents_.clear();
        }
    } after{this, events, cdb[0]};
    // A burn sends tens of thousands of WRITEs: between them another
    // process's change is looked for every few milliseconds, not at each one.
    const auto wallNow = std::chrono::steady_clock::now();
    // Any command other than WRITE always re-reads the folder.
    if (cdb[0] != kOpWrite10 || wallNow - lastSync_ >= std::chrono::milliseconds(5)) {
        lastSync_ = wallNow;
        SyncWithFolderLocked();
    }
    const uint64_t now = GetClock().NowMs();
    // Once immediate work has ended, it is cleared so Dispatch stops answering not ready.
    if (work_.endMs && now >= work_.endMs)
        work_ = ImmedWork{};

    Request r{cdb, cdbLength, static_cast<uint8_t*>(buffer), length, direction};
    // The flag is reset for each command. ScanWrite then hashes this command's buffer once and
    // shares the result between StoreWrite and the log.
    writeScan_.done = false;
    SimLogEntry e;
    e.sequence = ++sequence_;
    e.timeMs = now;
    e.cdbLength = std::min<uint8_t>(cdbLength, sizeof(e.cdb));
    std::memcpy(e.cdb, cdb, e.cdbLength);
    e.direction = direction;
    e.length = length;
    // The log records the page 5 parameters that were in force before this command ran, because a
    // MODE SELECT may change them.
    e.page05 = page05_;

    Outcome o = Dispatch(r, &e.fault);
    // A WRITE is logged with its address, length and hash even when it was refused. Without a
    // buffer it counts as zero data.
    if (cdb[0] == kOpWrite10) {
        e.lba = GetBe32(cdb + 2);
        e.blocks = GetBe16(cdb + 7);
        e.zeroData = true;
        if (buffer) {
            const WriteScan& scan = ScanWrite(r);
            e.hash = scan.hash;
            e.zeroData = scan.zero;
        }
    }

    ScsiReply reply;
    reply.osError = o.osError;
    reply.hostTimeout = o.hostTimeout;
    reply.status = o.status;
    if (o.status == kScsiStatusCheckCondition) {
        // Descriptor format (0x72) puts key, ASC and ASCQ in bytes 1 to 3, 8 bytes in all. Fixed
        // format (0x70) puts the key at byte 2, additional length 10 at byte 7, and ASC/ASCQ at
        // bytes 12 and 13, 18 bytes in all.
        if (switches_.descriptorSense) {
            reply.sense[0] = 0x72;
            reply.sense[1] = o.key;
            reply.sense[2] = o.asc;
            reply.sense[3] = o.ascq;
            reply.senseLength = 8;
        } else {
            reply.sense[0] = 0x70;
            reply.sense[2] = o.key;
            reply.sense[7] = 10;
            reply.sense[12] = o.asc;
            reply.sense[13] = o.ascq;
            reply.senseLength = 18;
        }
    }
    // Residual is set only for successful commands that are not data-out: the bytes requested
    // minus the bytes filled.
    if (direction != kDirectionOut && o.status == kScsiStatusGood && !o.osError)
        reply.residual = length - std::min(o.filled, length);

    e.status = o.status;
    e.key = o.key;
    e.asc = o.asc;
    e.ascq = o.ascq;
    // A host timeout with no OS error is logged as -1.
    e.osError = o.osError ? o.osError : (o.hostTimeout ? -1 : 0);
    // The padding alone is up to 32768 zero writes: fold consecutive ones.
    if (cdb[0] == kOpWrite10 && e.zeroData && e.status == kScsiStatusGood && !e.osError &&
        e.fault.empty() && !log_.empty()) {
        SimLogEntry& last = log_.back();
        if (last.cdb[0] == kOpWrite10 && last.zeroData && last.status == kScsiStatusGood &&
            !last.osError && last.fault.empty() && last.lba + last.blocks == e.lba) {
            last.blocks += e.blocks;
            ++last.foldedWrites;
            return reply;
        }
    }
    log_.push_back(e);
    return reply;
}

// The result is cached per command through writeScan_.done, so the hash pass runs at most once per
// command.
const CSimDrive::WriteScan& CSimDrive::ScanWrite(const Request& r)
{
    if (!writeScan_.done) {
        writeScan_.hash = HashWrite(r.buffer, r.length, &writeScan_.zero, &writeScan_.runs);
        writeScan_.done = true;
    }
    return writeScan_;
}

// Order matters. An unplugged drive fails every command with ENODEV. Injected faults fire before a
// pending unit attention, and the attention is reported once, to the first command that is not
// INQUIRY.
CSimDrive::Outcome CSimDrive::Dispatch(const Request& r, std::string* faultLabel)
{
    Outcome o;
    if (unplugged_) {
        o.osError = ENODEV;
        return o;
    }
    if (FaultFires(r, &o, faultLabel))
        return o;
    const uint8_t op = r.cdb[0];
    if (pendingAttentionAsc_ && op != kOpInquiry) {
        const uint8_t asc = pendingAttentionAsc_;
        pendingAttentionAsc_ = 0;
        return Check(6, asc, 0);
    }
    if (NeedsMedium(op) && !medium_.Present())
        return Check(2, 0x3A, trayOpen_ ? 0x02 : 0x00);
    if (IsMediumAccess(op)) {
        const uint64_t now = GetClock().NowMs();
        // While loading, the answer is 04/01, becoming ready. During immediate work the ASCQ given
        // to StartWork is used instead.
        if (now < readyAtMs_)
            return Check(2, 0x04, 0x01);
        if (work_.endMs && now < work_.endMs)
            return Check(2, 0x04, work_.ascq);
    }
    switch (op) {
    case kOpTestUnitReady: return Outcome{};
    case kOpInquiry: return Inquiry(r);
    case kOpModeSense10: return ModeSense(r);
    case kOpModeSelect10: return ModeSelect(r);
    case kOpGetConfiguration: return GetConfiguration(r);
    case kOpGetPerformance: return GetPerformance(r);
    case kOpSetStreaming: return SetStreaming(r);
    case kOpReadBufferCapacity: return ReadBufferCapacity(r);
    case kOpReadDiscInformation: return ReadDiscInformation(r);
    case kOpReadTrackInformation: return ReadTrackInformation(r);
    case kOpReadFormatCapacities: return ReadFormatCapacities(r);
    case kOpReadDiscStructure: return ReadDiscStructure(r);
    case kOpSendDiscStructure: return SendDiscStructure(r);
    case kOpRead10: return Read10(r);
    case kOpReadTocPmaAtip: return ReadToc(r);
    case kOpReadCd: return ReadCd(r);
    case kOpStartStopUnit: return StartStopUnit(r);
    case kOpWrite10: return Write10(r);
    case kOpSynchronizeCache: return SynchronizeCache(r);
    case kOpReserveTrack: return ReserveTrack(r);
    case kOpCloseTrackSession: return CloseTrackSession(r);
    case kOpBlank: return Blank(r);
    case kOpFormatUnit: return FormatUnit(r);
    case kOpSendCueSheet: return SendCueSheet(r);
    case kOpSendOpcInformation:
        opcDone_ = true;
        return Outcome{};
    case kOpStopPlayScan:
        return r.cdbLength == 12 ? Outcome{} : Check(5, 0x24, 0x00);
    case kOpSetCdSpeed:
        // CD media keep the speeds; DVD drives ignore the command.
        if (medium_.IsCd()) {
            cdReadKbps_ = GetBe16(r.cdb + 2);
            cdWriteKbps_ = GetBe16(r.cdb + 4);
        }
        return Outcome{};
    default:
        return Check(5, 0x20, 0x00);
    }
}

// The first fault that matches, in list order, fires. A negative opcode matches any command, and a
// negative lbaFrom skips the range test. A positive times counts down and removes the fault at
// zero; any other value keeps it. For example, skip 2 with times 1 fires on the third matching
// command and is then removed.
bool CSimDrive::FaultFires(const Request& r, Outcome* out, std::string* label)
{
    const uint8_t op = r.cdb[0];
    const uint64_t now = GetClock().NowMs();
    for (size_t i = 0; i < faults_.size(); ++i) {
        SimFault& f = faults_[i];
        if (f.opcode >= 0 && f.opcode != op)
            continue;
        if (now < f.fromTimeMs)
            continue;
        if (f.lbaFrom >= 0) {
            if (op != kOpWrite10 && op != kOpRead10)
                continue;
            const int64_t lba = GetBe32(r.cdb + 2);
            const int64_t blocks = GetBe16(r.cdb + 7);
            // Only READ and WRITE ranges reaching lbaFrom match. For example, with lbaFrom 500, a
            // write at 490 of 16 blocks ends at 506 and matches.
            if (lba + blocks <= f.lbaFrom)
                continue;
        }
        if (f.skip > 0) {
            --f.skip;
            continue;
        }
        // Copied before erase, because erasing invalidates f.
        SimFault fired = f;
        if (f.times > 0 && --f.times == 0)
            faults_.erase(faults_.begin() + static_cast<std::ptrdiff_t>(i));
        saveWanted_ = true; // another process holding the folder sees it spent
        *label = fired.label.empty() ? "fault" : fired.label;
        Outcome o;
        switch (fired.kind) {
        case SimFault::kSense:
            o = Check(fired.key, fired.asc, fired.ascq);
            // A drive may still finish its flush after reporting the failure.
            if (op == kOpSynchronizeCache && switches_.flushFailureCompletes) {
                FlushCache(0);
                CompleteFullReservations();
            }
            break;
        case SimFault::kBusy:
            o.status = kScsiStatusBusy;
            break;
        case SimFault::kOsError:
            o.osError = fired.osError ? fired.osError : EIO;
            break;
        case SimFault::kHostTimeout:
            o.hostTimeout = true;
            break;
        case SimFault::kPowerLoss:
            // The command never completes; after the reset the drive reports it.
            DropCache();
            pendingAttentionAsc_ = 0x29;
            o.hostTimeout = true;
            break;
        case SimFault::kMediumRemoved:
            // The cache is discarded without rolling back the tracks, the disc is unloaded, event
            // 3 is queued, and the command answers medium not present.
            DiscardCache(false);
            medium_.Unload();
            trayOpen_ = false;
            pendingEvents_.push_back(3);
            o = Check(2, 0x3A, 0x00);
            break;
        }
        *out = o;
        return true;
    }
    return false;
}

// A zero duration starts no busy period, so an immediate command finishes at once.
void CSimDrive::StartWork(uint32_t durationMs, uint8_t ascq)
{
    if (durationMs == 0)
        return;
    work_.endMs = GetClock().NowMs() + durationMs;
    work_.ascq = ascq;
}

void CSimDrive::Deliver(const std::vector<int>& events)
{
    if (events.empty())
        return;
    // The sink is copied under sinkMutex_ and called outside it. The thread id is recorded so
    // SetEventSink can wait for this delivery. Done removes the id on any exit, even if the sink
    // throws.
    SimEventSink sink;
    {
        std::lock_guard<std::mutex> lock(sinkMutex_);
        if (!sink_)
            return;
        sink = sink_;
        delivering_.push_back(std::this_thread::get_id());
    }
    struct Done {
        CSimDrive* self;
        ~Done()
        {
            {
                std::lock_guard<std::mutex> lock(self->sinkMutex_);
                auto& d = self->delivering_;
                d.erase(std::find(d.begin(), d.end(), std::this_thread::get_id()));
            }
            self->sinkIdle_.notify_all();
        }
    } done{this};
    for (int event : events)
        sink(event);
}

// Resets the per-disc state. Medium access answers not ready until load time has passed, then unit
// attention 28h is reported once.
void CSimDrive::LoadMedium(uint64_t nowMs)
{
    trayOpen_ = false;
    readyAtMs_ = nowMs + durations_.load;
    pendingAttentionAsc_ = 0x28;
    page05Set_ = false;
    firstWriteSeen_ = false;
    opcDone_ = false;
    work_ = ImmedWork{};
}

bool CSimDrive::Insert(const std::string& kind, std::string* error)
{
    bool ok;
    std::vector<int> events;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        SyncWithFolderLocked();
        // Cached writes of the old disc are dropped, not written. The new image is
        // <folder>/medium.img, or an empty path when there is no folder.
        DiscardCache(false);
        cdRecorder_.Reset();
        ok = medium_.Make(kind, folder_.empty() ? std::string() : folder_ + "/medium.img", error);
        if (ok && medium_.Present())
            LoadMedium(GetClock().NowMs());
        else if (ok)
            trayOpen_ = false;
        if (ok) {
            ++discSerial_;
            SaveFolderLocked();
            pendingEvents_.push_back(1);
        }
        events.swap(pendingEvents_);
    }
    Deliver(events);
    return ok;
}

void CSimDrive::SyncWithFolder()
{
    std::vector<int> events;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        SyncWithFolderLocked();
        events.swap(pendingEvents_);
    }
    Deliver(events);
}

void CSimDrive::Eject()
{
    std::vector<int> events;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        SyncWithFolderLocked();
        // Unlike Insert, Eject writes every cached write to the image before unloading.
        FlushCache(0);
        medium_.Unload();
        trayOpen_ = true;
        ++discSerial_;
        SaveFolderLocked();
        pendingEvents_.push_back(3);
        events.swap(pendingEvents_);
    }
    Deliver(events);
}

void CSimDrive::Unplug()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // From now on Dispatch fails every command with ENODEV. Event 2 is delivered after the
        // lock is released.
        unplugged_ = true;
    }
    Deliver({2});
}

bool CSimDrive::Unplugged() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return unplugged_;
}

void CSimDrive::InjectFault(const SimFault& fault)
{
    std::lock_guard<std::mutex> lock(mutex_);
    SyncWithFolderLocked();
    faults_.push_back(fault);
    SaveFolderLocked(); // kept in the folder: every process using the drive meets it
}

void CSimDrive::ClearFaults()
{
    std::lock_guard<std::mutex> lock(mutex_);
    SyncWithFolderLocked();
    faults_.clear();
    SaveFolderLocked();
}

void CSimDrive::SetPreset(const SimPreset& preset)
{
    std::lock_guard<std::mutex> lock(mutex_);
    SyncWithFolderLocked();
    preset_ = preset;
    SaveFolderLocked(); // another process opening the folder gets the same drive
}

SimPreset CSimDrive::Preset() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return preset_;
}

void CSimDrive::SetSwitches(const SimSwitches& switches)
{
    std::lock_guard<std::mutex> lock(mutex_);
    SyncWithFolderLocked();
    switches_ = switches;
    SaveFolderLocked();
}

SimSwitches CSimDrive::Switches() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return switches_;
}

// Durations are not saved to the folder, so they apply to this process only.
void CSimDrive::SetDurations(const SimDurations& durations)
{
    std::lock_guard<std::mutex> lock(mutex_);
    durations_ = durations;
}

void CSimDrive::SetEventSink(SimEventSink sink)
{
    // Returns once every thread still delivering is the calling thread, and at once if none is
    // delivering.
    std::unique_lock<std::mutex> lock(sinkMutex_);
    sink_ = std::move(sink);
    // The replaced sink may still run on other threads; its owner may free
    // what it points to once this returns. A sink replacing itself is not waited for.
    const std::thread::id self = std::this_thread::get_id();
    sinkIdle_.wait(lock, [this, self] {
        return std::all_of(delivering_.begin(), delivering_.end(), [self](std::thread::id t) { return t == self; });
    });
}

} // namespace QuillonSim
