/*
 * Models the disc in a simulated drive. Make looks a kind name up in a fixed table to set the
 * profile and capacity. It then creates a sparse image file of that size and, for the "used",
 * "appendable" and "complete" kinds, writes an empty volume and lays out tracks. WriteBlocks
 * splits a write into zero and data runs: StoreRuns puts them in the file, with zero runs as
 * holes, and NoteRuns adds them to merged extents and counters. DiscStatus and the session queries
 * derive the recording state from the profile and the track list. Save and LoadKey carry that
 * state as key=value lines, while OpenImage reopens the image, plus, for CD media, a sector file
 * beside it.
 */
#include "sim/sim_medium.h"

#include "mmc/mmc_opcodes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ostream>
#include <sstream>
#include <unistd.h>

namespace QuillonSim {

using namespace Quillon;

namespace {

// Blocks of the volume that the "used" kinds hold.
constexpr uint32_t kUsedVolumeBlocks = 262144;

// One entry per name Make accepts; the "none" entry's zero profile is what makes Present false.
struct KindSpec {
    const char* name;
    uint16_t profile;
    uint32_t capacity;
};

// Typical capacities in 2048-byte blocks.
const KindSpec kKinds[] = {
    {"dvd-r", kProfileDvdRSequential, 2298496},
    {"dvd-r-appendable", kProfileDvdRSequential, 2298496},
    {"dvd-r-complete", kProfileDvdRSequential, 2298496},
    {"dvd+r", kProfileDvdPlusR, 2295104},
    {"dvd+r-appendable", kProfileDvdPlusR, 2295104},
    {"dvd-rw", kProfileDvdRwSequential, 2297888},
    {"dvd-rw-minimal", kProfileDvdRwSequential, 2297888},
    {"dvd-rw-used", kProfileDvdRwSequential, 2297888},
    {"dvd-rw-ro", kProfileDvdRwRestricted, 2297888},
    {"dvd-rw-ro-used", kProfileDvdRwRestricted, 2297888},
    {"dvd+rw", kProfileDvdPlusRw, 2295104},
    {"dvd+rw-formatted", kProfileDvdPlusRw, 2295104},
    {"dvd+rw-used", kProfileDvdPlusRw, 2295104},
    {"dvd-r-dl", kProfileDvdRDlSequential, 4171712},
    {"dvd+r-dl", kProfileDvdPlusRDl, 4173824},
    {"dvd-rom", kProfileDvdRom, kUsedVolumeBlocks},
    {"dvd-ram", kProfileDvdRam, 2236704},
    {"cd-r", kProfileCdR, 359849},
    {"cd-r-used", kProfileCdR, 359849},
    {"cd-rw", kProfileCdRw, 359849},
    {"none", kProfileNone, 0},
};

// Linear search on the exact name; the pointer refers into the static table, so it stays valid,
// and unknown names give nullptr.
const KindSpec* FindKind(const std::string& name)
{
    for (const KindSpec& k : kKinds)
        if (name == k.name)
            return &k;
    return nullptr;
}

// The size check comes first so compare is never given a start position before the beginning of
// text.
bool EndsWith(const std::string& text, const char* tail)
{
    size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// Tests eight bytes at a time through memcpy, which avoids unaligned loads, then the leftover
// bytes; for a 2048-byte block the tail loop does no work, and n of zero counts as all zero.
bool AllZero(const uint8_t* p, size_t n)
{
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (word)
            return false;
    }
    for (; i < n; ++i)
        if (p[i])
            return false;
    return true;
}

} // namespace

SimMedium::~SimMedium()
{
    CloseImage();
}

// Built once in table order, so it lists exactly the names FindKind accepts.
const std::vector<std::string>& SimMedium::KindNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const KindSpec& k : kKinds)
            v.push_back(k.name);
        return v;
    }();
    return names;
}

bool SimMedium::IsKnownKind(const std::string& kind)
{
    return FindKind(kind) != nullptr;
}

