// CQuillon_MemoryFile: a source over a memory block.
#pragma once

#include "source/cquillon_file.h"

class CQuillon_MemoryFile : public CQuillon_File {
public:
    // With owns set the block (from malloc) is freed with the source.
    CQuillon_MemoryFile(const void* block, uint64_t size, bool owns = false);
    // A block of blockSize bytes yielding more bytes (the rest zero).
    struct PaddedTo {
        uint64_t size;
    };
    CQuillon_MemoryFile(const void* block, uint64_t blockSize, PaddedTo padded);
    ~CQuillon_MemoryFile() override;

    const uint8_t* Block() const { return block_; }
    // Gives the block up: the caller frees it.
    const uint8_t* Detach();

protected:
    void RealRead(uint64_t count, void* destination) override;

private:
    const uint8_t* block_;
    uint64_t blockSize_;
    bool owns_;
};
