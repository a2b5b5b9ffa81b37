// What the CD writers share: a write source made of several parts read one
// after the other, and the loop that writes a source through the burner's
// write cache at a running (possibly negative) block address.
#pragma once

#include "drive/cquillon_cdvdburnergrabber.h"
#include "write/cquillon_writesource.h"
#include "write/quillon_writers.h"

#include <cstdint>
#include <functional>
#include <vector>

class CQuillon_FileTree;
class CQuillon_File;

namespace QuillonWrite {

class CdPartsSource : public IQuillon_WriteSource {
public:
    // An area's or a data tree's built image.
    void Add(CQuillon_FileTree* tree);
    void Add(CQuillon_File* file);
    uint64_t Size() override { return size_; }
    void Read(uint64_t count, void* destination) override;
    void Rewind() override;

private:
    struct Part {
        uint64_t size;
        std::function<void(uint64_t, void*)> read;
        std::function<void()> rewind;
    };
    std::vector<Part> parts_;
    uint64_t size_ = 0;
    size_t current_ = 0;
    uint64_t inPart_ = 0;
};

// Progress of a whole run across several cache runs.
struct CdRunProgress {
    uint64_t total = 0;
    uint64_t written = 0;
};

// Writes the whole source in blocks of blockSize, chunkBlocks blocks a
// WRITE(10), from lba on; returns the address after the last block. The
// cache thread is stopped on every way out.
int32_t WriteThroughCache(CQuillon_CdvdBurnerGrabber& burner, IQuillon_WriteSource& source, uint32_t blockSize,
                          uint32_t chunkBlocks, int32_t lba, const char* prefix, const TrackOptions& options,
                          CdRunProgress& progress);

// WRITE(10) at a CD address (negative in the lead-in and the first pre-gap).
void WriteCdBlocks(CQuillon_CdvdBurnerGrabber& burner, int32_t lba, uint32_t blocks, const uint8_t* data,
                   uint32_t bytes);

// The lead-in start that READ DISC INFORMATION names (bytes 17-19). A disc
// that is not blank (no lead-in start, FF:FF:FF) throws number 10, prefix
// naming the writer.
int32_t LeadInStart(CQuillon_CdvdBurnerGrabber& burner, const char* prefix);

} // namespace QuillonWrite
