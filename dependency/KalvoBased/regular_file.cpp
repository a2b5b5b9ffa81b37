#include "regular_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KalvoBased {

std::string RegularFileProblem(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        const int error = errno;
        // U+FFFD stands where a name read as UTF-8 held other bytes: the file
        // may well exist under its real name, which cannot be used.
        if (error == ENOENT && path.find("\xEF\xBF\xBD") != std::string::npos)
            return std::string(strerror(error)) + " (the name was not UTF-8 text, so it could not be read as it is)";
        return strerror(error);
    }
    return S_ISREG(st.st_mode) ? std::string() : "it is not a regular file";
}

int OpenRegularFile(const std::string& path, std::string* why)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        *why = strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        *why = "it is not a regular file";
    } else {
        // Reads of a regular file never wait; the flag goes for callers that
        // hand the descriptor on.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
    }
    if (fd >= 0)
        close(fd);
    return -1;
}

} // namespace KalvoBased
