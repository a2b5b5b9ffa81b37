// Folder creation, directory searches and existence tests.
#include "base_exception.h"
#include "sysutils.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace KalvoBased {

static const char* const kSource = "..\\dependency\\KalvoBased\\sysutils";

namespace {

// Platform error numbers in messages are errno values; the end of a listing
// keeps the number the callers know (18).
constexpr int kNoMoreFiles = 18;

// Moves the record to the next entry that matches its pattern. Returns false
// at the end of the listing.
bool Advance(find_record* record, bool skipDots)
{
    DIR* dir = static_cast<DIR*>(record->search);
    for (;;) {
        // Cleared so that a null readdir result can tell end of listing apart from an error.
        errno = 0;
        struct dirent* entry = readdir(dir);
        if (!entry) {
            if (errno == 0)
                errno = kNoMoreFiles;
            return false;
        }
        if (skipDots && (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0))
            continue;
        // Only the entry name is matched, never the folder part.
        if (!wildcard_match(record->pattern.c_str(), entry->d_name))
            continue;
        std::string full = record->folder + entry->d_name;
        struct stat st;
        // stat follows links; a dangling link falls back to lstat, and if both fail the entry
        // reads as a size-0 file with time 0.
        if (stat(full.c_str(), &st) != 0 && lstat(full.c_str(), &st) != 0)
            memset(&st, 0, sizeof st);
        record->name = entry->d_name;
        record->attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : 0;
        record->size = S_ISDIR(st.st_mode) ? 0 : static_cast<int64_t>(st.st_size);
        record->modified = static_cast<int64_t>(st.st_mtime);
        return true;
    }
}

} // namespace

void create_directory(const char* path)
{
    if (!path)
        KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
    std::string text = path;
    // A leading slash or backslash keeps the path absolute; each later prefix is created in turn
    // so missing parents appear first.
    std::string built = !text.empty() && (text[0] == '/' || text[0] == '\\') ? "/" : "";
    for (const std::string& part : split_by_chars(text, "\\/")) {
        built += part + "/";
        // Existing folders pass; only these three errors throw at once, and any other failure is
        // left to the final check.
        if (mkdir(built.c_str(), 0755) != 0 && errno != EEXIST) {
            if (errno == ENOENT || errno == EINVAL || errno == ENAMETOOLONG)
                KALVO_THROW(KALVO_ERR_FAILED, std::string("Can't create directory, DirName = ") + text, kSource);
        }
    }
    // Catches every failure the loop let through, such as a denied mkdir.
    if (!directory_exists(path))
        KALVO_THROW(KALVO_ERR_FAILED, std::string("Can't create directory, DirName = ") + text, kSource);
}

find_record* find_first(const char* folder, const char* pattern)
{
    if (!folder || !pattern)
        KALVO_THROW(KALVO_ERR_BAD_POINTER, "File path or pattern can't not be null", kSource);
    // The caller owns the record until find_close; any failure below closes it and rethrows, so
    // nothing leaks.
    auto* record = new find_record;
    try {
        // The trailing separator lets folder plus entry name form a full path.
        record->folder = include_trailing_backslash(expand_path(folder));
        record->pattern = pattern;
        std::string searched = record->folder + pattern;
        DIR* dir = opendir(record->folder.c_str());
        if (!dir)
            KALVO_THROW(KALVO_ERR_NOT_FOUND, "No file can be found, path = " + searched, kSource);
        record->search = dir;
        // A listing with no matching entry is reported as not found, not as an empty search.
        if (!Advance(record, true))
            KALVO_THROW(KALVO_ERR_NOT_FOUND, "No file can be found, path = " + searched, kSource);
    } catch (...) {
        find_close(record);
        throw;
    }
    return record;
}

bool find_next(find_record* record)
{
    try {
        if (!record || !record->search)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        if (Advance(record, true))
            return true;
        // Saved before the message is built, since later calls may change errno.
        int error = errno;
        KALVO_THROW(error == kNoMoreFiles ? KALVO_ERR_FIND_NEXT : KALVO_ERR_FAILED,
                    std::string("find_next error") + ": " + "Win32 error code: " + int_to_string(error),
                    kSource);
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

void find_close(find_record* record)
{
    if (!record)
        return;
    if (record->search)
        closedir(static_cast<DIR*>(record->search));
    // Closes the directory stream first, then frees the record.
    delete record;
}

std::string find_get_file_name(const find_record* record)
{
    return record ? record->folder + record->name : std::string();
}

bool file_exists(const char* path)
{
    // Cleared first so a true result never leaves an older pending error behind.
    GetKalvoException()->Clear();
    try {
        if (!path || !*path)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        std::string full = expand_path(path);
        // Drops one trailing slash so the last component is taken as the name; "/" alone is kept.
        if (full.size() > 1 && full.back() == '/')
            full.pop_back();
        std::string folder = extract_file_path(full.c_str());
        std::string name = extract_file_name(full.c_str());
        // A plain name is looked up directly; one with wildcard characters
        // exists when the folder holds any entry that matches it.
        struct stat st;
        if (name.find_first_of("*?") == std::string::npos) {
            // lstat lets a dangling link count as existing.
            if (lstat(full.c_str(), &st) == 0)
                return true;
            KALVO_THROW(KALVO_ERR_NOT_FOUND, "No file can be found, path = " + folder + name, kSource);
        }
        // Throws not found when nothing matches, which the catch turns into false.
        find_record* record = find_first(folder.c_str(), name.c_str());
        find_close(record);
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

bool directory_exists(const char* path)
{
    GetKalvoException()->Clear();
    try {
        if (!path)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        // An empty path is false without a pending error.
        if (!*path)
            return false;
        struct stat st;
        // stat follows links, so a link to a folder counts as a folder.
        if (stat(expand_path(path).c_str(), &st) != 0)
            return false;
        return S_ISDIR(st.st_mode);
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

} // namespace KalvoBased
