// Path texts. Both '\' and '/' are taken as separators on input; results are
// written with '/'. expand_path is lexical: the path need not exist.
#include "base_exception.h"
#include "sysutils.h"

#include <climits>
#include <cstring>
#include <unistd.h>

namespace KalvoBased {

static const char* const kSource = "..\\dependency\\KalvoBased\\sysutils";

namespace {

// Both '/' and '\' count as separators.
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::string CurrentFolder()
{
    // PATH_MAX bytes of room; if getcwd fails, for example because the path is longer, an empty
    // string is returned, which expand_path treats as an error.
    std::string buffer(PATH_MAX, '\0');
    if (!getcwd(&buffer[0], buffer.size()))
        return std::string();
    // The result is trimmed at the NUL that getcwd wrote.
    buffer.resize(strlen(buffer.c_str()));
    return buffer;
}

} // namespace

std::string expand_path(const char* path)
{
    // A null or empty path throws instead of being read as the current folder.
    if (!path || !*path)
        KALVO_THROW(KALVO_ERR_FAILED, "Can't expand path", kSource);
    std::string full = path;
    // A path with no leading separator is relative and gets the current folder in front; for
    // example, "a/b" run in /home/u becomes "/home/u/a/b".
    if (!IsSeparator(full[0])) {
        std::string cwd = CurrentFolder();
        if (cwd.empty())
            KALVO_THROW(KALVO_ERR_FAILED, "Can't expand path", kSource);
        full = cwd + "/" + full;
    }
    // The trailing separator is remembered here because split_by_chars drops empty pieces.
    bool trailing = IsSeparator(full.back());
    std::vector<std::string> parts;
    for (const std::string& part : split_by_chars(full, "/\\")) {
        if (part == ".")
            continue;
        // ".." at the root is dropped, so "/../x" gives "/x".
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string result;
    for (const std::string& part : parts)
        result += "/" + part;
    // The root comes out as "/". Example: "/a/./b/../c/" leaves the parts a and c and gives
    // "/a/c/".
    if (result.empty() || trailing)
        result += "/";
    return result;
}

// A single final separator of either kind becomes '/', so "a\" gives "a/" and an empty path gives
// "/".
std::string include_trailing_backslash(const std::string& path)
{
    if (path.empty())
        return "/";
    if (IsSeparator(path.back()))
        return path.substr(0, path.size() - 1) + "/";
    return path + "/";
}

std::string extract_file_name(const char* path)
{
    // A throw from inside is handled by the catch macro, and the function then falls through to
    // return an empty string.
    try {
        if (!path || !*path)
            KALVO_THROW(KALVO_ERR_FAILED, "Can't detect file name length", kSource);
        std::string full = expand_path(path);
        size_t slash = full.rfind('/');
        // The last piece of the expanded path, so "/x/y.txt" gives "y.txt"; a path ending in a
        // separator gives an empty name.
        return slash == std::string::npos ? full : full.substr(slash + 1);
    }
    KALVO_CATCH_ALL(kSource)
    return std::string();
}

std::string extract_file_path(const char* path)
{
    // Unlike extract_file_name, errors propagate to the caller.
    if (!path || !*path)
        KALVO_THROW(KALVO_ERR_FAILED, "Can't detect file name length", kSource);
    std::string full = expand_path(path);
    size_t slash = full.rfind('/');
    // The folder keeps its trailing '/': "/x/y.txt" gives "/x/".
    return slash == std::string::npos ? std::string() : full.substr(0, slash + 1);
}

std::string extract_file_ext(const std::string& path)
{
    size_t dot = path.rfind('.');
    size_t separator = path.find_last_of("/\\");
    // A dot before the last separator belongs to a folder: "a.b/c" gives "", while "c.tar.gz"
    // gives ".gz".
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator))
        return std::string();
    return path.substr(dot);
}

std::string module_file_name()
{
    std::string buffer(PATH_MAX, '\0');
    // readlink writes no terminating NUL, so the returned length sets the size of the string.
    ssize_t length = readlink("/proc/self/exe", &buffer[0], buffer.size() - 1);
    if (length <= 0)
        return std::string();
    buffer.resize(static_cast<size_t>(length));
    return buffer;
}

bool wildcard_match(const char* pattern, const char* name)
{
    // "*.*" matches every name, even one without a dot.
    if (strcmp(pattern, "*.*") == 0)
        return true;
    // Iterative match with one backtrack point for the last '*'.
    const char* star = nullptr;
    // resume marks where in the name the last '*' began matching.
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || *pattern == *name) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty remainder.
    while (*pattern == '*')
        ++pattern;
    // "name.*" also matches "name" without a dot, as on Windows.
    if (pattern[0] == '.' && pattern[1] == '*' && pattern[2] == '\0')
        return true;
    // The name matches only when the whole pattern has been used.
    return *pattern == '\0';
}

} // namespace KalvoBased
