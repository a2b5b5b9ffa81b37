#include "cburnsourcecheck.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace AVBased {

namespace {

constexpr uint64_t kSector = 2048;
// Descriptors a UDF main volume descriptor sequence may hold before its end.
constexpr uint32_t kMostVolumeDescriptors = 64;

uint32_t Le32(const uint8_t* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t Le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t Be32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

uint16_t Be16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

std::string Bytes(uint64_t n)
{
    return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

// A regular file opened for reading; anything else (a pipe, a device) is
// refused rather than waited on.
class SourceFile {
public:
    explicit SourceFile(const std::string& path)
    {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd_ < 0) {
            error_ = std::strerror(errno);
            return;
        }
        struct stat st;
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
            error_ = "not a regular file";
            ::close(fd_);
            fd_ = -1;
            return;
        }
        size_ = static_cast<uint64_t>(st.st_size);
    }
    ~SourceFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    bool Open() const { return fd_ >= 0; }
    const std::string& Error() const { return error_; }
    uint64_t Size() const { return size_; }
    // True when all n bytes at offset were read.
    bool ReadAt(uint64_t offset, uint8_t* out, size_t n) const
    {
        size_t done = 0;
        while (done < n) {
            const ssize_t got = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            done += static_cast<size_t>(got);
        }
        return true;
    }

private:
    int fd_ = -1;
    uint64_t size_ = 0;
    std::string error_;
};

// The end, in bytes, of the volume the image declares, and which structure
// declares it; 0 when it declares none.
uint64_t DeclaredEnd(const SourceFile& file, std::string* by)
{
    uint8_t sector[kSector];
    uint64_t end = 0;
    if (file.ReadAt(16 * kSector, sector, kSector) && sector[0] == 1 && !std::memcmp(sector + 1, "CD001", 5)) {
        const uint32_t blocks = Le32(sector + 80);
        end = blocks * kSector;
        *by = "its ISO 9660 volume declares " + std::to_string(blocks) + " blocks";
    }
    // UDF: the anchor at sector 256 leads to the main volume descriptor
    // sequence, whose partition descriptor gives the partition's extent.
    if (!file.ReadAt(256 * kSector, sector, kSector) || Le16(sector) != 2 || Le32(sector + 12) != 256)
        return end;
    const uint32_t length = Le32(sector + 16) / kSector;
    const uint32_t first = Le32(sector + 20);
    for (uint32_t i = 0; i < std::min(length, kMostVolumeDescriptors); ++i) {
        if (!file.ReadAt((static_cast<uint64_t>(first) + i) * kSector, sector, kSector)) {
            const uint64_t sequenceEnd = (static_cast<uint64_t>(first) + length) * kSector;
            if (sequenceEnd > end) {
                end = sequenceEnd;
                *by = "its UDF volume descriptors reach block " + std::to_string(first + length);
            }
            break;
        }
        const uint16_t tag = Le16(sector);
        if (tag == 8) // terminating descriptor
            break;
        if (tag != 5) // only the partition descriptor tells an extent
            continue;
        const uint64_t partitionEnd = (static_cast<uint64_t>(Le32(sector + 188)) + Le32(sector + 192)) * kSector;
        if (partitionEnd > end) {
            end = partitionEnd;
            *by = "its UDF partition ends at block " + std::to_string(partitionEnd / kSector);
        }
    }
    return end;
}

// The files of a VIDEO_TS folder by upper-cased name, as the image builder
// finds them.
struct FolderFile {
    std::string name;
    uint64_t size = 0;
};

class FolderFiles {
public:
    explicit FolderFiles(const std::string& folder) : folder_(folder)
    {
        DIR* dir = ::opendir(folder.c_str());
        if (!dir)
            return;
        while (const dirent* e = ::readdir(dir)) {
            struct stat st;
            const std::string name = e->d_name;
            if (::stat((folder + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                continue;
            std::string upper = name;
            std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
            files_[upper] = FolderFile{name, static_cast<uint64_t>(st.st_size)};
        }
        ::closedir(dir);
    }
    const FolderFile* Find(const std::string& upperName) const
    {
        const auto it = files_.find(upperName);
        return it == files_.end() ? nullptr : &it->second;
    }
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }

private:
    std::string folder_;
    std::map<std::string, FolderFile> files_;
};

// One IFO file's set: the IFO, its video object sets and its backup, each
// as the IFO declares it.
class SetCheck {
public:
    SetCheck(const FolderFiles& files, const std::string& ifoName) : files_(files), ifoName_(ifoName) {}

    // Reads the IFO's header; false with *why when it cannot be read or is no
    // IFO of that kind.
    bool ReadHeader(const char* magic, uint8_t* header, size_t size, std::string* why) const
    {
        const FolderFile* ifo = files_.Find(ifoName_);
        if (!ifo) {
            *why = files_.Path(ifoName_) + " is missing";
            return false;
        }
        SourceFile file(files_.Path(ifo->name));
        if (!file.Open()) {
            *why = files_.Path(ifo->name) + " cannot be read: " + file.Error();
            return false;
        }
        if (!file.ReadAt(0, header, size)) {
            *why = files_.Path(ifo->name) + " is cut short: it holds " + Bytes(file.Size()) +
                   ", less than the header of an IFO file";
            return false;
        }
        if (std::memcmp(header, magic, std::strlen(magic)) != 0) {
            *why = files_.Path(ifo->name) + " is no DVD-Video IFO file (it does not begin with " + magic + ")";
            return false;
        }
        return true;
    }

    // The set's sectors from the header: the last sector of the set and of
    // the IFO (bytes 12 and 28), and the video object sets, each from its
    // first sector to the next one's (the last up to the backup). Of a set
    // the files must hold what its cells use (its cell address table): a
    // menu without video is given sectors that dvdauthor never writes.
    struct Vobs {
        std::vector<std::string> names; // the files that may hold it, in order
        uint32_t first;
        uint32_t cellTable; // header byte of the sector of its cell address table
        const char* what;
    };
    std::string Check(const uint8_t* header, const std::vector<Vobs>& vobs) const
    {
        const uint32_t lastOfSet = Be32(header + 12);
        const uint64_t ifoSectors = static_cast<uint64_t>(Be32(header + 28)) + 1;
        const uint64_t backupFirst = static_cast<uint64_t>(lastOfSet) + 1 - ifoSectors;
        const std::string ifoPath = files_.Path(files_.Find(ifoName_)->name);
        if (static_cast<uint64_t>(lastOfSet) + 1 < 2 * ifoSectors)
            return Impossible(ifoPath);
        std::string why = Holds(ifoName_, ifoSectors, "itself");
        if (!why.empty())
            return why;
        uint64_t previous = ifoSectors;
        for (size_t i = 0; i < vobs.size(); ++i) {
            const uint64_t first = vobs[i].first;
            const uint64_t end = i + 1 < vobs.size() ? vobs[i + 1].first : backupFirst;
            if (first < previous || end < first || end > backupFirst)
                return Impossible(ifoPath);
            previous = first;
            uint64_t used = 0;
            if (!CellsEnd(Be32(header + vobs[i].cellTable), &used) || used > end - first)
                return Impossible(ifoPath);
            why = HoldsVobs(vobs[i], used);
            if (!why.empty())
                return why;
        }
        const std::string backup = ifoName_.substr(0, ifoName_.size() - 3) + "BUP";
        if (!files_.Find(backup))
            return files_.Path(backup) + " is missing: " + ifoName_ + " needs its backup copy beside it";
        return Holds(backup, ifoSectors, "its backup");
    }

private:
    // The sectors the cells of a cell address table reach, from the start of
    // their set: its 8-byte header ends with the table's last byte, then
    // come 12-byte entries whose last word is a cell's last sector.
    bool CellsEnd(uint32_t tableSector, uint64_t* end) const
    {
        *end = 0;
        if (tableSector == 0)
            return true; // no cells
        SourceFile ifo(files_.Path(files_.Find(ifoName_)->name));
        uint8_t head[8];
        const uint64_t at = static_cast<uint64_t>(tableSector) * kSector;
        if (!ifo.ReadAt(at, head, sizeof(head)))
            return false;
        const uint64_t bytes = static_cast<uint64_t>(Be32(head + 4)) + 1;
        const uint64_t entries = bytes > sizeof(head) ? (bytes - sizeof(head)) / 12 : 0;
        if (at + sizeof(head) + entries * 12 > ifo.Size())
            return false;
        std::vector<uint8_t> table(entries * 12);
        if (!table.empty() && !ifo.ReadAt(at + sizeof(head), table.data(), table.size()))
            return false;
        for (uint64_t i = 0; i < entries; ++i)
            *end = std::max<uint64_t>(*end, static_cast<uint64_t>(Be32(&table[i * 12 + 8])) + 1);
        return true;
    }

    std::string Impossible(const std::string& ifoPath) const
    {
        return ifoPath + " gives its files impossible sectors: the folder cannot be laid out on a disc";
    }

    std::string Holds(const std::string& name, uint64_t sectors, const std::string& what) const
    {
        const FolderFile* f = files_.Find(name);
        const uint64_t wanted = sectors * kSector;
        if (f->size >= wanted)
            return std::string();
        return files_.Path(f->name) + " is cut short: " + ifoName_ + " gives " + what + " " +
               std::to_string(sectors) + " sectors (" + Bytes(wanted) + "), the file holds " + Bytes(f->size) +
               "; " + Bytes(wanted - f->size) + " missing";
    }

    std::string HoldsVobs(const Vobs& vobs, uint64_t sectors) const
    {
        const uint64_t wanted = sectors * kSector;
        uint64_t held = 0;
        std::vector<std::string> present;
        for (const std::string& name : vobs.names)
            if (const FolderFile* f = files_.Find(name)) {
                held += f->size;
                present.push_back(f->name);
            }
        if (held >= wanted)
            return std::string();
        const std::string declared = ifoName_ + " gives " + vobs.what + " " + std::to_string(sectors) + " sectors (" +
                                     Bytes(wanted) + ")";
        if (present.empty())
            return files_.Path(vobs.names.front()) + " is missing: " + declared;
        const bool one = present.size() == 1;
        const std::string files = one ? files_.Path(present.front())
                                      : files_.Path(present.front()) + " to " + present.back();
        return files + (one ? " is cut short: " : " are cut short: ") + declared + ", " +
               (one ? "the file holds " : "the files hold ") + Bytes(held) + "; " + Bytes(wanted - held) +
               " missing";
    }

    const FolderFiles& files_;
    std::string ifoName_;
};

constexpr size_t kHeaderBytes = 256;

std::string TitleSetName(uint32_t set, uint32_t part, const char* extension)
{
    return std::string("VTS_") + char('0' + set / 10) + char('0' + set % 10) + "_" + char('0' + part) + "." +
           extension;
}

} // namespace

std::string CBurnSourceCheck::ImageShortfall(const std::string& image)
{
    SourceFile file(image);
    if (!file.Open())
        return image + " cannot be read: " + file.Error();
    std::string by;
    const uint64_t end = DeclaredEnd(file, &by);
    if (end <= file.Size())
        return std::string();
    return image + " is cut short: " + by + " (" + Bytes(end) + "), the file holds " + Bytes(file.Size()) + "; " +
           Bytes(end - file.Size()) + " missing";
}

std::string CBurnSourceCheck::FolderShortfall(const std::string& folder)
{
    const FolderFiles files(folder);
    uint8_t header[kHeaderBytes];
    std::string why;
    const SetCheck manager(files, "VIDEO_TS.IFO");
    if (!manager.ReadHeader("DVDVIDEO-VMG", header, sizeof(header), &why))
        return why;
    // Bytes 62: the number of title sets; 192: the first sector of the menu video.
    const uint32_t titleSets = std::min<uint32_t>(Be16(header + 62), 99);
    std::vector<SetCheck::Vobs> vobs;
    // Byte 216: the sector of the menu's cell address table.
    if (const uint32_t menu = Be32(header + 192))
        vobs.push_back({{"VIDEO_TS.VOB"}, menu, 216, "the menu video"});
    why = manager.Check(header, vobs);
    for (uint32_t set = 1; set <= titleSets && why.empty(); ++set) {
        const std::string ifo = TitleSetName(set, 0, "IFO");
        if (!files.Find(ifo))
            return files.Path(ifo) + " is missing: VIDEO_TS.IFO lists " + std::to_string(titleSets) + " title sets";
        const SetCheck titleSet(files, ifo);
        if (!titleSet.ReadHeader("DVDVIDEO-VTS", header, sizeof(header), &why))
            return why;
        // Bytes 192 and 196: the first sectors of the menu and the title
        // video; 216 and 224: the sectors of their cell address tables.
        vobs.clear();
        if (const uint32_t menu = Be32(header + 192))
            vobs.push_back({{TitleSetName(set, 0, "VOB")}, menu, 216, "the menu video"});
        SetCheck::Vobs titles{{}, Be32(header + 196), 224, "the title video"};
        for (uint32_t part = 1; part <= 9; ++part)
            titles.names.push_back(TitleSetName(set, part, "VOB"));
        vobs.push_back(titles);
        why = titleSet.Check(header, vobs);
    }
    return why;
}

} // namespace AVBased
