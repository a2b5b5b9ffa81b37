// What the simulated drive recorded, read back for tests and failure dumps.
#include "sim/sim_drive.h"

#include "mmc/mmc_opcodes.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace QuillonSim {

using namespace Quillon;

// Returns a copy taken under the mutex, so the caller can walk it while the drive keeps logging.
std::vector<SimLogEntry> CSimDrive::Log() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
}

void CSimDrive::ClearLog()
{
    std::lock_guard<std::mutex> lock(mutex_);
    log_.clear();
}

// One text line per log entry: sequence, time, the CDB in hex, direction, length, status and
// sense. The OS error and fault follow only when set, and the lba, block and fold details only for
// WRITE(10). The write parameters page recorded with the entry closes every line.
std::string CSimDrive::DumpLog() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::ostringstream out;
    char line[256];
    for (const SimLogEntry& e : log_) {
        std::snprintf(line, sizeof(line), "#%llu t=%llums cdb=", static_cast<unsigned long long>(e.sequence),
                      static_cast<unsigned long long>(e.timeMs));
        out << line;
        for (uint8_t i = 0; i < e.cdbLength; ++i) {
            std::snprintf(line, sizeof(line), "%02X", e.cdb[i]);
            out << line;
        }
        std::snprintf(line, sizeof(line), " dir=%d len=%u status=%02X sense=%X/%02X/%02X", e.direction, e.length,
                      e.status, e.key, e.asc, e.ascq);
        out << line;
        if (e.osError)
            out << " os=" << e.osError;
        if (e.cdb[0] == kOpWrite10) {
            std::snprintf(line, sizeof(line), " lba=%u blocks=%u %s writes=%u", e.lba, e.blocks,
                          e.zeroData ? "zero" : "data", e.foldedWrites);
            out << line;
        }
        std::snprintf(line, sizeof(line), " wt=%u tw=%d ls=%d bufe=%d tm=%u dbt=%u", e.page05.writeType,
                      e.page05.testWrite, e.page05.lsValid, e.page05.bufe, e.page05.trackMode,
                      e.page05.dataBlockType);
        out << line;
        if (!e.fault.empty())
            out << " fault=" << e.fault;
        out << "\n";
    }
    return out.str();
}

// Holds the mutex while the medium saves itself into the same stream, so drive and medium state
// come from one moment.
std::string CSimDrive::DumpState() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::ostringstream out;
    out << "preset=" << preset_.name << " vendor=" << preset_.vendor << " product=" << preset_.product << "\n"
        << "tray=" << (trayOpen_ ? "open" : "closed") << " status=" << int(medium_.DiscStatus())
        << " session-state=" << int(medium_.LastSessionState()) << " opc=" << opcDone_
        << " cached=" << CachedBytes() << " streaming-kbps=" << streamingKbps_
        << " streaming-end=" << streamingEndLba_ << " cd-speeds=" << cdReadKbps_ << "/" << cdWriteKbps_ << "\n";
    medium_.Save(out);
    return out.str();
}

std::string CSimDrive::MediumPath() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return medium_.ImagePath();
}

std::string CSimDrive::MediumKind() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return medium_.kind;
}

std::vector<uint8_t> CSimDrive::CueSheet() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return cueSheet_;
}

uint8_t CSimDrive::DiscStatus() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return medium_.DiscStatus();
}

