// CQuillon_RawArea: the raw blocks of one disc area outside the tracks
// (lead-in, a pre-gap, the lead-out), built in memory when the object is
// made. Each area is an ISO 9660 file tree whose image is its blocks, so the
// writers read every area as they read a data tree.
#pragma once

#include "image/cquillon_iso9660filetree.h"
#include "source/cquillon_filechain.h"
#include "source/cquillon_memoryfile.h"

#include <cstdint>
#include <memory>

enum class QuillonSubchannelForm {
    kPQ,    // 2352 + 16 bytes
    kRawPW  // 2352 + 96 bytes
};

uint32_t Quillon_RawBlockSize(QuillonSubchannelForm form);

// The sector part of a block outside the tracks: on a data disc zero user
// data encoded in mode 1 (a mode-2 disc: sync and header only) and
// scrambled; on an audio disc zeros.
void Quillon_FillAreaSector(uint8_t* sector, int32_t lba, bool data, bool mode2);

// Stores the subchannel bytes that follow a sector in the given form.
void Quillon_StoreSubchannel(uint8_t* afterSector, QuillonSubchannelForm form, const uint8_t q[12],
                             uint8_t p);

class CQuillon_RawArea : public CQuillon_ISO9660FileTree {
public:
    ~CQuillon_RawArea() override;
    CQuillon_RawArea(const CQuillon_RawArea&) = delete;
    CQuillon_RawArea& operator=(const CQuillon_RawArea&) = delete;

    // The blocks as one byte stream: the tree's image (Chain(), Read()).
    QuillonSubchannelForm Form() const { return form_; }
    uint32_t BlockCount() const { return blocks_; }
    uint32_t BlockSize() const { return Quillon_RawBlockSize(form_); }
    const uint8_t* Block(uint32_t index) const { return memory_ + static_cast<size_t>(index) * BlockSize(); }

protected:
    // Allocates the blocks; a failure throws number 4 naming the class and
    // its memory source ("LeadIn", "PreGap", "LeadOut").
    CQuillon_RawArea(const char* className, const char* areaName, QuillonSubchannelForm form,
                     uint32_t blocks);

    uint8_t* MutableBlock(uint32_t index) { return memory_ + static_cast<size_t>(index) * BlockSize(); }
    // Sector part and subchannel of one block.
    void FillBlock(uint32_t index, int32_t lba, bool data, bool mode2, const uint8_t q[12], uint8_t p);

private:
    QuillonSubchannelForm form_;
    uint32_t blocks_;
    uint8_t* memory_ = nullptr;
    std::unique_ptr<CQuillon_MemoryFile> file_;
};