// Resetting fd_ to -1 lets later calls, and the fd_ checks in the block methods, see that no image
// is open; imagePath_ is kept.
void SimMedium::CloseImage()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    cd.Close();
}

// The CD's sectors live beside the image: "medium.img" -> "medium.cd".
std::string SimMedium::CdPath() const
{
    std::string path = imagePath_;
    // Only a trailing ".img" is stripped; any other path just gains the suffix, e.g. "disc"
    // becomes "disc.cd".
    if (EndsWith(path, ".img"))
        path.resize(path.size() - 4);
    return path + ".cd";
}

// Leaves the state of kind "none" (profile 0, so Present is false); the image file and imagePath_
// stay untouched.
void SimMedium::Unload()
{
    CloseImage();
    kind = "none";
    profile = 0;
    capacity = 0;
    formatted = minimallyBlanked = l0Fixed = false;
    l0Capacity = 0;
    tracks.clear();
    cd.Clear();
    extents_.clear();
    dataBlocks_ = zeroBlocks_ = 0;
}

// ftruncate sizes the new file to capacity blocks without writing any, so the whole image starts
// as holes; capacity must already be set. On failure imagePath_ still holds the new path.
bool SimMedium::CreateImage(const std::string& path, std::string* error)
{
    CloseImage();
    imagePath_ = path;
    ::unlink(path.c_str()); // a new disc: no blocks of the old one survive
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0 || ::ftruncate(fd_, static_cast<off_t>(capacity) * kBlockSize) != 0) {
        if (error)
            *error = "cannot create medium image " + path + ": " + std::strerror(errno);
        CloseImage();
        return false;
    }
    return true;
}

// With no medium present it only records the path and succeeds; for CD media the sector file
// beside the image must also open.
bool SimMedium::OpenImage(const std::string& imagePath, std::string* error)
{
    CloseImage();
    imagePath_ = imagePath;
    if (!Present())
        return true;
    fd_ = ::open(imagePath.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) {
        if (error)
            *error = "cannot open medium image " + imagePath + ": " + std::strerror(errno);
        return false;
    }
    return !IsCd() || cd.Open(CdPath(), false, error);
}

// Unload comes first so no tracks, extents or counters of the previous medium remain. For kind
// "none" any file at imagePath is deleted and nothing is created.
bool SimMedium::Make(const std::string& name, const std::string& imagePath, std::string* error)
{
    const KindSpec* spec = FindKind(name);
    if (!spec) {
        if (error)
            *error = "unknown medium '" + name + "'";
        return false;
    }
    Unload();
    imagePath_ = imagePath;
    kind = name;
    profile = spec->profile;
    capacity = spec->capacity;
    if (!Present()) {
        ::unlink(imagePath.c_str());
        return true;
    }
    if (!CreateImage(imagePath, error))
        return false;
    if (IsCd() && !cd.Open(CdPath(), true, error))
        return false;
    if (profile == kProfileDvdPlusRDl)
        l0Capacity = 2086912;
    // A blank sequential disc starts as one invisible track spanning the whole capacity.
    if (IsSequential())
        tracks.push_back(SimTrack{1, 1, 0, capacity, 0, SimTrack::kInvisible, false});
    // Every overwritable kind comes formatted except plain "dvd+rw".
    if (IsOverwritable())
        formatted = name != "dvd+rw";
    minimallyBlanked = name == "dvd-rw-minimal";

    const bool used = EndsWith(name, "-used") || name == "dvd-rom" || EndsWith(name, "-appendable") ||
                      EndsWith(name, "-complete");
    if (!used)
        return true;
    // The volume is capped at the capacity: cd-r-used (359849 blocks) gets 262144, and dvd-rom
    // fills its whole capacity.
    const uint32_t volume = std::min(kUsedVolumeBlocks, capacity);
    if (!WriteEmptyVolume(volume, "SIM_VOLUME")) {
        if (error)
            *error = "cannot write the volume of " + imagePath;
        return false;
    }
    // Non-sequential kinds such as dvd-rom or dvd+rw-used keep no tracks.
    if (!IsSequential())
        return true;
    // The recorded volume is track 1; what follows depends on the kind.
    tracks.clear();
    // Replaces the blank invisible track with a complete track 1 whose size and written count both
    // equal the volume.
    tracks.push_back(SimTrack{1, 1, 0, volume, volume, SimTrack::kComplete, false});
    // The appendable kinds add an invisible track 2 over the rest, e.g. 2298496 - 262144 = 2036352
    // blocks from LBA 262144. dvd-r keeps it in session 1 and dvd+r opens session 2; other used
    // kinds end with only the complete track, so DiscStatus reports 2.
    if (name == "dvd-r-appendable")
        tracks.push_back(SimTrack{2, 1, volume, capacity - volume, 0, SimTrack::kInvisible, false});
    else if (name == "dvd+r-appendable")
        tracks.push_back(SimTrack{2, 2, volume, capacity - volume, 0, SimTrack::kInvisible, false});
    return true;
}