// Compares a file with the medium from lba on, 16 blocks per read, padding a partial last block
// with zeros. Example: one block and one byte left gives blocks = 2, the second block compared as
// that byte followed by zeros. An empty or fully matching file gives true; a file that cannot be
// opened, a failed medium read or any difference gives false.
bool CSimDrive::ImageEquals(const std::string& path, uint32_t lba) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::vector<uint8_t> expected(kBlockSize * 16), actual(kBlockSize * 16);
    uint32_t at = lba;
    while (in) {
        in.read(reinterpret_cast<char*>(expected.data()), static_cast<std::streamsize>(expected.size()));
        const size_t got = static_cast<size_t>(in.gcount());
        if (got == 0)
            break;
        const uint32_t blocks = static_cast<uint32_t>((got + kBlockSize - 1) / kBlockSize);
        std::fill(expected.begin() + static_cast<std::ptrdiff_t>(got), expected.end(), 0);
        if (!medium_.ReadBlocks(at, blocks, actual.data()))
            return false;
        if (!std::equal(expected.begin(), expected.begin() + blocks * kBlockSize, actual.begin()))
            return false;
        at += blocks;
    }
    return true;
}

// True when every byte of the blocks from from up to, but not including, to is zero; reads 256
// blocks at a time, and from >= to gives true.
bool CSimDrive::ZeroRange(uint32_t from, uint32_t to) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<uint8_t> block(kBlockSize * 256);
    for (uint32_t at = from; at < to;) {
        const uint32_t n = std::min<uint32_t>(256, to - at);
        if (!medium_.ReadBlocks(at, n, block.data()))
            return false;
        for (size_t i = 0; i < static_cast<size_t>(n) * kBlockSize; ++i)
            if (block[i])
                return false;
        at += n;
    }
    return true;
}

// Only successful WRITE(10)s without an OS error count, and each must start at the block after the
// previous one ends. Example: a write of 32 blocks at 0 makes 32 the only start accepted next.
bool CSimDrive::WritesContiguous() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    int64_t next = -1;
    for (const SimLogEntry& e : log_) {
        if (e.cdb[0] != kOpWrite10 || e.status != kScsiStatusGood || e.osError)
            continue;
        if (next >= 0 && e.lba != next)
            return false;
        next = static_cast<int64_t>(e.lba) + e.blocks;
    }
    return true;
}

// -1 when the log holds no successful WRITE(10).
int64_t CSimDrive::FirstWriteLba() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const SimLogEntry& e : log_)
        if (e.cdb[0] == kOpWrite10 && e.status == kScsiStatusGood && !e.osError)
            return e.lba;
    return -1;
}

// Each CLOSE TRACK/SESSION as a pair: the close function from the low three bits of CDB byte 2 and
// the track number from bytes 4-5, whatever its status.
std::vector<std::pair<int, int>> CSimDrive::Closes() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::pair<int, int>> closes;
    for (const SimLogEntry& e : log_)
        if (e.cdb[0] == kOpCloseTrackSession)
            closes.emplace_back(e.cdb[2] & 0x07, (e.cdb[4] << 8) | e.cdb[5]);
    return closes;
}

// Unlike FirstWriteLba, this takes the first WRITE(10) whatever its status.
bool CSimDrive::PagesAtFirstWrite(SimWriteParameters* out) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const SimLogEntry& e : log_)
        if (e.cdb[0] == kOpWrite10) {
            *out = e.page05;
            return true;
        }
    return false;
}

// Greedy in-order match: the opcodes must appear in this order, but other commands may lie between
// them; an empty list always matches.
bool CSimDrive::Subsequence(const std::vector<uint8_t>& opcodes) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    size_t i = 0;
    for (const SimLogEntry& e : log_)
        if (i < opcodes.size() && e.cdb[0] == opcodes[i])
            ++i;
    return i == opcodes.size();
}

// Sums foldedWrites rather than counting entries, so an entry standing for several folded writes
// counts each of them. A zero sense key matches only entries with good status.
size_t CSimDrive::Count(uint8_t opcode, uint8_t key, uint8_t asc, uint8_t ascq) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = 0;
    for (const SimLogEntry& e : log_)
        if (e.cdb[0] == opcode && e.key == key && e.asc == asc && e.ascq == ascq &&
            (key != 0 || e.status == kScsiStatusGood))
            n += e.foldedWrites;
    return n;
}

} // namespace QuillonSim
