// Base-library pieces only the desktop program uses: environment, processor
// count, a few string and path helpers and the recursive folder removal.
#include "base_exception.h"
#include "sysutils.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KalvoBased {

static const char* const kSource = "dependency\\KalvoBased\\sysutils";

int str_to_int(const std::string& text)
{
    int value = 0;
    // Leading white space is skipped and trailing text is ignored: "12abc" gives 12, and text that
    // is not a number gives 0.
    if (sscanf(text.c_str(), "%d", &value) != 1)
        return 0;
    return value;
}

std::string str_format(const char* format, ...)
{
    constexpr int kLimit = 1048576;
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // vsnprintf uses up the list it gets, so it measures with a copy and leaves args for
    // StringFormatV.
    int length = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string result;
    // A formatting error, an empty result or a length above 1 MiB gives an empty string.
    if (length > 0 && length <= kLimit)
        result = StringFormatV(format, args);
    va_end(args);
    return result;
}

bool get_environment_variable(const std::string& name, std::string& value)
{
    try {
        // An empty name is not passed to getenv. A missing variable throws NOT_FOUND, the catch
        // leads to a return of false, and value is left unchanged.
        const char* found = name.empty() ? nullptr : getenv(name.c_str());
        if (!found)
            KALVO_THROW(KALVO_ERR_NOT_FOUND,
                        "get_environment_variable error, name = " + name + ": " + "Win32 error code: " +
                            int_to_string(ENOENT),
                        kSource);
        value = found;
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

bool set_environment_variable(const std::string& name, const std::string& value)
{
    try {
        // The third argument of 1 replaces an existing value.
        if (name.empty() || setenv(name.c_str(), value.c_str(), 1) != 0)
            KALVO_THROW(KALVO_ERR_FAILED,
                        std::string("set_environment_variable error") + ": " + "Win32 error code: " +
                            int_to_string(name.empty() ? EINVAL : errno),
                        kSource);
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

int get_processor_count()
{
    // The variable is the test seam; without it the system is asked.
    if (const char* text = getenv("NUMBER_OF_PROCESSORS")) {
        int count = str_to_int(text);
        return count > 0 ? count : 1;
    }
    // sysconf returns -1 when the count is unknown, so the function falls back to 1.
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

std::string ChangeFileExt(const std::string& path, const std::string& extension)
{
    size_t dot = path.rfind('.');
    size_t separator = path.find_last_of("/\\");
    // Only a dot after the last separator starts an extension, and extension is added as given,
    // dot included: ("a/b.txt", ".png") gives "a/b.png", and ("a.d/b", ".png") gives "a.d/b.png".
    if (dot != std::string::npos && (separator == std::string::npos || dot > separator))
        return path.substr(0, dot) + extension;
    return path + extension;
}

bool path_exists(const std::string& path)
{
    struct stat st;
    // stat follows links, so a link to nothing counts as missing.
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

bool is_file(const std::string& path)
{
    struct stat st;
    // Anything that is not a folder counts, devices and pipes included.
    return !path.empty() && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

void RemoveFolder(const std::string& path)
{
    if (path.empty())
        return;
    struct stat st;
    // lstat does not follow links, so a link to a folder is unlinked and its target is left alone.
    if (lstat(path.c_str(), &st) != 0)
        return;
    // A link (to a folder or not) and a plain file are removed themselves;
    // only a real folder is entered.
    if (!S_ISDIR(st.st_mode)) {
        unlink(path.c_str());
        return;
    }
    DIR* dir = opendir(path.c_str());
    if (!dir)
        return;
    // The folder name ends in '/' so entry names can be appended directly.
    std::string folder = include_trailing_backslash(path);
    bool failed = false;
    while (struct dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
            continue;
        std::string full = folder + entry->d_name;
        struct stat child;
        if (lstat(full.c_str(), &child) != 0) {
            failed = true;
            break;
        }
        if (S_ISDIR(child.st_mode)) {
            RemoveFolder(full);
            // RemoveFolder reports nothing, so the child is checked again; if it still exists, the
            // loop stops.
            if (lstat(full.c_str(), &child) == 0) {
                failed = true;
                break;
            }
        } else if (unlink(full.c_str()) != 0) {
            failed = true;
            break;
        }
    }
    closedir(dir);
    // The folder itself is removed only when every entry went, so a partial failure leaves it and
    // its remaining contents in place.
    if (!failed)
        rmdir(path.c_str());
}

} // namespace KalvoBased
