// What a writer writes: a byte source of known size, read in sequence and
// rewound for the second look that growing a volume in place needs. Adapters
// over the library's file sources and file trees.
#pragma once

#include <cstdint>
#include <memory>

class CQuillon_File;
class CQuillon_FileTree;

class IQuillon_WriteSource {
public:
    virtual ~IQuillon_WriteSource() = default;
    virtual uint64_t Size() = 0;
    // Exactly count bytes from the current position; throws on a failed read.
    virtual void Read(uint64_t count, void* destination) = 0;
    virtual void Rewind() = 0;
};

// Over a file source (and the sources linked behind it); owns it when asked.
std::unique_ptr<IQuillon_WriteSource> Quillon_FileWriteSource(CQuillon_File* file, bool owned);
// Over a built file tree's image; never owns the tree.
std::unique_ptr<IQuillon_WriteSource> Quillon_TreeWriteSource(CQuillon_FileTree* tree);
