/*
 * Creates temporary files with ordinary permissions, replaces a file through one rename, and reads
 * a whole file through the regular-file opener. WriteFileReplacing writes beside the target,
 * syncs, closes and then renames, so a reader sees either the old file or the whole new one. Any
 * failure removes the temporary file and throws with the errno text. The umask is read from /proc
 * once and cached for every later create.
 */
#include "file_replace.h"

#include "base_exception.h"
#include "regular_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace KalvoBased {

namespace {

// The process umask, read once. Setting it to learn it would change it for a
// moment under other threads' feet, so that is only the fallback.
mode_t ProcessUmask()
{
    // The Umask line holds an octal value; for example 0022 gives new files mode 0644. The umask
    // is set and restored only when /proc has no such line.
    static const mode_t mask = [] {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.compare(0, 6, "Umask:") == 0)
                return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
        }
        mode_t old = umask(0);
        umask(old);
        return old;
    }();
    return mask;
}

} // namespace

int CreateUniqueFile(std::string* pattern)
{
    const mode_t mask = ProcessUmask();
    // Close-on-exec: a child started meanwhile must not keep the file open.
    const int fd = mkostemp(&(*pattern)[0], O_CLOEXEC);
    // mkostemp makes the file private; give it the usual permissions.
    if (fd >= 0 && fchmod(fd, 0666 & ~mask) != 0) {
        // errno is saved across close and unlink so that the caller sees the fchmod failure.
        const int error = errno;
        close(fd);
        unlink(pattern->c_str());
        errno = error;
        return -1;
    }
    return fd;
}

void WriteFileReplacing(const std::string& path, const std::string& text, const char* source)
{
    // mkostemp replaces the six X's. The temporary file sits in the same folder as the target, so
    // the rename stays on one file system.
    std::string temp = path + ".XXXXXX";
    int fd = CreateUniqueFile(&temp);
    if (fd < 0)
        KALVO_THROW(KALVO_ERR_WRITE, "Err: Cannot write " + path + ": " + strerror(errno), source);
    const char* data = text.data();
    size_t left = text.size();
    int error = 0;
    // A short write continues from where it stopped, and a write interrupted by a signal is
    // retried.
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
    // Only the first error is kept, but close is still attempted after a write or sync error.
    if (!error && fsync(fd) != 0)
        error = errno;
    if (close(fd) != 0 && !error)
        error = errno;
    // rename replaces the existing path in one step, so any failure before it leaves the old
    // content in place.
    if (!error && rename(temp.c_str(), path.c_str()) != 0)
        error = errno;
    if (error) {
        unlink(temp.c_str());
        KALVO_THROW(KALVO_ERR_WRITE, "Err: Cannot write " + path + ": " + strerror(error), source);
    }
}

std::string ReadWholeFile(const std::string& path, const char* source)
{
    std::string why;
    const int fd = OpenRegularFile(path, &why);
    // On success fdopen takes over the descriptor, so fclose alone closes it; when fdopen fails,
    // the descriptor is closed by hand.
    FILE* file = fd < 0 ? nullptr : fdopen(fd, "rb");
    if (!file) {
        if (fd >= 0)
            close(fd);
        KALVO_THROW(KALVO_ERR_NOT_FOUND, "Err: Cannot open " + path + ": " + why, source);
    }
    std::string text;
    char buffer[8192];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    // After the loop, ferror tells a read error apart from a normal end of file.
    bool failed = ferror(file) != 0;
    fclose(file);
    if (failed)
        KALVO_THROW(KALVO_ERR_BAD_FILE, "Err: Cannot read " + path, source);
    return text;
}

} // namespace KalvoBased
