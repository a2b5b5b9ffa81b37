// CQuillon_UnLockedDiskFile: the lazily opened disk source of the ISO 9660
// file tree, whose paths are capped at kMaxPath characters.
#pragma once

#include "source/cquillon_lazydiskfile.h"

class CQuillon_UnLockedDiskFile : public CQuillon_LazyDiskFile {
public:
    static constexpr size_t kMaxPath = 259;

    // Throws number 15 for a path longer than kMaxPath.
    CQuillon_UnLockedDiskFile(const char* path, uint64_t size, uint64_t dataSize);
};