// DVD-RW restricted overwrite is not in this list; it counts as overwritable instead.
bool SimMedium::IsSequential() const
{
    switch (profile) {
    case kProfileDvdRSequential: case kProfileDvdRwSequential: case kProfileDvdRDlSequential:
    case kProfileDvdRDlJump: case kProfileDvdPlusR: case kProfileDvdPlusRDl: case kProfileCdR:
    case kProfileCdRw:
        return true;
    default:
        return false;
    }
}

bool SimMedium::IsOverwritable() const
{
    return profile == kProfileDvdPlusRw || profile == kProfileDvdRam || profile == kProfileDvdRwRestricted;
}

bool SimMedium::IsErasable() const
{
    return profile == kProfileDvdRwSequential || profile == kProfileDvdRwRestricted ||
           profile == kProfileDvdPlusRw || profile == kProfileDvdRam || profile == kProfileCdRw;
}

bool SimMedium::IsCd() const
{
    return profile == kProfileCdR || profile == kProfileCdRw || profile == kProfileCdRom;
}

bool SimMedium::IsDvdRFamily() const
{
    return profile == kProfileDvdRSequential || profile == kProfileDvdRwSequential ||
           profile == kProfileDvdRDlSequential || profile == kProfileDvdRDlJump;
}

// Every present profile except the two ROM ones counts as writable.
bool SimMedium::IsWritable() const
{
    return Present() && profile != kProfileDvdRom && profile != kProfileCdRom;
}

// Overwritable media report 2 when formatted and 0 otherwise, and other non-sequential media
// report 2. On sequential media a lone unwritten invisible track at LBA 0 is empty (0), any other
// invisible track is 1, and without one the result is 1 if a track is incomplete or reserved and 2
// otherwise. A fresh dvd-r gives 0 and dvd-r-appendable gives 1.
uint8_t SimMedium::DiscStatus() const
{
    if (!Present())
        return 0;
    if (IsOverwritable())
        return formatted ? 2 : 0;
    if (!IsSequential())
        return 2;
    const SimTrack* invisible = nullptr;
    bool open = false; // a track still being written keeps the disc incomplete
    for (const SimTrack& t : tracks) {
        // If several tracks are invisible, the last one in the list is the one examined.
        if (t.state == SimTrack::kInvisible)
            invisible = &t;
        open = open || t.state == SimTrack::kIncomplete || t.state == SimTrack::kReserved;
    }
    if (!invisible)
        return open ? 1 : 2;
    if (tracks.size() == 1 && invisible->start == 0 && invisible->written == 0)
        return 0;
    return 1;
}

// Empty maps to 0 and complete to 3. Otherwise the result is 0 when the last session holds only
// the final track, invisible and unwritten, and 1 in every other case. dvd+r-appendable gives 0
// (session 2 holds only track 2), while dvd-r-appendable gives 1 (session 1 holds both tracks).
uint8_t SimMedium::LastSessionState() const
{
    switch (DiscStatus()) {
    case 0: return 0;
    case 2: return 3;
    default: break;
    }
    // An invisible track alone in its session: the last session is empty.
    uint32_t last = Sessions();
    size_t inLast = 0;
    for (const SimTrack& t : tracks)
        if (t.session == last)
            ++inLast;
    return inLast == 1 && !tracks.empty() && tracks.back().state == SimTrack::kInvisible &&
                   tracks.back().written == 0
               ? 0
               : 1;
}

