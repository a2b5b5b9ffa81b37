// CQuillon_UnLockedDiskFile: a disk source that holds its file open only
// while it is being read, so that many of them cost no descriptors.
#pragma once

#include "source/cquillon_file.h"

#include <string>

class CQuillon_UnLockedDiskFile : public CQuillon_File {
public:
    static constexpr size_t kMaxPath = 259;

    // dataSize: the bytes the file holds (the rest of size reads as zero).
    CQuillon_UnLockedDiskFile(const char* path, uint64_t size, uint64_t dataSize);
    ~CQuillon_UnLockedDiskFile() override;

    CQuillon_File* SeekToBeginUnsafe(uint32_t counter) override;
    bool IsOpen() const { return fd_ >= 0; }

protected:
    void RealRead(uint64_t count, void* destination) override;

private:
    void Open();
    void Close();

    std::string path_;
    uint64_t dataSize_;
    int fd_ = -1;
};
