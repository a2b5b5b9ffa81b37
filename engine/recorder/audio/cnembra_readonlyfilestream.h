// CNembra_ReadOnlyFileStream: the file a compressed reader decodes, opened
// for reading only and read through this object (the decoder's I/O
// callbacks land here).
#pragma once

#include <cstdint>

class CNembra_ReadOnlyFileStream {
public:
    CNembra_ReadOnlyFileStream() = default;
    ~CNembra_ReadOnlyFileStream() { Close(); }
    CNembra_ReadOnlyFileStream(const CNembra_ReadOnlyFileStream&) = delete;
    CNembra_ReadOnlyFileStream& operator=(const CNembra_ReadOnlyFileStream&) = delete;

    // 0 or the system error as a status.
    uint32_t Open(const char* fileName);
    void Close();
    // Bytes read (0 at the end), or -1 with errno.
    int64_t Read(void* buffer, uint32_t size);
    // Moves the file pointer (origin SEEK_SET, SEEK_CUR or SEEK_END);
    // returns the new position or -1.
    int64_t Seek(int64_t offset, int origin);
    // The file's size, or -1.
    int64_t Size() const;

private:
    int fd_ = -1;
};