// The highest session number; it is 1 even when there are no tracks.
uint32_t SimMedium::Sessions() const
{
    uint32_t s = 1;
    for (const SimTrack& t : tracks)
        s = std::max(s, t.session);
    return s;
}

// Relies on tracks being in ascending order: it returns the first match in list order, or 1 when
// there are no tracks.
uint32_t SimMedium::FirstTrackOfLastSession() const
{
    uint32_t last = Sessions();
    for (const SimTrack& t : tracks)
        if (t.session == last)
            return t.number;
    return 1;
}

// Takes the number of the last element, not the largest number.
uint32_t SimMedium::LastTrack() const
{
    return tracks.empty() ? 1 : tracks.back().number;
}

// The pointer refers into tracks, so any push_back or clear invalidates it; the same holds for
// TrackByNumber.
SimTrack* SimMedium::InvisibleTrack()
{
    for (SimTrack& t : tracks)
        if (t.state == SimTrack::kInvisible)
            return &t;
    return nullptr;
}

SimTrack* SimMedium::TrackByNumber(uint32_t number)
{
    for (SimTrack& t : tracks)
        if (t.number == number)
            return &t;
    return nullptr;
}

// An invisible track counts only its written part, other tracks their full size: dvd-r-appendable
// gives max(262144, 262144 + 0) = 262144.
uint32_t SimMedium::RecordedEnd() const
{
    uint32_t end = 0;
    for (const SimTrack& t : tracks)
        end = std::max(end, t.state == SimTrack::kInvisible ? t.start + t.written : t.start + t.size);
    return end;
}

// Any bytes pread does not return, such as reads past the end of the file, are zero-filled rather
// than treated as failure.
bool SimMedium::ReadBlocks(uint32_t lba, uint32_t blocks, uint8_t* out) const
{
    if (fd_ < 0)
        return false;
    size_t total = static_cast<size_t>(blocks) * kBlockSize;
    ssize_t got = ::pread(fd_, out, total, static_cast<off_t>(lba) * kBlockSize);
    if (got < 0)
        return false;
    if (static_cast<size_t>(got) < total)
        std::memset(out + got, 0, total - got);
    return true;
}

// Each block is classed and consecutive blocks of the same class share a run: data, data, zero,
// data gives {2 data}, {1 zero}, {1 data}. The extents and counters change only when every run was
// stored, so a failure partway leaves earlier runs in the file but unnoted.
bool SimMedium::WriteBlocks(uint32_t lba, uint32_t blocks, const uint8_t* data)
{
    std::vector<Run> runs;
    for (uint32_t i = 0; i < blocks; ++i) {
        const bool zero = AllZero(data + static_cast<size_t>(i) * kBlockSize, kBlockSize);
        if (!runs.empty() && runs.back().zero == zero)
            ++runs.back().blocks;
        else
            runs.push_back(Run{1, zero});
    }
    if (!StoreRuns(lba, runs, data))
        return false;
    NoteRuns(lba, runs);
    return true;
}

// data must hold every block of the runs, zero ones included, because the pointer advances past
// zero runs too.
bool SimMedium::StoreRuns(uint32_t lba, const std::vector<Run>& runs, const uint8_t* data)
{
    if (fd_ < 0)
        return false;
    for (const Run& run : runs) {
        const off_t offset = static_cast<off_t>(lba) * kBlockSize;
        const size_t bytes = static_cast<size_t>(run.blocks) * kBlockSize;
        if (run.zero) {
            // A hole reads as zeros and costs nothing; punching a hole is a no-op.
            if (::fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, offset,
                            static_cast<off_t>(bytes)) != 0)
                return false;
        } else if (::pwrite(fd_, data, bytes, offset) != static_cast<ssize_t>(bytes)) {
            return false;
        }
        // lba and data move together by the run just handled, so the next run starts directly
        // after it.
        lba += run.blocks;
        data += bytes;
    }
    return true;
}

