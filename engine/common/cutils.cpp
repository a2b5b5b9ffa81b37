/*
 * Engine-wide helpers for folders, file and folder sizes, time texts, log streams and temporary
 * names. The log and program folders are cached in statics, and the temporary folder is guarded by
 * a mutex. Most functions report errors through KALVO_CATCH_ALL and return an empty or zero value;
 * CreateLogStream, ExcludeTrailingSeparator and MakeUniqueTempName let exceptions through.
 */
#include "cutils.h"

#include "base_exception.h"
#include "ostra.h"
#include "sysutils.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

using namespace KalvoBased;

namespace AVBased {

static const char* const kSource = "common\\CUtils";

const char* const kDvdauthorProgram = "dvdauthor";
const char* const kSpumuxProgram = "spumux";

namespace {

std::string g_logFolder;
std::string g_moduleFolder;
std::mutex g_tempFolderMutex;
std::string g_engineTempFolder;

// localtime_r fills the caller's tm rather than a shared static one.
bool LocalNow(struct tm* out)
{
    time_t now = time(nullptr);
    return localtime_r(&now, out) != nullptr;
}

} // namespace

std::string QueryLoggerFolder()
{
    try {
        IKalvoLogger* logger = GetKalvoLogger();
        if (!logger)
            KALVO_THROW(KALVO_ERR_FAILED, "Err: Get Ostra kalvo logger path failed", kSource);
        const char* path = logger->GetLogPath();
        if (!path)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        // An empty logger path gives an empty folder, which is reported as a failure.
        std::string folder = *path ? extract_file_path(path) : std::string();
        if (folder.empty())
            KALVO_THROW(KALVO_ERR_FAILED, "Err: Get Ostra kalvo logger path failed", kSource);
        return include_trailing_backslash(folder);
    }
    KALVO_CATCH_ALL(kSource)
    return std::string();
}

const std::string& GetLogFolder()
{
    // A failed query leaves the cache empty, so the next call asks again.
    if (g_logFolder.empty())
        g_logFolder = QueryLoggerFolder();
    return g_logFolder;
}

const std::string& GetModuleFolder()
{
    if (g_moduleFolder.empty()) {
        std::string exe = module_file_name();
        if (!exe.empty()) {
            try {
                g_moduleFolder = include_trailing_backslash(extract_file_path(exe.c_str()));
            }
            KALVO_CATCH_ALL(kSource)
        }
    }
    return g_moduleFolder;
}

bool AppendStream(IKalvoStream* source, IKalvoStream* target)
{
    try {
        if (!source || !target)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        int64_t size = source->GetSize();
        // An empty source counts as success; a negative size counts as failure.
        if (size <= 0)
            return size == 0;
        if (source->Seek(0, 0) < 0 || target->Seek(target->GetSize(), 0) < 0)
            return false;
        char buffer[1024];
        int64_t copied = 0;
        while (copied < size) {
            // Copies from the start of the source to the end of the target in pieces of up to 1024
            // bytes, so 2500 bytes go as 1024, 1024 and 452. A failure partway leaves the pieces
            // already written in the target.
            uint32_t piece = static_cast<uint32_t>(std::min<int64_t>(sizeof buffer, size - copied));
            int got = source->Read(buffer, piece);
            if (got <= 0)
                return false;
            if (target->Write(buffer, static_cast<uint32_t>(got)) != got)
                return false;
            copied += got;
        }
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

CFileStream* CreateLogStream(const char* path)
{
    (new CFileStream(path, FILE_MODE_CREATE))->Release();
    return new CFileStream(path, FILE_ACCESS_WRITE | FILE_SHARE_READ);
}

CFileStream* OpenLogForAppend(const char* path)
{
    if (!file_exists(path))
        return CreateLogStream(path);
    return new CFileStream(path, FILE_ACCESS_WRITE | FILE_SHARE_READ);
}

std::string FormatTimeCode(int64_t milliseconds)
{
    // Every field is padded: dvdauthor and spumux read the digits after the
    // dot as a decimal fraction, so 1005 ms must be "00:00:01.005".
    if (milliseconds < 0)
        return "-1";
    if (milliseconds == 0)
        return "00:00:00";
    // For example, 3723004 ms gives seconds 3723, fraction 4, minutes 62 and hours 1, hence
    // "01:02:03.004". Hours are not wrapped, so they may take more than two digits.
    int64_t seconds = milliseconds / 1000;
    int64_t fraction = milliseconds - seconds * 1000;
    int64_t minutes = seconds / 60;
    int64_t hours = minutes / 60;
    return StringFormat("%02lld:%02lld:%02lld.%03lld", static_cast<long long>(hours),
                        static_cast<long long>(minutes - hours * 60),
                        static_cast<long long>(seconds - minutes * 60), static_cast<long long>(fraction));
}

int64_t GetFileSize(const char* path)
{
    try {
        if (!path || !*path)
            KALVO_THROW(KALVO_ERR_FAILED, StringFormat("The path=%s error", path ? path : ""), kSource);
        struct stat st;
        // The UTF-8 path is converted before stat. A missing file gives 0, the same as an empty
        // one.
        if (stat(utf8_to_ansi(path).c_str(), &st) != 0)
            return 0;
        return static_cast<int64_t>(st.st_size);
    }
    KALVO_CATCH_ALL(kSource)
    return 0;
}

int64_t GetFolderSize(const char* folder)
{
    int64_t sum = 0;
    find_record* record = nullptr;
    try {
        if (!folder || !*folder)
            KALVO_THROW(KALVO_ERR_FAILED, StringFormat("The path=%s error", folder ? folder : ""), kSource);
        std::string base = include_trailing_backslash(folder);
        try {
            // A lookup error is recorded rather than thrown, and the missing record below then
            // reports the folder.
            record = find_first(base.c_str(), "*");
        } catch (CBaseException& e) {
            GetKalvoException()->SetException(&e);
        }
        if (!record)
            KALVO_THROW(KALVO_ERR_NOT_FOUND, StringFormat("The folder=%s not include file", base.c_str()), kSource);
        do {
            std::string name = find_get_file_name(record);
            // Links are not followed: one to a parent folder would count it
            // again, or without end.
            struct stat entry;
            if (lstat(name.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode))
                continue;
            if (record->attributes & FILE_ATTRIBUTE_DIRECTORY)
                sum += GetFolderSize(name.c_str());
            else
                sum += GetFileSize(name.c_str());
        } while (find_next(record));
        find_close(record);
        return sum;
    }
    KALVO_CATCH_ALL(kSource)
    find_close(record);
    return sum;
}

std::string MakeTimeStampName()
{
    try {
        struct tm now;
        if (!LocalNow(&now))
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        // tm_year counts from 1900 and tm_mon from 0, hence the adjustments; every field but the
        // year is zero-padded to two digits.
        return StringFormat("%d-%02d-%02d-%02d%02d%02d", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday,
                            now.tm_hour, now.tm_min, now.tm_sec);
    }
    KALVO_CATCH_ALL(kSource)
    return std::string();
}

bool GetCurrentDateTime(int* year, int* month, int* day, int* hour, int* minute, int* second, int* reserved)
{
    try {
        if (!year || !month || !day || !hour || !minute || !second || !reserved)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        *year = *month = *day = *hour = *minute = *second = *reserved = 0;
        struct tm now;
        if (!LocalNow(&now))
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        *year = now.tm_year + 1900;
        *month = now.tm_mon + 1;
        *day = now.tm_mday;
        *hour = now.tm_hour;
        *minute = now.tm_min;
        *second = now.tm_sec;
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

std::string ExcludeTrailingSeparator(const std::string& path)
{
    if (path.empty())
        KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
    // Only one separator is removed, so "a//" becomes "a/". An empty path throws to the caller.
    if (path.back() == '/' || path.back() == '\\')
        return path.substr(0, path.size() - 1);
    return path;
}

void RemovePath(const char* path)
{
    try {
        if (!path)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        struct stat st;
        // Links are removed, never followed.
        if (lstat(path, &st) != 0)
            return;
        if (S_ISDIR(st.st_mode)) {
            find_record* record = nullptr;
            try {
                // A folder with no entries makes find_first throw, which is taken as nothing to
                // delete.
                record = find_first(path, "*");
            } catch (CBaseException&) {
                record = nullptr; // an empty folder
            }
            if (record) {
                do {
                    std::string name = find_get_file_name(record);
                    struct stat entry;
                    // Subfolders are emptied depth-first before their own rmdir; links and files
                    // go through file_delete.
                    if (lstat(name.c_str(), &entry) == 0 && S_ISDIR(entry.st_mode))
                        RemovePath(name.c_str());
                    else
                        file_delete(name.c_str());
                } while (find_next(record));
                find_close(record);
            }
            if (rmdir(path) != 0)
                KALVO_THROW(KALVO_ERR_FAILED,
                            StringFormat("War: Remove %s folder is failed, Win32 err code: %d", path, errno),
                            kSource);
            // Once the folder is gone, any exception state left from the walk is cleared.
            GetKalvoException()->Clear();
        } else {
            file_delete(path);
        }
    }
    KALVO_CATCH_ALL(kSource)
}

bool ListPushBack(std::deque<QueueItem*>& queue, uint32_t value)
{
    // The braces zero all six words before the fourth is set.
    QueueItem* item = new (std::nothrow) QueueItem{};
    if (!item)
        return false;
    item->words[3] = value;
    try {
        queue.push_back(item);
    } catch (const std::bad_alloc&) {
        // A failed push_back leaves the queue unchanged, and the item is freed here.
        delete item;
        return false;
    }
    return true;
}

void SetEngineTempFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(g_tempFolderMutex);
    g_engineTempFolder = folder;
}

std::string GetEngineTempFolder()
{
    std::lock_guard<std::mutex> lock(g_tempFolderMutex);
    return g_engineTempFolder;
}

std::string MakeUniqueTempName(const std::string& folder, const std::string& extension)
{
    // The folder is chosen in this order: the argument, the engine temporary folder, $TMPDIR, then
    // /tmp.
    std::string base = folder.empty() ? GetEngineTempFolder() : folder;
    if (base.empty()) {
        const char* tmp = getenv("TMPDIR");
        base = tmp && *tmp ? tmp : "/tmp";
    }
    // The extension is part of the name checked for uniqueness.
    std::string buffer = include_trailing_backslash(base) + "kalvoXXXXXX" + extension;
    // mkstemps replaces the six X's and leaves the last extension.size() characters alone; with
    // ".log" it keeps those 4 characters. It creates the file atomically, and the file is closed
    // and unlinked below, so only the name is returned.
    int fd = mkstemps(&buffer[0], static_cast<int>(extension.size()));
    if (fd < 0)
        KALVO_THROW(KALVO_ERR_FAILED, "Unexpected error", kSource);
    close(fd);
    unlink(buffer.c_str());
    return buffer;
}

} // namespace AVBased
