#include "source/cquillon_unlockeddiskfile.h"

#include "common/cquillon_exception.h"
#include "source/cquillon_diskfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

CQuillon_UnLockedDiskFile::CQuillon_UnLockedDiskFile(const char* path, uint64_t size,
                                                     uint64_t dataSize)
    : CQuillon_File(size), path_(path ? path : ""), dataSize_(std::min(dataSize, size))
{
    if (path_.size() > kMaxPath)
        QUILLON_THROW(QUILLON_ERR_NAME_TOO_LONG, 0,
                      "CQuillon_UnLockedDiskFile::CQuillon_UnLockedDiskFile(): strlen( '%s' ) == %ld ( >= %ld )",
                      path_.c_str(), static_cast<long>(path_.size()), static_cast<long>(kMaxPath + 1));
}

CQuillon_UnLockedDiskFile::~CQuillon_UnLockedDiskFile()
{
    Close();
}

void CQuillon_UnLockedDiskFile::Open()
{
    if (fd_ >= 0)
        return;
    fd_ = CQuillon_DiskFile::OpenForReading(path_.c_str());
    if (fd_ < 0)
        QUILLON_THROW(QUILLON_ERR_SYSTEM, errno,
                      "CQuillon_UnLockedDiskFile::Open(): CreateFile( '%s' ) failed, status %ld!!!",
                      path_.c_str(), static_cast<long>(errno));
    opened_ = true;
}

void CQuillon_UnLockedDiskFile::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    opened_ = false;
}

void CQuillon_UnLockedDiskFile::RealRead(uint64_t count, void* destination)
{
    const uint64_t position = Position();
    const uint64_t have = position >= dataSize_ ? 0 : std::min(count, dataSize_ - position);
    if (have) {
        Open();
        CQuillon_DiskFile::ReadFully(fd_, position, have, destination, path_,
                                     "CQuillon_UnLockedDiskFile::RealRead");
    }
    memset(static_cast<uint8_t*>(destination) + have, 0, count - have); // sector padding
    if (position + count >= Size())
        Close();
}

CQuillon_File* CQuillon_UnLockedDiskFile::SeekToBeginUnsafe(uint32_t counter)
{
    Close();
    return CQuillon_File::SeekToBeginUnsafe(counter);
}