// Counters grow on every call, so rewriting a range counts its blocks again.
void SimMedium::NoteRuns(uint32_t lba, const std::vector<Run>& runs)
{
    for (const Run& run : runs) {
        (run.zero ? zeroBlocks_ : dataBlocks_) += run.blocks;
        NoteExtent(lba, run.blocks, run.zero);
        lba += run.blocks;
    }
}

// Zero blocks succeed without a call; it fails when no image is open.
bool SimMedium::PunchBlocks(uint32_t lba, uint32_t blocks)
{
    return fd_ >= 0 && (!blocks || ::fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE,
                                               static_cast<off_t>(lba) * kBlockSize,
                                               static_cast<off_t>(blocks) * kBlockSize) == 0);
}

// Merges only with the last extent, and only when it is the same class and ends at lba:
// {100,10,data} plus 5 data blocks at 110 gives {100,15,data}, while a write at 50 appends a new
// extent.
void SimMedium::NoteExtent(uint32_t lba, uint32_t blocks, bool zero)
{
    if (!extents_.empty()) {
        Extent& last = extents_.back();
        if (last.zero == zero && last.lba + last.blocks == lba) {
            last.blocks += blocks;
            return;
        }
    }
    extents_.push_back(Extent{lba, blocks, zero});
}

// The fallocate result is ignored, and the block counters and tracks are left as they are.
void SimMedium::PunchAll()
{
    if (fd_ >= 0)
        ::fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0,
                    static_cast<off_t>(capacity) * kBlockSize);
    extents_.clear();
    cd.Clear();
}

// The bools print as 0 and 1 and the track state as an integer, which LoadKey parses back;
// extents, counters and imagePath_ are not saved.
void SimMedium::Save(std::ostream& out) const
{
    out << "medium.kind=" << kind << "\n"
        << "medium.profile=" << profile << "\n"
        << "medium.capacity=" << capacity << "\n"
        << "medium.formatted=" << formatted << "\n"
        << "medium.minimal=" << minimallyBlanked << "\n"
        << "medium.l0=" << l0Capacity << "\n"
        << "medium.l0fixed=" << l0Fixed << "\n";
    for (const SimTrack& t : tracks)
        out << "track=" << t.number << " " << t.session << " " << t.start << " " << t.size << " "
            << t.written << " " << static_cast<int>(t.state) << " " << t.damaged << "\n";
    if (IsCd())
        cd.Save(out);
}

// CD keys are tried first. number() uses strtoul, so non-numeric text yields 0, and the profile
// keeps only its low 16 bits.
void SimMedium::LoadKey(const std::string& key, const std::string& value)
{
    if (cd.LoadKey(key, value))
        return;
    auto number = [&value]() { return static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10)); };
    if (key == "medium.kind")
        kind = value;
    else if (key == "medium.profile")
        profile = static_cast<uint16_t>(number());
    else if (key == "medium.capacity")
        capacity = number();
    else if (key == "medium.formatted")
        formatted = number() != 0;
    else if (key == "medium.minimal")
        minimallyBlanked = number() != 0;
    else if (key == "medium.l0")
        l0Capacity = number();
    else if (key == "medium.l0fixed")
        l0Fixed = number() != 0;
    else if (key == "track") {
        std::istringstream in(value);
        SimTrack t;
        int state = 0, damaged = 0;
        // Each valid track line is appended, so tracks must start empty before loading; lines that
        // fail to parse are dropped and states outside 0 to 3 are clamped.
        if (in >> t.number >> t.session >> t.start >> t.size >> t.written >> state >> damaged) {
            t.state = static_cast<SimTrack::State>(std::clamp(state, 0, 3));
            t.damaged = damaged != 0;
            tracks.push_back(t);
        }
    }
}

} // namespace QuillonSim
