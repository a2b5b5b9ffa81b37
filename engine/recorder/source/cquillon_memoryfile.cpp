#include "source/cquillon_memoryfile.h"

#include <cstdlib>
#include <cstring>

CQuillon_MemoryFile::CQuillon_MemoryFile(const void* block, uint64_t size, bool owns)
    : CQuillon_File(size), block_(static_cast<const uint8_t*>(block)), owns_(owns)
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
    owns_ = false;
    return block_;
}

void CQuillon_MemoryFile::RealRead(uint64_t count, void* destination)
{
    if (block_)
        memcpy(destination, block_ + Position(), count);
}
