/*
 * A disk source that opens its file on the first read needing data, and closes it when a read
 * reaches the declared end or on rewind, so an idle source holds no descriptor. Reading itself
 * goes through the disk source's shared static helpers.
 */
#include "source/cquillon_lazydiskfile.h"

#include "common/cquillon_exception.h"
#include "source/cquillon_diskfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

CQuillon_LazyDiskFile::CQuillon_LazyDiskFile(const char* path, uint64_t size, uint64_t dataSize)
    : CQuillon_LazyDiskFile(path, size, dataSize, "CQuillon_LazyDiskFile")
{
}

CQuillon_LazyDiskFile::CQuillon_LazyDiskFile(const char* path, uint64_t size, uint64_t dataSize,
                                             const char* className)
    : CQuillon_File(size), path_(path ? path : ""), dataSize_(std::min(dataSize, size)),
      className_(className)
{
}

CQuillon_LazyDiskFile::~CQuillon_LazyDiskFile()
{
    Close();
}

void CQuillon_LazyDiskFile::Open()
{
    if (fd_ >= 0)
        return;
    fd_ = CQuillon_DiskFile::OpenForReading(path_.c_str());
    if (fd_ < 0)
        QUILLON_THROW(QUILLON_ERR_SYSTEM, errno, "%s::Open(): CreateFile( '%s' ) failed, status %ld!!!",
                      className_, path_.c_str(), static_cast<long>(errno));
    opened_ = true;
}

void CQuillon_LazyDiskFile::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    opened_ = false;
}

void CQuillon_LazyDiskFile::RealRead(uint64_t count, void* destination)
{
    const uint64_t position = Position();
    const uint64_t have = position >= dataSize_ ? 0 : std::min(count, dataSize_ - position);
    if (have) {
        Open();
        // The std::string temporary lives until the call returns, so the c_str pointer stays valid
        // throughout.
        CQuillon_DiskFile::ReadFully(fd_, position, have, destination, path_,
                                     (std::string(className_) + "::RealRead").c_str(), dataSize_);
    }
    memset(static_cast<uint8_t*>(destination) + have, 0, count - have); // sector padding
    // Closes once this read finishes the source; for example, size 4096 with position 2048 and
    // count 2048 reaches 4096.
    if (position + count >= Size())
        Close();
}

CQuillon_File* CQuillon_LazyDiskFile::SeekToBeginUnsafe(uint32_t counter)
{
    // The next read reopens the path, so it reads whatever file is at that path by then.
    Close();
    return CQuillon_File::SeekToBeginUnsafe(counter);
}
