// CQuillon_File: a byte source of known size, read in sequence. Sources are
// linked so that a read running past the end of one continues in the next;
// every read delivers exactly the bytes asked for, zero-padded where a
// source gives fewer.
#pragma once

#include <cstdint>

class CQuillon_File {
public:
    virtual ~CQuillon_File() = default;                                   // slot 0
    CQuillon_File(const CQuillon_File&) = delete;
    CQuillon_File& operator=(const CQuillon_File&) = delete;

    // Reads count bytes from the current position on, crossing into the
    // following sources; returns the source in which reading ended. Throws
    // number 3 when the chain ends before the count is met.
    CQuillon_File* Read(uint64_t count, void* destination);

    // Sets the position to 0, and while counter is above 0 rewinds the next
    // source too; returns the source the caller continues with (null when
    // none is left).
    virtual CQuillon_File* SeekToBeginUnsafe(uint32_t counter);           // slot 2

    uint64_t Size() const { return size_; }
    uint64_t Position() const { return position_; }
    CQuillon_File* Next() const { return next_; }
    void SetNext(CQuillon_File* next) { next_ = next; }

protected:
    explicit CQuillon_File(uint64_t size) : size_(size) {}
    // Copies count bytes of this source only, from the current position;
    // bytes the source does not have are written as zero. The caller
    // advances the position.
    virtual void RealRead(uint64_t count, void* destination) = 0;          // slot 1
    void SetSize(uint64_t size) { size_ = size; }

    bool opened_ = false;
    bool spare_ = false;

private:
    CQuillon_File* next_ = nullptr;
    uint64_t size_;
    uint64_t position_ = 0;
};
