// CQuillon_DiskFile: a source over a file on disk, read with pread so that
// several sources may share one open file.
//
// The source has a declared size (what it yields) and a data size (what the
// file held when the source was made). Bytes past the data size read as
// zero (sector rounding); a file that ends before its data size is a read
// error, never silent zeros.
#pragma once

#include "source/cquillon_file.h"

#include <string>

class CQuillon_DiskFile : public CQuillon_File {
public:
    // Opens the path; the size is the file's own.
    explicit CQuillon_DiskFile(const char* path);
    // Opens the path and declares a size.
    CQuillon_DiskFile(const char* path, uint64_t size);
    // Duplicates an open descriptor and declares a size.
    CQuillon_DiskFile(int fd, uint64_t size, const char* nameForMessages = "");
    // Duplicates an open descriptor that must hold dataSize bytes, as it did
    // when it was checked: a file cut since then fails the read rather than
    // reading as zeros.
    CQuillon_DiskFile(int fd, uint64_t size, const char* nameForMessages, uint64_t dataSize);
    ~CQuillon_DiskFile() override;

    uint64_t DataSize() const { return dataSize_; }
    // The open file, for a caller that copies it whole by other means.
    int Descriptor() const { return fd_; }

    // Reads count bytes at offset, failing with number 5 on an error or an
    // early end; the message of an early end names the file and, given the
    // bytes it held when it was taken (expected), how many are missing.
    // Shared with the other disk sources.
    static void ReadFully(int fd, uint64_t offset, uint64_t count, void* destination,
                          const std::string& path, const char* where, uint64_t expected = 0);
    // Opens a regular file for sequential reading: -1 and errno on failure,
    // EISDIR for a folder and EINVAL for anything else that is no file (a
    // FIFO, a device, a socket).
    static int OpenForReading(const char* path);

protected:
    void RealRead(uint64_t count, void* destination) override;

private:
    void SetDataSizeFromFile();

    int fd_ = -1;
    uint64_t dataSize_ = 0;
    std::string path_;
};
