/*
 * Adapts two kinds of source to IQuillon_WriteSource for the write cache. FileWriteSource walks a
 * chain of file sources linked through Next(): Size sums the chain, Read moves current_ on to the
 * file that each Read returns, and Rewind seeks the head back over its links. TreeWriteSource
 * forwards each call to the file tree. Callers get both only through the two factory functions.
 */
#include "write/cquillon_writesource.h"

#include "image/cquillon_filetree.h"
#include "source/cquillon_diskfile.h"
#include "source/cquillon_file.h"

#include <algorithm>
#include <cstring>

namespace {

class FileWriteSource : public IQuillon_WriteSource {
public:
    // Reading starts at the head of the chain.
    FileWriteSource(CQuillon_File* file, bool owned) : file_(file), owned_(owned), current_(file) {}
    ~FileWriteSource() override
    {
        if (owned_)
            delete file_;
    }
    uint64_t Size() override
    {
        uint64_t size = 0;
        for (CQuillon_File* f = file_; f; f = f->Next())
            size += f->Size();
        return size;
    }
    void Read(uint64_t count, void* destination) override
    {
        // Disk files zero their own sector padding; other sources read into zeros.
        if (!dynamic_cast<CQuillon_DiskFile*>(current_))
            std::memset(destination, 0, count);
        if (count)
            current_ = current_->Read(count, destination);
    }
    void Rewind() override
    {
        uint32_t links = 0;
        for (CQuillon_File* f = file_->Next(); f; f = f->Next())
            ++links;
        // The number of files linked behind the head is passed to the seek. current_ is reset to
        // the head so the next Read starts from the first file again.
        file_->SeekToBeginUnsafe(links);
        current_ = file_;
    }

private:
    CQuillon_File* file_;
    bool owned_;
    // The file that the next Read continues in. It advances as the chain is read.
    CQuillon_File* current_;
};

class TreeWriteSource : public IQuillon_WriteSource {
public:
    explicit TreeWriteSource(CQuillon_FileTree* tree) : tree_(tree) {}
    uint64_t Size() override { return tree_->Size(); }
    void Read(uint64_t count, void* destination) override { tree_->Read(count, destination); }
    void Rewind() override { tree_->SeekToBegin(); }

private:
    CQuillon_FileTree* tree_;
};

} // namespace

std::unique_ptr<IQuillon_WriteSource> Quillon_FileWriteSource(CQuillon_File* file, bool owned)
{
    return std::unique_ptr<IQuillon_WriteSource>(new FileWriteSource(file, owned));
}

std::unique_ptr<IQuillon_WriteSource> Quillon_TreeWriteSource(CQuillon_FileTree* tree)
{
    return std::unique_ptr<IQuillon_WriteSource>(new TreeWriteSource(tree));
}
