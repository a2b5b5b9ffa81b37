/*
 * Wraps a POSIX file descriptor opened read-only for the FFmpeg reader's I/O callbacks. fd_ is -1
 * whenever no file is open, and Open closes any previous file first.
 */
#include "audio/cnembra_readonlyfilestream.h"

#include "nembra.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

uint32_t CNembra_ReadOnlyFileStream::Open(const char* fileName)
{
    Close();
    fd_ = open(fileName, O_RDONLY | O_CLOEXEC);
    return fd_ < 0 ? NEMBRA_STATUS_FROM_ERRNO(errno) : NEMBRA_STATUS_OK;
}

void CNembra_ReadOnlyFileStream::Close()
{
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
}

int64_t CNembra_ReadOnlyFileStream::Read(void* buffer, uint32_t size)
{
    // A read interrupted by a signal is retried, so callers see -1 only for other errors.
    for (;;) {
        const ssize_t n = read(fd_, buffer, size);
        if (n < 0 && errno == EINTR)
            continue;
        return n;
    }
}

int64_t CNembra_ReadOnlyFileStream::Seek(int64_t offset, int origin)
{
    return lseek(fd_, static_cast<off_t>(offset), origin);
}

int64_t CNembra_ReadOnlyFileStream::Size() const
{
    struct stat info;
    return fstat(fd_, &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}
