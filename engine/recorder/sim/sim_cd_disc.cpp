/*
 * Backs a simulated CD with a sector file reached through a POSIX descriptor, addressed by LBA
 * relative to kFirstStored, together with a track list, lead-out, raw CD-Text packs and a capped
 * error log. Save and LoadKey round-trip that metadata as key=value lines, with CD-Text packs
 * stored as hex. Open must succeed before sector reads and writes do anything. SaveBinCue exports
 * the sectors from the first track's index 1 up to the lead-out and writes a CUE sheet beside
 * them; both go to ".new" files that are renamed over the targets only once fully written.
 */
#include "sim/sim_cd_disc.h"

#include "sim/sim_cd_sector.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <ostream>
#include <sstream>
#include <unistd.h>

namespace QuillonSim {

namespace {

// Two lowercase digits per byte, high nibble first: {0x8F, 0x01} gives "8f01", which FromHex reads
// back.
std::string ToHex(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (uint8_t b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 0x0F];
    }
    return s;
}

// Reads two digits at a time, and a trailing odd digit is ignored.
std::vector<uint8_t> FromHex(const std::string& text)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::strtoul(text.substr(i, 2).c_str(), nullptr, 16)));
    return bytes;
}

std::string Msf(int32_t blocks)
{
    char text[16];
    // 75 frames per second and 60 seconds per minute make a minute 4500 blocks, so 4650 blocks
    // gives "01:02:00".
    std::snprintf(text, sizeof(text), "%02d:%02d:%02d", blocks / 4500, blocks / 75 % 60, blocks % 75);
    return text;
}

