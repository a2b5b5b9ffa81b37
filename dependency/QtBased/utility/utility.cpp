#include "utility.h"

#include "base_exception.h"
#include "kalvo_base_streams.h"
#include "sysutils.h"
#include "tmp_file.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <cmath>
#include <map>
#include <mutex>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kSource = "dependency\\QtBased\\utility\\utility";

// The program file's name without its extension.
std::string ProgramName()
{
    std::string module = KalvoBased::module_file_name();
    std::string name = module.substr(module.rfind('/') + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    if (name.empty())
        name = "dvdstudio";
    return name;
}

// Each run of the program works in a folder of its own under the shared
// one, "run-<pid>-XXXXXX", and holds an flock on the ".lock" file in it for
// as long as it lives: two runs at once never touch each other's files, and
// a folder whose lock nobody holds was left by a run that died.
const char kRunPrefix[] = "run-";
const char kLockFile[] = "/.lock";

struct RunFolder {
    std::string path;
    int lock = -1; // held for the run's life
};

std::mutex& RunFoldersLock()
{
    static std::mutex lock;
    return lock;
}

// This run's folder under each shared folder asked for (the environment
// names one; tests change it).
std::map<std::string, RunFolder>& RunFolders()
{
    static std::map<std::string, RunFolder> folders;
    return folders;
}

bool IsFolder(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Removes the run folders under `shared` that no living process holds: the
// lock is taken without waiting, so a run still at work is passed over.
void RemoveDeadRuns(const std::string& shared)
{
    DIR* dir = opendir(shared.c_str());
    if (!dir)
        return;
    std::vector<std::string> runs;
    while (struct dirent* entry = readdir(dir))
        if (strncmp(entry->d_name, kRunPrefix, sizeof kRunPrefix - 1) == 0)
            runs.push_back(shared + "/" + entry->d_name);
    closedir(dir);
    for (const std::string& run : runs) {
        // A folder without its lock file is being made or removed by its run.
        const int lock = open((run + kLockFile).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (lock < 0)
            continue;
        if (flock(lock, LOCK_EX | LOCK_NB) == 0 && IsFolder(run))
            KalvoBased::RemoveFolder(run);
        close(lock);
    }
}

// A new run folder under `shared`, its lock held. It is made under another
// name and renamed once locked, so that no other run's sweep can find it
// unlocked.
RunFolder MakeRunFolder(const std::string& shared)
{
    const std::string name = std::to_string(getpid()) + "-XXXXXX";
    std::string making = shared + "/.new-" + name;
    if (!mkdtemp(&making[0])) {
        const int error = errno;
        KALVO_THROW(KALVO_ERR_FAILED, "can't create a folder in " + shared + ": " + strerror(error), kSource);
    }
    RunFolder run;
    run.lock = open((making + kLockFile).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (run.lock < 0 || flock(run.lock, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (run.lock >= 0)
            close(run.lock);
        KalvoBased::RemoveFolder(making);
        KALVO_THROW(KALVO_ERR_FAILED, "can't lock the folder " + making + ": " + strerror(error), kSource);
    }
    run.path = shared + "/" + kRunPrefix + making.substr(making.size() - name.size());
    if (rename(making.c_str(), run.path.c_str()) != 0) {
        const int error = errno;
        close(run.lock);
        KalvoBased::RemoveFolder(making);
        KALVO_THROW(KALVO_ERR_FAILED, "can't create " + run.path + ": " + strerror(error), kSource);
    }
    return run;
}

} // namespace

std::string GetAppTempDir()
{
    try {
        std::string folder;
        const char* runtime = getenv("XDG_RUNTIME_DIR");
        if (runtime && *runtime) {
            folder = std::string(runtime);
            while (folder.size() > 1 && folder.back() == '/')
                folder.pop_back();
            folder += "/" + ProgramName();
        } else {
            folder = KalvoBased::system_temp_folder() + "/" + ProgramName() + "-" + std::to_string(getuid());
        }
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            int error = errno;
            KALVO_THROW(KALVO_ERR_FAILED,
                        "get sys tmp path failed. can't create " + folder + ": " + strerror(error), kSource);
        }
        // A shared temporary folder lets anyone make this name first: use it
        // only when it is our own real folder, never through a link.
        struct stat st;
        if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            KALVO_THROW(KALVO_ERR_FAILED, "the temporary folder is not a folder: " + folder, kSource);
        if (st.st_uid != getuid())
            KALVO_THROW(KALVO_ERR_FAILED, "the temporary folder belongs to another user: " + folder, kSource);
        if ((st.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0)
            KALVO_THROW(KALVO_ERR_FAILED, "the temporary folder can't be made private: " + folder, kSource);
        std::lock_guard<std::mutex> guard(RunFoldersLock());
        RunFolder& run = RunFolders()[folder];
        if (run.lock >= 0 && IsFolder(run.path))
            return run.path;
        if (run.lock >= 0)
            close(run.lock); // its folder was removed from outside
        run = RunFolder();
        RemoveDeadRuns(folder);
        run = MakeRunFolder(folder);
        return run.path;
    }
    KALVO_CATCH_ALL(kSource)
    return std::string();
}

void RemoveAppTempDir()
{
    std::lock_guard<std::mutex> guard(RunFoldersLock());
    for (auto& [shared, run] : RunFolders()) {
        // Removed while still locked: no other run's sweep takes it meanwhile.
        if (run.lock >= 0) {
            KalvoBased::RemoveFolder(run.path);
            close(run.lock);
        }
    }
    RunFolders().clear();
}

QString FormatFileSize(uint64_t bytes)
{
    double d = static_cast<double>(bytes);
    if (bytes < 1025)
        return QString::number(bytes) + " B";
    if (bytes <= 1048576ull)
        return QString::number(d / 1024.0, 'f', 2) + " KB";
    if (bytes <= 1073741824ull)
        return QString::number(d / 1048576.0, 'f', 2) + " MB";
    return QString::number(d / 1073741824.0, 'f', 2) + " GB";
}

QString FormatDiscSize(uint64_t bytes)
{
    // A no-break space: a size in a wrapped message never splits from its unit.
    const QChar space(QChar::Nbsp);
    const double d = static_cast<double>(bytes);
    if (bytes < 1000)
        return QString::number(bytes) + space + "B";
    if (bytes < 1000000ull)
        return QString::number(d / 1e3, 'f', 2) + space + "KB";
    if (bytes < 1000000000ull)
        return QString::number(d / 1e6, 'f', 2) + space + "MB";
    return QString::number(d / 1e9, 'f', 2) + space + "GB";
}

bool OpenPathInExplorer(const QString& folder, const QString& fileName)
{
    Q_UNUSED(fileName); // the explorer is shown the folder; no desktop selects a file portably
    QString native = QDir::toNativeSeparators(folder);
    if (native.isEmpty() || !QFileInfo(native).isDir())
        return false;
    // An argument list, never a command line: quotes, blanks, '$' and ';'
    // in a folder name reach the program as they are.
    return QProcess::startDetached(FileOpener(), QStringList() << native);
}

QString FileOpener()
{
    const QString program = qEnvironmentVariable("DVDSTUDIO_FILE_OPENER");
    return program.isEmpty() ? QStringLiteral("xdg-open") : program;
}

QStringList GetFilterExtensions(const QString& filter)
{
    QStringList result;
    for (const QString& part : filter.split(";;")) {
        int open = part.indexOf('(');
        int close = part.indexOf(')');
        if (open < 0 || close < open)
            continue;
        for (const QString& piece : part.mid(open + 1, close - open - 1).split(' ', Qt::SkipEmptyParts)) {
            int star = piece.indexOf("*.");
            if (star < 0)
                continue;
            QString extension = QString(piece).remove(star, 2);
            if (!result.contains(extension))
                result << extension;
        }
    }
    return result;
}

double CalcDisplayAspect(uint32_t packedAspect, int width, int height)
{
    uint32_t hi = packedAspect >> 16;
    uint32_t lo = packedAspect & 0xFFFFu;
    if (hi != 0 && lo != 0)
        return (static_cast<double>(hi) * width) / (static_cast<double>(lo) * height);
    return static_cast<double>(width) / height;
}

std::string AspectRatioText(double ratio)
{
    if (std::fabs(ratio - 1.778) < 0.03)
        return "16:9";
    if (std::fabs(ratio - 1.333) < 0.03)
        return "4:3";
    if (std::fabs(ratio - 1.25) < 0.03)
        return "5:4";
    return KalvoBased::StringFormat("%1.2f%s", ratio, ":1");
}

std::string ChannelCountText(int channels)
{
    if (channels == 6)
        return "5.1";
    if (channels == 8)
        return "7.1";
    return KalvoBased::StringFormat("%d", channels);
}

QString FirstNonUtf8Part(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    for (int end = 0; end >= 0 && end < clean.size();) {
        const int next = clean.indexOf('/', end + 1);
        const QString part = clean.left(next < 0 ? clean.size() : next);
        // A name that really holds U+FFFD is found as it is.
        if (clean.midRef(end, part.size() - end).contains(QChar::ReplacementCharacter) && !QFileInfo::exists(part))
            return part;
        end = next;
    }
    return QString();
}

bool IsDirWritable(const char* folder)
{
    try {
        if (!folder)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        KalvoBased::CTmpFile probe(folder, "");
        probe.SetAutoDelete(true);
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

int64_t GetDiskFreeSpace(const char* path)
{
    GetKalvoException()->Clear();
    try {
        if (!path)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        if (!*path)
            KALVO_THROW(KALVO_ERR_INVALID_ARG, "path empty", kSource);
        struct statvfs vfs;
        if (statvfs(path, &vfs) != 0) {
            int error = errno;
            KALVO_THROW(KALVO_ERR_FAILED, std::string(strerror(error)) + ": " + path, kSource);
        }
        return static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
    }
    KALVO_CATCH_ALL(kSource)
    return 0;
}

std::string EscapeMarkup(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}


std::string MakeFontMarkup(int size, uint8_t c1, uint8_t c2, uint8_t c3, uint8_t c4, const std::string& face,
                           bool italic, bool bold, bool underline, bool strikeOut, const std::string& text)
{
    std::string style;
    if (italic)
        style += "italic ";
    if (bold)
        style += "bold ";
    if (underline)
        style += "underline ";
    if (strikeOut)
        style += "strikeline";
    return KalvoBased::StringFormat("<font size=\"%d\" color=\"#%02X%02X%02X%02X\" face=\"%s\" fontstyle=\"%s\">",
                                    size, c1, c2, c3, c4, EscapeMarkup(face).c_str(), style.c_str()) +
           EscapeMarkup(text) + "</font>";
}

void ReleaseStreamRef(KalvoBased::IKalvoStream*& stream)
{
    if (stream) {
        KalvoBased::IKalvoStream* held = stream;
        stream = nullptr;
        held->Release();
    }
}

bool IsScrambledVob(const char* path)
{
    constexpr uint32_t kLimit = 524288;
    constexpr size_t kPack = 2048;
    KalvoBased::IKalvoStream* stream = nullptr;
    try {
        if (!path)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        stream = new KalvoBased::CFileStream(path, KalvoBased::FILE_ACCESS_READ | KalvoBased::FILE_SHARE_READ);
        std::vector<uint8_t> data(kLimit);
        uint32_t filled = 0;
        while (filled < kLimit) {
            int got = stream->Read(data.data() + filled, kLimit - filled);
            if (got < 0) {
                // The end of a short file is no failure; any other read
                // error keeps the file out as if it were scrambled.
                if (GetKalvoException()->GetCode() == KALVO_ERR_EOF)
                    break;
                ReleaseStreamRef(stream);
                return true;
            }
            filled += static_cast<uint32_t>(got);
        }
        ReleaseStreamRef(stream);
        for (size_t at = 0; at + kPack <= filled; at += kPack) {
            const uint8_t* p = data.data() + at;
            bool packStart = p[0] == 0 && p[1] == 0 && p[2] == 1;
            bool pesStart = p[14] == 0 && p[15] == 0 && p[16] == 1;
            uint8_t id = p[17];
            if (packStart && pesStart && id != 0xBB && id != 0xBE && id != 0xBF && (p[20] & 0x30) != 0)
                return true;
        }
        return false;
    }
    KALVO_CATCH_ALL(kSource)
    ReleaseStreamRef(stream);
    return false;
}
