// A simulated drive lives in a folder: "drive.conf" (its state as key=value
// lines) beside "medium.img" (the disc). Each process keeps one drive object
// per folder, so that a test and the library share it; processes share the
// folder through the state file, read and written under a lock.
#include "sim/sim_drive.h"

#include "quillon_clock.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QuillonSim {

using Quillon::GetClock;

namespace {

const char kStateFile[] = "/drive.conf";
const char kImageFile[] = "/medium.img";

// Creates each prefix of the path in turn, so "/a/b" makes "/", "/a/" and "/a/b/", and "x//y"
// makes "x/" and "x/y/". A prefix that already exists is passed over, and any other mkdir failure
// stops the walk with errno left for the caller's message.
bool MakeFolders(const std::string& path)
{
    std::string partial;
    std::stringstream in(path);
    std::string part;
    if (!path.empty() && path[0] == '/')
        partial = "/";
    while (std::getline(in, part, '/')) {
        if (part.empty())
            continue;
        partial += part + "/";
        if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

// Drops trailing slashes but keeps a lone root, so "d///" becomes "d" and "/" stays "/".
std::string Trimmed(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// The folder's own path, so that "./d" and "/abs/d" are one drive; as
// given (trimmed) when it does not exist.
std::string Canonical(const std::string& folder)
{
    // realpath resolves ".", ".." and symbolic links, and it fails when the path does not exist.
    char real[PATH_MAX];
    if (::realpath(folder.c_str(), real))
        return real;
    return Trimmed(folder);
}

// flock on the folder itself: the state file is replaced by a rename on
// every save, so a lock held on it would not cover the next one.
class FolderLock {
public:
    // A flock interrupted by a signal is tried again. When the folder cannot be opened, fd_ stays
    // negative, no lock is held, and the caller goes on.
    FolderLock(const std::string& folder, int operation)
        : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (fd_ >= 0)
            while (::flock(fd_, operation) != 0 && errno == EINTR) {
            }
    }
    ~FolderLock()
    {
        if (fd_ >= 0)
            ::close(fd_); // releases the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_;
};

// Seconds and nanoseconds fold into one count: 12 s and 5 ns give 12000000005. Together with the
// device and inode, a save by rename shows up as a new inode even when the time and size match.
SimFolderStamp StampOf(const struct stat& st)
{
    SimFolderStamp s;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.changedNs = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    s.size = st.st_size;
    return s;
}

// Gives false when the state file is absent, and then leaves *stamp untouched.
bool StatState(const std::string& dir, SimFolderStamp* stamp)
{
    struct stat st;
    if (::stat((dir + kStateFile).c_str(), &st) != 0)
        return false;
    *stamp = StampOf(st);
    return true;
}

// The state file's text and the stamp of what was read.
bool ReadState(const std::string& dir, std::string* text, SimFolderStamp* stamp)
{
    // The stamp comes from fstat on the same descriptor that is read, so it describes the text
    // returned even if a rename replaces the file meanwhile.
    const int fd = ::open((dir + kStateFile).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0;
    if (ok)
        *stamp = StampOf(st);
    text->clear();
    char chunk[4096];
    // read gives 0 at end of file. EINTR is retried, and any other error ends the loop with false.
    for (ssize_t n; ok && (n = ::read(fd, chunk, sizeof(chunk))) != 0;) {
        if (n < 0 && errno != EINTR)
            ok = false;
        else if (n > 0)
            text->append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    return ok;
}

// {4, 8, 16} becomes "4,8,16", and an empty list becomes "".
std::string JoinSpeeds(const std::vector<uint32_t>& speeds)
{
    std::string s;
    for (uint32_t v : speeds)
        s += (s.empty() ? "" : ",") + std::to_string(v);
    return s;
}

// Empty items are skipped, so "4,,8" gives {4, 8}. A non-numeric item reads as 0.
std::vector<uint32_t> SplitSpeeds(const std::string& text)
{
    std::vector<uint32_t> v;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty())
            v.push_back(static_cast<uint32_t>(std::strtoul(item.c_str(), nullptr, 10)));
    return v;
}

// The order must match SimFault::Kind: FaultText indexes this table by kind, and ParseFault turns
// a position back into a kind.
const char* const kFaultKinds[] = {"sense", "busy", "os-error", "host-timeout", "power-loss", "medium-removed"};

// One armed fault as a line of the state file, so that a fault set by one
// process (the tool) meets the burn of another; the label ends the line.
std::string FaultText(const SimFault& f)
{
    std::ostringstream out;
    out << kFaultKinds[f.kind] << "," << static_cast<int>(f.key) << "," << static_cast<int>(f.asc) << ","
        << static_cast<int>(f.ascq) << "," << f.osError << "," << f.opcode << "," << f.lbaFrom << ","
        << f.fromTimeMs << "," << f.skip << "," << f.times << "," << f.label;
    return out.str();
}

// The first ten commas split off the numeric fields, and everything after them is the label, so a
// label may hold commas. A line with fewer than ten commas, or an unknown kind, gives false.
bool ParseFault(const std::string& text, SimFault* f)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (int i = 0; i < 10; ++i) {
        const size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            return false;
        fields.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    const auto kind = std::find(std::begin(kFaultKinds), std::end(kFaultKinds), fields[0]);
    if (kind == std::end(kFaultKinds))
        return false;
    f->kind = static_cast<SimFault::Kind>(kind - std::begin(kFaultKinds));
    f->key = static_cast<uint8_t>(std::strtoul(fields[1].c_str(), nullptr, 10));
    f->asc = static_cast<uint8_t>(std::strtoul(fields[2].c_str(), nullptr, 10));
    f->ascq = static_cast<uint8_t>(std::strtoul(fields[3].c_str(), nullptr, 10));
    f->osError = static_cast<int32_t>(std::strtol(fields[4].c_str(), nullptr, 10));
    f->opcode = static_cast<int32_t>(std::strtol(fields[5].c_str(), nullptr, 10));
    f->lbaFrom = std::strtoll(fields[6].c_str(), nullptr, 10);
    f->fromTimeMs = std::strtoull(fields[7].c_str(), nullptr, 10);
    f->skip = static_cast<int32_t>(std::strtol(fields[8].c_str(), nullptr, 10));
    f->times = static_cast<int32_t>(std::strtol(fields[9].c_str(), nullptr, 10));
    f->label = text.substr(start);
    return true;
}

} // namespace

// Tells apart a missing path, a path that is not a directory, and a directory without the state
// file. kStateFile + 1 drops the leading slash from the file name.
std::string NotADriveText(const std::string& folder)
{
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0)
        return folder + " does not exist";
    if (!S_ISDIR(st.st_mode))
        return folder + " is not a folder, so not a simulated drive";
    return folder + " is not a simulated drive: it holds no " + std::string(kStateFile + 1) +
           " (quillon-tool sim-create makes one)";
}

// An empty preset name means "default". The preset and the kind are checked before anything is
// created on disk.
bool CSimDrive::CreateFolder(const std::string& folder, const std::string& kind, const std::string& preset,
                             std::string* error)
{
    const SimPreset* p = FindSimPreset(preset.empty() ? "default" : preset);
    if (!p) {
        if (error)
            *error = "unknown preset '" + preset + "'";
        return false;
    }
    if (!SimMedium::IsKnownKind(kind)) {
        if (error)
            *error = "unknown medium '" + kind + "'";
        return false;
    }
    if (!MakeFolders(Trimmed(folder))) {
        if (error)
            *error = "cannot create folder " + Trimmed(folder) + ": " + std::strerror(errno);
        return false;
    }
    // Taken only after MakeFolders, since realpath needs the folder to exist.
    const std::string dir = Canonical(folder);
    // A fresh object has no synced text and a stamp size of -1, so SaveFolder writes the state
    // file even over one already in the folder.
    CSimDrive drive;
    drive.folder_ = dir;
    drive.preset_ = *p;
    if (!drive.medium_.Make(kind, dir + kImageFile, error))
        return false;
    if (!drive.SaveFolder()) {
        if (error)
            *error = "cannot write the state of " + dir;
        return false;
    }
    return true;
}

// Each armed fault takes its own line. The medium's keys come last, and ApplyStateTextLocked hands
// every key it does not know to the medium.
std::string CSimDrive::StateTextLocked() const
{
    std::ostringstream out;
    out << "preset=" << preset_.name << "\n"
        << "disc=" << discSerial_ << "\n"
        << "tray=" << (trayOpen_ ? "open" : "closed") << "\n"
        << "attention=" << static_cast<int>(pendingAttentionAsc_) << "\n"
        << "page30=" << switches_.page30Present << "\n"
        << "getconfig=" << switches_.getConfigurationSupported << "\n"
        << "readdiscinfo=" << switches_.readDiscInformationSupported << "\n"
        << "devicetype=" << static_cast<int>(switches_.deviceType) << "\n"
        << "bufferkb=" << switches_.bufferKb << "\n"
        << "speeds=" << JoinSpeeds(switches_.writeSpeeds) << "\n"
        << "strict=" << switches_.strictWriteType << "\n"
        << "minimaldao=" << switches_.minimalBlankRefusesDao << "\n"
        << "formatwipes=" << switches_.formatWipes << "\n";
    for (const SimFault& f : faults_)
        out << "fault=" << FaultText(f) << "\n";
    medium_.Save(out);
    return out.str();
}

bool CSimDrive::SaveFolder()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return SaveFolderLocked();
}

bool CSimDrive::SaveFolderLocked()
{
    // A drive with no folder has nothing to save and reports success.
    if (folder_.empty())
        return true;
    const std::string text = StateTextLocked();
    if (text == syncedText_)
        return true; // nothing changed here: another process's save stays
    FolderLock folderLock(folder_, LOCK_EX);
    // stamp_.size is -1 until this object has read or written the file. In that case the check for
    // another process's save is skipped and the file is written.
    SimFolderStamp now;
    // Saved by another process since this one read it: that state wins, and
    // the next command takes it in.
    if (stamp_.size >= 0 && StatState(folder_, &now) && !(now == stamp_))
        return true;
    const std::string path = folder_ + kStateFile;
    // The text goes to a side file first, and the rename replaces the state file in one step, so a
    // reader sees either the old text or the new text whole.
    const std::string temp = path + ".new";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << text;
        out.flush();
        if (!out) {
            out.close();
            std::remove(temp.c_str());
            return false;
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    // The stamp is taken again after the rename, so this process's own save is not later mistaken
    // for another's.
    StatState(folder_, &stamp_);
    syncedText_ = text;
    return true;
}

// Unloading the medium and clearing the faults first makes them come only from the text. Switches
// and preset are not reset, so a key missing from the text, or an unknown preset name, keeps the
// current value. The result is whether the image could be opened.
bool CSimDrive::ApplyStateTextLocked(const std::string& text, std::string* error)
{
    medium_.Unload();
    faults_.clear();
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        // Parsed for every line, and used only by the numeric keys; text that is not a number
        // gives 0.
        const unsigned long n = std::strtoul(value.c_str(), nullptr, 10);
        if (key == "preset") {
            if (const SimPreset* p = FindSimPreset(value))
                preset_ = *p;
        } else if (key == "disc") {
            discSerial_ = std::strtoull(value.c_str(), nullptr, 10);
        } else if (key == "tray") {
            trayOpen_ = value == "open";
        } else if (key == "attention") {
            pendingAttentionAsc_ = static_cast<uint8_t>(n);
        } else if (key == "page30") {
            switches_.page30Present = n != 0;
        } else if (key == "getconfig") {
            switches_.getConfigurationSupported = n != 0;
        } else if (key == "readdiscinfo") {
            switches_.readDiscInformationSupported = n != 0;
        } else if (key == "devicetype") {
            switches_.deviceType = static_cast<uint8_t>(n);
        } else if (key == "bufferkb") {
            switches_.bufferKb = static_cast<uint32_t>(n);
        } else if (key == "speeds") {
            switches_.writeSpeeds = SplitSpeeds(value);
        } else if (key == "strict") {
            switches_.strictWriteType = n != 0;
        } else if (key == "minimaldao") {
            switches_.minimalBlankRefusesDao = n != 0;
        } else if (key == "formatwipes") {
            switches_.formatWipes = n != 0;
        } else if (key == "fault") {
            SimFault f;
            if (ParseFault(value, &f))
                faults_.push_back(f);
        } else {
            medium_.LoadKey(key, value);
        }
    }
    return medium_.OpenImage(folder_ + kImageFile, error);
}

// The file is read under a shared folder lock, released before mutex_ is taken. Recording the
// stamp and text makes a later SaveFolder skip an unchanged state, and makes a later sync react
// only to other saves.
bool CSimDrive::LoadFolder(const std::string& folder, std::string* error)
{
    const std::string dir = Canonical(folder);
    std::string text;
    SimFolderStamp stamp;
    {
        FolderLock folderLock(dir, LOCK_SH);
        if (!ReadState(dir, &text, &stamp)) {
            if (error)
                *error = NotADriveText(dir);
            return false;
        }
    }
    ReadAnswerDelay(dir);
    std::lock_guard<std::mutex> lock(mutex_);
    folder_ = dir;
    stamp_ = stamp;
    syncedText_ = text;
    return ApplyStateTextLocked(text, error);
}

// A missing or unreadable file sets the delay to 0.
void CSimDrive::ReadAnswerDelay(const std::string& dir)
{
    std::ifstream delayFile(dir + "/answer-delay-ms");
    uint32_t delay = 0;
    answerDelayMs_.store(delayFile >> delay ? delay : 0);
}

void CSimDrive::SyncWithFolderLocked()
{
    SimFolderStamp now;
    // One stat per command; the file is read only when it changed.
    if (folder_.empty() || !StatState(folder_, &now) || now == stamp_)
        return;
    std::string text;
    {
        FolderLock folderLock(folder_, LOCK_SH);
        // The stamp from this read replaces the one from stat, since the file may have been
        // replaced between the two.
        if (!ReadState(folder_, &text, &now))
            return;
    }
    // Stored even when the text is unchanged, so the next command's stat matches and the file is
    // not read again.
    stamp_ = now;
    if (text == syncedText_)
        return;
    syncedText_ = text;
    // A drive changed by another process (a disc put in) may answer at
    // another pace from now on.
    ReadAnswerDelay(folder_);
    // Serial and kind are kept from before the apply, to tell a disc swap from a change to
    // switches or faults only.
    const uint64_t serial = discSerial_;
    const bool hadMedium = medium_.Present();
    const std::string kind = medium_.kind;
    std::string error;
    ApplyStateTextLocked(text, &error); // a missing image reads as no blocks
    // Same disc: the cache and the CD recorder stay as they are.
    if (discSerial_ == serial && medium_.kind == kind)
        return;
    // Another process swapped the disc: what this process held of the old one
    // goes (the image is already the new disc's: nothing to punch).
    cache_.clear();
    cachedBytes_ = 0;
    cdRecorder_.Reset();
    if (medium_.Present()) {
        // The attention code read from the other process's state is restored over whatever
        // LoadMedium leaves.
        const uint8_t attention = pendingAttentionAsc_;
        LoadMedium(GetClock().NowMs());
        pendingAttentionAsc_ = attention;
        // Event 1 for a disc now present. Event 3 is queued only when this process held a medium
        // before the change.
        pendingEvents_.push_back(1);
    } else if (hadMedium) {
        pendingEvents_.push_back(3);
    }
}

// The list is colon-separated; empty items are skipped and each is trimmed, so "a/::/b" gives
// {"a", "/b"}.
std::vector<std::string> ListedSimDrives()
{
    std::vector<std::string> folders;
    const char* list = std::getenv("QUILLON_SIM_DRIVES");
    if (!list)
        return folders;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ':'))
        if (!item.empty())
            folders.push_back(Trimmed(item));
    return folders;
}