// A CD-Text text as a CUE string: ISO 8859-1 to UTF-8, quotes dropped.
std::string CueText(const std::string& latin1)
{
    std::string s;
    for (unsigned char c : latin1) {
        // Quotes are dropped because the CUE wraps each text in double quotes.
        if (c == '"')
            continue;
        if (c < 0x80) {
            s += static_cast<char>(c);
        } else {
            // A Latin-1 byte becomes two UTF-8 bytes: 0xE9 gives 0xC3 0xA9.
            s += static_cast<char>(0xC0 | (c >> 6));
            s += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return s;
}

bool ReplaceFile(const std::string& temp, const std::string& path, std::string* error)
{
    // rename replaces an existing target; on failure the temp file is removed so no ".new" file is
    // left behind.
    if (std::rename(temp.c_str(), path.c_str()) == 0)
        return true;
    if (error)
        *error = "cannot rename " + temp + " to " + path + ": " + std::strerror(errno);
    std::remove(temp.c_str());
    return false;
}

} // namespace

SimCdDisc::~SimCdDisc()
{
    Close();
}

bool SimCdDisc::Open(const std::string& path, bool fresh, std::string* error)
{
    // Closing first keeps a second Open from leaking the earlier descriptor.
    Close();
    path_ = path;
    // Without fresh, an existing file keeps its sectors.
    if (fresh)
        ::unlink(path.c_str());
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        if (error)
            *error = "cannot open CD sector file " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void SimCdDisc::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    // -1 marks the disc closed, so Close can run more than once.
    fd_ = -1;
}

void SimCdDisc::Clear()
{
    tracks.clear();
    leadOut = 0;
    cdTextPacks.clear();
    errors.clear();
    errorCount = 0;
    // The truncation error is logged after the log is cleared, so it becomes the first entry.
    if (fd_ >= 0 && ::ftruncate(fd_, 0) != 0)
        AddError("cannot empty the CD sector file");
}

bool SimCdDisc::WriteSector(int32_t lba, const uint8_t* sector)
{
    // LBAs below kFirstStored have no place in the file; the offset counts sectors from
    // kFirstStored, so kFirstStored + 2 starts two sectors in.
    if (fd_ < 0 || lba < kFirstStored)
        return false;
    const off_t offset = static_cast<off_t>(lba - kFirstStored) * kCdSectorSize;
    // A short write counts as failure; writing past the end grows the file.
    return ::pwrite(fd_, sector, kCdSectorSize, offset) == static_cast<ssize_t>(kCdSectorSize);
}

bool SimCdDisc::ReadSector(int32_t lba, uint8_t* sector) const
{
    if (fd_ < 0 || lba < kFirstStored)
        return false;
    const off_t offset = static_cast<off_t>(lba - kFirstStored) * kCdSectorSize;
    const ssize_t got = ::pread(fd_, sector, kCdSectorSize, offset);
    if (got < 0)
        return false;
    // A short read, including one wholly past the end where got is 0, zero-fills the rest, so
    // sectors never written read as zeros and still return true.
    std::memset(sector + got, 0, kCdSectorSize - static_cast<size_t>(got));
    return true;
}

SimCdTrack* SimCdDisc::Track(uint32_t number)
{
    // Returns the first match; the pointer points into the vector and is invalid once tracks
    // reallocates.
    for (SimCdTrack& t : tracks)
        if (t.number == number)
            return &t;
    return nullptr;
}

void SimCdDisc::AddError(const std::string& error)
{
    // Every error is counted, but only the first kMaxErrors texts are kept.
    ++errorCount;
    if (errors.size() < kMaxErrors)
        errors.push_back(error);
}

std::string SimCdDisc::Text(uint8_t packType, uint32_t track) const
{
    // The texts of one type run through its packs, each ended by a zero,
    // starting with the track the first pack names.
    std::string all;
    int firstTrack = -1;
    // Each pack of the type adds its 12 text bytes at offsets 4–15; the first such pack's byte 1,
    // without bit 7, gives the track the texts start at.
    for (size_t at = 0; at + kCdTextPackSize <= cdTextPacks.size(); at += kCdTextPackSize) {
        const uint8_t* pack = &cdTextPacks[at];
        if (pack[0] != packType)
            continue;
        if (firstTrack < 0)
            firstTrack = pack[1] & 0x7F;
        all.append(reinterpret_cast<const char*>(pack + 4), 12);
    }
    // No pack of this type, or a track before the first one named, yields an empty string.
    if (firstTrack < 0 || static_cast<int>(track) < firstTrack)
        return std::string();
    size_t start = 0;
    // Skips one zero terminator per track: with "Album\0Song\0" and first track 0, track 0 gives
    // "Album", track 1 gives "Song", and track 2 gives an empty string.
    for (uint32_t t = static_cast<uint32_t>(firstTrack); t < track; ++t) {
        start = all.find('\0', start);
        if (start == std::string::npos)
            return std::string();
        ++start;
    }
    const size_t end = all.find('\0', start);
    return all.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string SimCdDisc::Title(uint32_t track) const
{
    return Text(0x80, track);
}

std::string SimCdDisc::Performer(uint32_t track) const
{
    return Text(0x81, track);
}

void SimCdDisc::Save(std::ostream& out) const
{
    // Field order matches what LoadKey reads for cd.track.
    for (const SimCdTrack& t : tracks)
        out << "cd.track=" << t.number << " " << static_cast<int>(t.control) << " " << static_cast<int>(t.mode) << " "
            << t.index0 << " " << t.index1 << " " << t.end << "\n";
    out << "cd.leadout=" << leadOut << "\n";
    if (!cdTextPacks.empty())
        out << "cd.text=" << ToHex(cdTextPacks) << "\n";
    // The full error count is written apart from the kept texts, since more errors may have been
    // counted than were kept.
    out << "cd.errors=" << errorCount << "\n";
    for (const std::string& e : errors)
        out << "cd.error=" << e << "\n";
}

// Returns false only for a key it does not know. A cd.track value that fails to parse is skipped
// but still reported as handled, and tracks and errors are appended to what the disc already
// holds.
bool SimCdDisc::LoadKey(const std::string& key, const std::string& value)
{
    if (key == "cd.track") {
        std::istringstream in(value);
        SimCdTrack t;
        int control = 0, mode = 0;
        if (in >> t.number >> control >> mode >> t.index0 >> t.index1 >> t.end) {
            t.control = static_cast<uint8_t>(control);
            t.mode = static_cast<uint8_t>(mode);
            tracks.push_back(t);
        }
    } else if (key == "cd.leadout") {
        // Text that does not parse gives 0.
        leadOut = static_cast<int32_t>(std::strtol(value.c_str(), nullptr, 10));
    } else if (key == "cd.text") {
        cdTextPacks = FromHex(value);
    } else if (key == "cd.errors") {
        errorCount = std::strtoull(value.c_str(), nullptr, 10);
    } else if (key == "cd.error") {
        errors.push_back(value);
    } else {
        return false;
    }
    return true;
}

bool SimCdDisc::SaveBinCue(const std::string& binPath, const std::string& cuePath, std::string* error) const
{
    // Needs at least one track and a lead-out after the first track's index 1.
    if (tracks.empty() || leadOut <= tracks.front().index1) {
        if (error)
            *error = "the disc holds no closed session";
        return false;
    }
    // Export starts at the first track's index 1, so anything before it stays out of the BIN and
    // every CUE time counts from this LBA.
    const int32_t first = tracks.front().index1;
    const std::string binTemp = binPath + ".new";
    FILE* bin = std::fopen(binTemp.c_str(), "wb");
    if (!bin) {
        if (error)
            *error = "cannot create " + binTemp + ": " + std::strerror(errno);
        return false;
    }
    uint8_t sector[kCdSectorSize];
    bool ok = true;
    // Stops at the first failed read or write.
    for (int32_t lba = first; ok && lba < leadOut; ++lba)
        ok = ReadSector(lba, sector) && std::fwrite(sector, kCdSectorSize, 1, bin) == 1;
    // fclose sits first in the expression so the file is closed even when the copy already failed.
    ok = std::fclose(bin) == 0 && ok;
    if (!ok) {
        if (error)
            *error = "cannot write " + binTemp;
        std::remove(binTemp.c_str());
        return false;
    }

    // The CUE names the BIN relative to its own folder when they share one.
    std::string binName = binPath;
    const size_t cueSlash = cuePath.rfind('/');
    const std::string cueDir = cueSlash == std::string::npos ? std::string() : cuePath.substr(0, cueSlash + 1);
    const size_t binSlash = binPath.rfind('/');
    const std::string binDir = binSlash == std::string::npos ? std::string() : binPath.substr(0, binSlash + 1);
    if (cueDir == binDir)
        binName = binPath.substr(binDir.size());
    std::ostringstream cue;
    // Track 0 holds the disc-level title and performer.
    if (!Title(0).empty())
        cue << "TITLE \"" << CueText(Title(0)) << "\"\n";
    if (!Performer(0).empty())
        cue << "PERFORMER \"" << CueText(Performer(0)) << "\"\n";
    cue << "FILE \"" << binName << "\" BINARY\n";
    for (const SimCdTrack& t : tracks) {
        char head[64];
        // Every track is 2352-byte raw; a data track is MODE2 only when its mode is 2.
        std::snprintf(head, sizeof(head), "  TRACK %02u %s\n", t.number,
                      !t.Data() ? "AUDIO" : (t.mode == 2 ? "MODE2/2352" : "MODE1/2352"));
        cue << head;
        if (!Title(t.number).empty())
            cue << "    TITLE \"" << CueText(Title(t.number)) << "\"\n";
        if (!Performer(t.number).empty())
            cue << "    PERFORMER \"" << CueText(Performer(t.number)) << "\"\n";
        // INDEX 00 is written only for a pre-gap that lies inside the exported range.
        if (t.index0 < t.index1 && t.index0 >= first)
            cue << "    INDEX 00 " << Msf(t.index0 - first) << "\n";
        cue << "    INDEX 01 " << Msf(t.index1 - first) << "\n";
    }
    const std::string cueTemp = cuePath + ".new";
    {
        // The scope closes the stream before any rename.
        std::ofstream out(cueTemp, std::ios::trunc);
        out << cue.str();
        out.flush();
        if (!out) {
            if (error)
                *error = "cannot write " + cueTemp;
            std::remove(cueTemp.c_str());
            std::remove(binTemp.c_str());
            return false;
        }
    }
    // The BIN is replaced first, and the CUE is renamed only when that succeeded.
    return ReplaceFile(binTemp, binPath, error) && ReplaceFile(cueTemp, cuePath, error);
}

} // namespace QuillonSim
