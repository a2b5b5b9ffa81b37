// CQuillon_LazyDiskFile: a disk source that holds its file open only while
// it is being read, so that many of them cost no descriptors. The path may
// be as long as the system allows.
#pragma once

#include "source/cquillon_file.h"

#include <string>

class CQuillon_LazyDiskFile : public CQuillon_File {
public:
    // dataSize: the bytes the file holds (the rest of size reads as zero).
    CQuillon_LazyDiskFile(const char* path, uint64_t size, uint64_t dataSize);
    ~CQuillon_LazyDiskFile() override;

    CQuillon_File* SeekToBeginUnsafe(uint32_t counter) override;
    bool IsOpen() const { return fd_ >= 0; }

protected:
    // className: how the messages name the source.
    CQuillon_LazyDiskFile(const char* path, uint64_t size, uint64_t dataSize, const char* className);
    void RealRead(uint64_t count, void* destination) override;
    const std::string& Path() const { return path_; }

private:
    void Open();
    void Close();

    std::string path_;
    uint64_t dataSize_;
    const char* className_;
    int fd_ = -1;
};