// The first pass compares the trimmed text without touching the disk. The second compares resolved
// paths, so "./d" matches "/abs/d" and a symbolic link matches its target.
std::string ListedSimDrive(const std::string& name)
{
    const std::vector<std::string> listed = ListedSimDrives();
    for (const std::string& folder : listed)
        if (folder == Trimmed(name))
            return folder;
    const std::string wanted = Canonical(name);
    for (const std::string& folder : listed)
        if (Canonical(folder) == wanted)
            return folder;
    return std::string();
}

// One object per resolved path, kept for the life of the process. The registry lock is held across
// LoadFolder, so two callers cannot make two objects for one folder. A folder that fails to load
// is not kept, so a later call tries again.
std::shared_ptr<CSimDrive> OpenSimDriveFolder(const std::string& folder, std::string* error)
{
    static std::mutex registryMutex;
    static std::map<std::string, std::shared_ptr<CSimDrive>> registry;
    const std::string dir = Canonical(folder);
    std::lock_guard<std::mutex> lock(registryMutex);
    auto it = registry.find(dir);
    if (it != registry.end())
        return it->second;
    auto drive = std::make_shared<CSimDrive>();
    if (!drive->LoadFolder(dir, error))
        return nullptr;
    registry[dir] = drive;
    return drive;
}

// The folder is opened under its listed spelling, which OpenSimDriveFolder resolves again.
std::shared_ptr<CSimDrive> OpenSimDrive(const std::string& name, std::string* error)
{
    const std::string listed = ListedSimDrive(name);
    if (!listed.empty())
        return OpenSimDriveFolder(listed, error);
    if (error)
        *error = name + " is not a listed simulated drive";
    return nullptr;
}

} // namespace QuillonSim
