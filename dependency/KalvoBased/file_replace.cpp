#include "file_replace.h"

#include "base_exception.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace KalvoBased {

void WriteFileReplacing(const std::string& path, const std::string& text, const char* source)
{
    std::string temp = path + ".XXXXXX";
    int fd = mkstemp(&temp[0]);
    if (fd < 0)
        KALVO_THROW(KALVO_ERR_WRITE, "Err: Cannot write " + path + ": " + strerror(errno), source);
    const char* data = text.data();
    size_t left = text.size();
    int error = 0;
    while (left > 0) {
        ssize_t written = write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    if (!error && fsync(fd) != 0)
        error = errno;
    // mkstemp makes the file private; give it the usual permissions.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    if (close(fd) != 0 && !error)
        error = errno;
    if (!error && rename(temp.c_str(), path.c_str()) != 0)
        error = errno;
    if (error) {
        unlink(temp.c_str());
        KALVO_THROW(KALVO_ERR_WRITE, "Err: Cannot write " + path + ": " + strerror(error), source);
    }
}

std::string ReadWholeFile(const std::string& path, const char* source)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        KALVO_THROW(KALVO_ERR_NOT_FOUND, "Err: Cannot open " + path + ": " + strerror(errno), source);
    std::string text;
    char buffer[8192];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    bool failed = ferror(file) != 0;
    fclose(file);
    if (failed)
        KALVO_THROW(KALVO_ERR_BAD_FILE, "Err: Cannot read " + path, source);
    return text;
}

} // namespace KalvoBased
