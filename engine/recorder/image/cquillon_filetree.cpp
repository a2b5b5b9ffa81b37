#include "image/cquillon_filetree.h"

void CQuillon_FileTree::Read(uint64_t count, void* destination)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    chain_.Read(count, destination);
}

void CQuillon_FileTree::SeekToBegin()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    chain_.SeekToBegin();
}
