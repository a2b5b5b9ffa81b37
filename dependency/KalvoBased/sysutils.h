// Base-library free functions: the critical-section lock, text conversion and
// small string operations, and the file-system primitives.
//
// Error styles are fixed per function: "throws" functions throw
// CBaseException; "reports" functions leave the error in the calling thread's
// pending error (Ostra) and return their failure value.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace KalvoBased {

// ---- lock ----------------------------------------------------------------
using mutex_handle = void*;
mutex_handle mutex_init();               // throws
void mutex_destroy(mutex_handle handle); // throws 10021003 on null
void mutex_lock(mutex_handle handle);    // recursive
void mutex_unlock(mutex_handle handle);

// Scoped holder of a base-library lock.
class MutexLocker {
public:
    explicit MutexLocker(mutex_handle handle) : handle_(handle) { mutex_lock(handle_); }
    ~MutexLocker() { mutex_unlock(handle_); }
    MutexLocker(const MutexLocker&) = delete;
    MutexLocker& operator=(const MutexLocker&) = delete;

private:
    mutex_handle handle_;
};

// ---- text ----------------------------------------------------------------
// Wide text is 32-bit wchar_t here; narrow text is UTF-8. The "ANSI" code
// page is UTF-8 too, so utf8_to_ansi is the identity.
wchar_t* utf8_to_wide(const char* text); // caller frees with free(); null on failure
std::wstring utf8_to_wstring(const char* text);
std::string utf8_to_ansi(const char* text);
std::string wide_to_utf8(const wchar_t* text);
std::string upper_case(const std::string& text);
int string_find(int start, const std::string& text, const std::string& pattern);
std::string left_string(const std::string& text, int count);
std::string string_from(const std::string& text, int index);
std::string replace_text(const std::string& text, const std::string& pattern,
                         const std::string& replacement);
std::vector<std::string> split_by_chars(const std::string& text, const std::string& separators);
std::string int_to_string(int64_t value);
std::string substring(const std::string& text, int index, int count);

// ---- files ---------------------------------------------------------------
using FileHandle = int; // a file descriptor
constexpr FileHandle INVALID_FILE_HANDLE = -1;
constexpr uint16_t FILE_MODE_CREATE = 0xFFFF;
// Open modes: bits 0-1 access (0 read, 1 write, 2 read and write), bits 4-7
// sharing (0..4). Sharing is checked and then has no effect on Linux.
constexpr uint16_t FILE_ACCESS_READ = 0x0;
constexpr uint16_t FILE_ACCESS_WRITE = 0x1;
constexpr uint16_t FILE_ACCESS_READWRITE = 0x2;
constexpr uint16_t FILE_SHARE_READ = 0x20;

constexpr uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;

// One directory search; made by find_first, released only by find_close.
struct find_record {
    uint32_t attributes = 0; // FILE_ATTRIBUTE_DIRECTORY for folders
    int64_t modified = 0;    // seconds since the epoch
    int64_t size = 0;
    std::string name;        // current entry
    std::string folder;      // searched folder, ending in a separator
    void* search = nullptr;  // the open directory stream, null when none
    std::string pattern;
};

// Windows wildcard semantics: "*" and "*.*" match every name, "?" one character.
bool wildcard_match(const char* pattern, const char* name);

void create_directory(const char* path);                            // throws
find_record* find_first(const char* folder, const char* pattern);   // throws
bool find_next(find_record* record);                                // reports
void find_close(find_record* record);
std::string find_get_file_name(const find_record* record);
bool file_exists(const char* path);                                 // reports
bool directory_exists(const char* path);                            // reports
std::string expand_path(const char* path);                          // throws
std::string include_trailing_backslash(const std::string& path);
std::string extract_file_name(const char* path);                    // reports
std::string extract_file_path(const char* path);                    // throws
std::string extract_file_ext(const std::string& path);
int file_read(FileHandle handle, void* buffer, uint32_t count);   // reports
int file_write(FileHandle handle, const void* buffer, uint32_t count); // reports
int64_t file_seek(FileHandle handle, int64_t offset, int origin);  // reports
bool file_set_current_end(FileHandle handle);                      // reports
void file_close(FileHandle handle);                                // reports
FileHandle file_create(const char* name);                          // reports
FileHandle file_open(const char* name, uint16_t mode);             // reports
bool file_delete(const char* name);                                 // reports
std::string module_file_name();

// ---- the program's pieces -----------------------------------------------
// The program's names for routines above; one implementation each.
inline bool delete_file(const char* name) { return file_delete(name); }                  // reports
inline std::string expand_file_name(const char* path) { return expand_path(path); }       // throws
inline std::string get_module_file_name() { return module_file_name(); }
inline std::string find_get_full_name(const find_record* record) { return find_get_file_name(record); }
inline std::string IncludeTrailingBackslash(const std::string& path) { return include_trailing_backslash(path); }
inline int str_find(const std::string& text, int start, const std::string& needle)
{
    return string_find(start, text, needle);
}
inline std::string str_left(const std::string& text, int count) { return left_string(text, count); }
inline std::string int_to_str(int64_t value) { return int_to_string(value); }
inline std::string str_mid(const std::string& text, int position, int count)
{
    return left_string(string_from(text, position), count);
}
int str_to_int(const std::string& text); // 0 when no number is read
// printf-style text; empty when it would need more than 1 MiB.
std::string str_format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Environment: false (the reason as pending error, 10021005 or 10021008) on failure.
bool get_environment_variable(const std::string& name, std::string& value); // reports
bool set_environment_variable(const std::string& name, const std::string& value); // reports
// NUMBER_OF_PROCESSORS when set (0 or unreadable gives 1), else the online processors.
int get_processor_count();

// The extension (from the last dot of the file name) replaced or appended.
std::string ChangeFileExt(const std::string& path, const std::string& extension);
// Literal tests of a user's path (no wildcards: Linux names may hold '*' and '?').
bool path_exists(const std::string& path);
bool is_file(const std::string& path);
// Removes a folder with everything in it. A link is removed as a link and
// never followed, so nothing outside the folder is touched. Stops at the
// first failure; reports nothing.
void RemoveFolder(const std::string& path);

} // namespace KalvoBased
