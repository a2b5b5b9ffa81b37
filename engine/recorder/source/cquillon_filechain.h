// CQuillon_FileChain: sources linked into one stream. The chain does not
// own its sources; whoever added them releases them.
#pragma once

#include "source/cquillon_file.h"

#include <cstdint>
#include <mutex>

class CQuillon_FileChain {
public:
    CQuillon_FileChain() = default;
    CQuillon_FileChain(const CQuillon_FileChain&) = delete;
    CQuillon_FileChain& operator=(const CQuillon_FileChain&) = delete;

    void AddChainTail(CQuillon_File* tail);
    void AddChainHead(CQuillon_File* head);
    // Reads the next count bytes of the stream.
    void Read(uint64_t count, void* destination);
    // Rewinds every source; reading starts again at byte 0.
    void SeekToBegin();
    uint64_t Size() const { return size_; }
    CQuillon_File* First() const { return first_; }

private:
    CQuillon_File* first_ = nullptr;
    CQuillon_File* last_ = nullptr;
    CQuillon_File* lastTouched_ = nullptr;
    std::recursive_mutex lock_;
    uint64_t size_ = 0;
};
