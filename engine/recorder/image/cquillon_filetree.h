// CQuillon_FileTree: the object behind a tree handle. It holds the chain of
// sources that yields its image and reads it under the tree's lock; the
// ISO 9660 tree builds that chain from its nodes, the DVD-Video image fills
// it directly.
#pragma once

#include "common/cquillon_object.h"
#include "source/cquillon_filechain.h"

#include <mutex>

class CQuillon_FileTree : public CQuillon_Object {
public:
    CQuillon_FileTree() = default;
    ~CQuillon_FileTree() override = default;

    // The image's bytes, sequentially from the start (or after a rewind).
    void Read(uint64_t count, void* destination);
    void SeekToBegin();
    uint64_t Size() const { return chain_.Size(); }
    bool IsImageBuilt() const { return built_; }

    // For builders: the chain to fill, and marking it complete.
    CQuillon_FileChain& Chain() { return chain_; }
    void SetImageBuilt() { built_ = true; }

protected:
    std::recursive_mutex lock_;

private:
    CQuillon_FileChain chain_;
    bool built_ = false;
};
