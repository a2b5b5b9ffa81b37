/*
 * Reads a regular file by descriptor with pread at the source's own Position(), so no shared file
 * offset is involved. Each constructor ends with an owned descriptor and a data size, taken from
 * fstat or given by the caller. RealRead reads the data part through ReadFully and zero-fills the
 * rest. OpenForReading and ReadFully are static, so the lazy source uses the same checks.
 */
#include "source/cquillon_diskfile.h"

#include "common/cquillon_exception.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int CQuillon_DiskFile::OpenForReading(const char* path)
{
    // Non-blocking, so that a FIFO in a file's place cannot hang the open;
    // it is refused below like every other thing that is not a file.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat st;
    int error = 0;
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (S_ISDIR(st.st_mode))
        error = EISDIR;
    else if (!S_ISREG(st.st_mode))
        error = EINVAL;
    // On any failure the descriptor is closed and the saved errno is restored afterwards, since
    // close may change it.
    if (error) {
        ::close(fd);
        errno = error;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return fd;
}

// Delegates with declared size 0, then declares the data size that SetDataSizeFromFile read.
CQuillon_DiskFile::CQuillon_DiskFile(const char* path) : CQuillon_DiskFile(path, 0)
{
    SetSize(dataSize_);
}

CQuillon_DiskFile::CQuillon_DiskFile(const char* path, uint64_t size)
    : CQuillon_File(size), path_(path ? path : "")
{
    fd_ = OpenForReading(path_.c_str());
    if (fd_ < 0)
        QUILLON_THROW(QUILLON_ERR_SYSTEM, errno,
                      "CQuillon_DiskFile::CQuillon_DiskFile(): CreateFile( '%s' ) failed, status %ld!!!",
                      path_.c_str(), static_cast<long>(errno));
    opened_ = true;
    SetDataSizeFromFile();
}

CQuillon_DiskFile::CQuillon_DiskFile(int fd, uint64_t size, const char* nameForMessages)
    : CQuillon_File(size), path_(nameForMessages ? nameForMessages : "")
{
    // The source works on its own duplicate, which the destructor closes; the caller keeps and
    // closes the original.
    fd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (fd_ < 0)
        QUILLON_THROW(QUILLON_ERR_SYSTEM, errno,
                      "CQuillon_DiskFile::CQuillon_DiskFile(): DuplicateHandle() failed, status %ld!!!",
                      static_cast<long>(errno));
    opened_ = true;
    SetDataSizeFromFile();
}

CQuillon_DiskFile::CQuillon_DiskFile(int fd, uint64_t size, const char* nameForMessages, uint64_t dataSize)
    : CQuillon_DiskFile(fd, size, nameForMessages)
{
    // Replaces the fstat size with the caller's, capped at the declared size. Example: size 4096
    // and dataSize 3000 pad bytes 3000-4095 with zeros, and a file cut to 2500 since then fails
    // the read as 500 bytes short.
    dataSize_ = std::min(dataSize, size);
}

CQuillon_DiskFile::~CQuillon_DiskFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void CQuillon_DiskFile::SetDataSizeFromFile()
{
    struct stat st;
    // The descriptor is closed and cleared here before throwing, because a constructor that throws
    // never reaches the destructor.
    if (::fstat(fd_, &st) != 0) {
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        QUILLON_THROW(QUILLON_ERR_SYSTEM, error,
                      "CQuillon_DiskFile::CQuillon_DiskFile(): GetFileSize() failed, status %ld!!!",
                      static_cast<long>(error));
    }
    dataSize_ = static_cast<uint64_t>(st.st_size);
}

void CQuillon_DiskFile::ReadFully(int fd, uint64_t offset, uint64_t count, void* destination,
                                  const std::string& path, const char* where, uint64_t expected)
{
    auto* out = static_cast<uint8_t*>(destination);
    while (count > 0) {
        // A single pread is capped at 1 GiB; a short read just continues the loop from the new
        // offset.
        const size_t chunk = static_cast<size_t>(std::min<uint64_t>(count, 1u << 30));
        const ssize_t got = ::pread(fd, out, chunk, static_cast<off_t>(offset));
        if (got < 0) {
            // An interrupted call retries at the same offset.
            if (errno == EINTR)
                continue;
            QUILLON_THROW(QUILLON_ERR_SYSTEM, errno, "%s(): ReadFile() failed, status %ld!!!", where,
                          static_cast<long>(errno));
        }
        // Zero bytes means the file ended before the count was met. Given expected, the message
        // states the shortfall: expected 3000 at offset 2500 reports 500 bytes.
        if (got == 0 && expected > offset)
            QUILLON_THROW(QUILLON_ERR_SYSTEM, EIO,
                          "%s(): '%s' ends at byte %llu, %llu bytes short of the %llu it held when it was taken!!!",
                          where, path.c_str(), static_cast<unsigned long long>(offset),
                          static_cast<unsigned long long>(expected - offset),
                          static_cast<unsigned long long>(expected));
        if (got == 0)
            QUILLON_THROW(QUILLON_ERR_SYSTEM, EIO,
                          "%s(): '%s' ends at %llu, before the size it had when it was taken!!!",
                          where, path.c_str(), static_cast<unsigned long long>(offset));
        out += got;
        offset += static_cast<uint64_t>(got);
        count -= static_cast<uint64_t>(got);
    }
}

void CQuillon_DiskFile::RealRead(uint64_t count, void* destination)
{
    const uint64_t position = Position();
    // Example: data size 3000, position 2048 and count 2048 read 952 bytes and zero-fill 1096.
    const uint64_t have = position >= dataSize_ ? 0 : std::min(count, dataSize_ - position);
    ReadFully(fd_, position, have, destination, path_, "CQuillon_DiskFile::RealRead", dataSize_);
    memset(static_cast<uint8_t*>(destination) + have, 0, count - have); // sector padding
}
