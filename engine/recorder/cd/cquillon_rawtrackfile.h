// CQuillon_RawTrackFile: one track of a disc written at once, as raw blocks
// encoded while the writer reads. A data track takes 2048-byte user blocks
// from its source and makes scrambled mode 1 (or mode 2 form 1) sectors; an
// audio track takes 2352-byte blocks of PCM as they are, and so does a data
// track of whole sectors (a raw image), which are only scrambled. Each block is
// followed by its PQ or P-W subchannel (index 1, P off). The source is read
// 30 user blocks at a time; the track is never held in memory whole. The
// last block is padded with zeros.
#pragma once

#include "cd/cquillon_rawarea.h"
#include "cd/quillon_cd_tracktable.h"
#include "source/cquillon_file.h"

#include <vector>

class CQuillon_FileChain;

class CQuillon_RawTrackFile : public CQuillon_File {
public:
    static constexpr uint32_t kBlocksPerStep = 30;

    // source: the track's bytes (the caller keeps it); index: the track's
    // place in the table.
    CQuillon_RawTrackFile(CQuillon_FileChain* source, const QuillonCdTrackTable& table, uint32_t index,
                          QuillonSubchannelForm form);

    uint32_t BlockCount() const { return blocks_; }
    uint32_t BlockSize() const { return Quillon_RawBlockSize(form_); }

    CQuillon_File* SeekToBeginUnsafe(uint32_t counter) override;

protected:
    void RealRead(uint64_t count, void* destination) override;

private:
    // Encodes the step of blocks that begins at block first.
    void EncodeStep(uint32_t first);
    void EncodeBlock(uint32_t block, uint8_t* out);

    CQuillon_FileChain* source_;
    QuillonSubchannelForm form_;
    int32_t start_;
    uint8_t trackBcd_;
    bool data_;
    bool mode2_;
    bool raw_;
    uint32_t userSize_;
    uint32_t blocks_;
    uint64_t sourceRead_ = 0;          // bytes taken from the source so far
    uint32_t stepFirst_ = 0;           // first block held in step_
    uint32_t stepBlocks_ = 0;          // blocks held
    std::vector<uint8_t> user_;        // the step's user data
    std::vector<uint8_t> step_;        // the step's raw blocks
};
