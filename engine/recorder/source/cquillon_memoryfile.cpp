/*
 * Serves reads from a memory block and zero-fills past the block's bytes up to the declared size.
 * The block is freed on destruction only when the source owns it.
 */
#include "source/cquillon_memoryfile.h"

#include <cstdlib>
#include <cstring>

CQuillon_MemoryFile::CQuillon_MemoryFile(const void* block, uint64_t size, bool owns)
    : CQuillon_File(size), block_(static_cast<const uint8_t*>(block)), blockSize_(size), owns_(owns)
{
    opened_ = true;
}

CQuillon_MemoryFile::CQuillon_MemoryFile(const void* block, uint64_t blockSize, PaddedTo padded)
    : CQuillon_File(padded.size), block_(static_cast<const uint8_t*>(block)),
      blockSize_(blockSize < padded.size ? blockSize : padded.size), owns_(false)
{
    opened_ = true;
}

CQuillon_MemoryFile::~CQuillon_MemoryFile()
{
    if (owns_)
        free(const_cast<uint8_t*>(block_));
}

const uint8_t* CQuillon_MemoryFile::Detach()
{
    // The block stays readable by this source; only the free at destruction is given up.
    owns_ = false;
    return block_;
}

void CQuillon_MemoryFile::RealRead(uint64_t count, void* destination)
{
    const uint64_t position = Position();
    // A null block reads as all zeros.
    const uint64_t have = !block_ || position >= blockSize_ ? 0
                          : blockSize_ - position < count ? blockSize_ - position : count;
    if (have)
        memcpy(destination, block_ + position, have);
    memset(static_cast<uint8_t*>(destination) + have, 0, count - have);
}
