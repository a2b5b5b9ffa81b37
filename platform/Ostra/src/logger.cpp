// The process-wide logger behind GetKalvoLogger: one append-mode file, one
// lock, whole lines. Every run of the program and its tools appends to the
// same file, so each line names the process that wrote it.
#include "ostra.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// Indexed by KalvoLogLevel: 0 ERROR, 1 INFO, 2 WARN, 3 DEBUG. Write prints "LOG" for any other
// level.
const char* kLevelNames[] = {"ERROR", "INFO", "WARN", "DEBUG"};

// Makes each prefix that ends before a '/', then the whole path: for "/a/b" it tries "" (skipped),
// "/a" and "/a/b". EEXIST is not an error, so success rests on the final stat finding a folder.
bool MakeFolders(const std::string& folder)
{
    std::string built;
    size_t pos = 0;
    while (pos <= folder.size()) {
        size_t next = folder.find('/', pos);
        if (next == std::string::npos)
            next = folder.size();
        built = folder.substr(0, next);
        if (!built.empty() && mkdir(built.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
        pos = next + 1;
    }
    struct stat st;
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "/a/b.log" gives "/a"; a path with no slash gives an empty string.
std::string FolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// $DVDSTUDIO_LOG_DIR, else $XDG_STATE_HOME/dvdstudio/log, else
// ~/.local/state/dvdstudio/log.
std::string DefaultLogPath()
{
    std::string folder;
    if (const char* dir = getenv("DVDSTUDIO_LOG_DIR"); dir && *dir) {
        folder = dir;
    } else if (const char* state = getenv("XDG_STATE_HOME"); state && *state) {
        folder = std::string(state) + "/dvdstudio/log";
    } else {
        const char* home = getenv("HOME");
        folder = std::string(home && *home ? home : "/tmp") + "/.local/state/dvdstudio/log";
    }
    // Trailing slashes are dropped so that exactly one slash joins the folder and the file name; a
    // lone "/" is kept.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder + "/dvdstudio.log";
}

class Logger final : public IKalvoLogger {
public:
    ~Logger()
    {
        if (file_)
            fclose(file_);
    }

    // The new file is opened before the old one is closed, so a failed Open leaves the previous
    // file in use. The mode argument is ignored.
    bool Open(const char* path, int32_t /*mode*/) override
    {
        if (!path || !*path)
            return false;
        std::lock_guard<std::mutex> lock(mutex_);
        if (!MakeFolders(FolderOf(path)))
            return false;
        // 'a' appends; 'e' is the glibc flag that sets close-on-exec on the descriptor.
        FILE* file = fopen(path, "ae");
        if (!file)
            return false;
        if (file_)
            fclose(file_);
        file_ = file;
        path_ = path;
        return true;
    }

    const char* GetLogPath() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return PathLocked().c_str();
    }

    int32_t Reserved2() override { return 0; }
    int32_t Reserved3() override { return 0; }
    // Options other than 0 are ignored.
    void SetOption(int32_t option, int32_t value) override
    {
        if (option == 0)
            flushEachLine_ = value != 0;
    }
    int32_t Reserved5() override { return 0; }
    int32_t Reserved6() override { return 0; }

    void Write(int32_t level, const char* location, const char* message, intptr_t, intptr_t) override
    {
        // The stamp is built before the lock is taken, so formatting never holds up other writers.
        struct timeval tv;
        gettimeofday(&tv, nullptr);
        struct tm local;
        localtime_r(&tv.tv_sec, &local);
        char stamp[64];
        snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900,
                 local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                 static_cast<int>(tv.tv_usec / 1000));
        const char* levelName = level >= 0 && level < 4 ? kLevelNames[level] : "LOG";

        std::lock_guard<std::mutex> lock(mutex_);
        // A Write before any Open falls back to the default path, making its folder first.
        if (!file_) {
            file_ = fopen(PathLocked().c_str(), "ae");
            if (!file_)
                return;
        }
        // The line has the stamp, the process id in brackets, the level in brackets, the location
        // and the message. A null location or message prints as empty text.
        fprintf(file_, "%s [%d] [%s] %s %s\n", stamp, static_cast<int>(getpid()), levelName,
                location ? location : "", message ? message : "");
        // flushEachLine_ starts true, so by default each line reaches the system before Write
        // returns.
        if (flushEachLine_)
            fflush(file_);
    }

private:
    // The log path, the default one (with its folder made) until Open names
    // another; called with mutex_ held.
    const std::string& PathLocked()
    {
        if (path_.empty()) {
            path_ = DefaultLogPath();
            MakeFolders(FolderOf(path_));
        }
        return path_;
    }

    std::mutex mutex_;
    FILE* file_ = nullptr;
    std::string path_;
    bool flushEachLine_ = true;
};

} // namespace

OSTRA_API IKalvoLogger* GetKalvoLogger()
{
    static Logger* logger = new Logger; // lives for the whole process, even past static destructors
    return logger;
}
