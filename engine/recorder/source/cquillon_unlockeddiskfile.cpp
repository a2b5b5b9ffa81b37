/*
 * Builds a lazily opened disk file and rejects paths longer than kMaxPath.
 */
#include "source/cquillon_unlockeddiskfile.h"

#include "common/cquillon_exception.h"

CQuillon_UnLockedDiskFile::CQuillon_UnLockedDiskFile(const char* path, uint64_t size,
                                                     uint64_t dataSize)
    : CQuillon_LazyDiskFile(path, size, dataSize, "CQuillon_UnLockedDiskFile")
{
    // The check uses the path as the base stores it: 259 characters pass, 260 throw.
    if (Path().size() > kMaxPath)
        QUILLON_THROW(QUILLON_ERR_NAME_TOO_LONG, 0,
                      "CQuillon_UnLockedDiskFile::CQuillon_UnLockedDiskFile(): strlen( '%s' ) == %ld ( >= %ld )",
                      Path().c_str(), static_cast<long>(Path().size()), static_cast<long>(kMaxPath + 1));
}
