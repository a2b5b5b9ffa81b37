/*
 * Builds, in memory, the blocks of the areas outside the tracks. A derived area's constructor gets
 * zeroed storage through CQuillon_RawArea, then fills each block with FillBlock, which writes the
 * sector part and then the PQ or P-W subchannel behind it. The storage is wrapped in a
 * CQuillon_MemoryFile added to the tree's chain, so reading the tree reads the blocks in order.
 */
#include "cd/cquillon_rawarea.h"

#include "cd/cquillon_cdsectorencoder.h"
#include "cd/quillon_cd_address.h"
#include "cd/quillon_subchannel.h"
#include "common/cquillon_exception.h"

#include <cstdlib>
#include <cstring>
#include <new>

uint32_t Quillon_RawBlockSize(QuillonSubchannelForm form)
{
    // Any form other than kPQ gets the P-W size, so a kRawPW block is 2352 + 96 = 2448 bytes.
    return form == QuillonSubchannelForm::kPQ ? kQuillonCdRawPQBlockSize : kQuillonCdRawPWBlockSize;
}

void Quillon_FillAreaSector(uint8_t* sector, int32_t lba, bool data, bool mode2)
{
    memset(sector, 0, kQuillonCdSectorSize);
    if (!data)
        return;
    const CQuillon_CdSectorEncoder& encoder = CQuillon_CdSectorEncoder::Shared();
    encoder.EncodeSector(sector, mode2 ? CQuillon_CdSectorEncoder::kMode2 : CQuillon_CdSectorEncoder::kMode1, lba);
    encoder.Scramble(sector);
}

void Quillon_StoreSubchannel(uint8_t* afterSector, QuillonSubchannelForm form, const uint8_t q[12], uint8_t p)
{
    if (form == QuillonSubchannelForm::kPQ)
        Quillon_StorePQ(afterSector, q, p);
    else
        Quillon_StorePW(afterSector, q, p);
}

CQuillon_RawArea::CQuillon_RawArea(const char* className, const char* areaName, QuillonSubchannelForm form,
                                   uint32_t blocks)
    : form_(form), blocks_(blocks)
{
    // calloc leaves every byte zero. With 0 blocks, one block is still allocated, while the memory
    // file below has size 0.
    memory_ = static_cast<uint8_t*>(calloc(blocks ? blocks : 1, BlockSize()));
    if (!memory_)
        QUILLON_THROW(QUILLON_ERR_NO_MEMORY, 0, "%s::%s(): m__PUCHAR__Memory == NULL", className, className);
    file_.reset(new (std::nothrow) CQuillon_MemoryFile(memory_, static_cast<uint64_t>(blocks) * BlockSize()));
    if (!file_) {
        free(memory_);
        QUILLON_THROW(QUILLON_ERR_NO_MEMORY, 0, "%s::%s(): m__PCQuillon_MemoryFile__%s == NULL", className,
                      className, areaName);
    }
    Chain().AddChainTail(file_.get());
    SetImageBuilt();
}

CQuillon_RawArea::~CQuillon_RawArea()
{
    // The memory file is released before the memory it wraps.
    file_.reset();
    free(memory_);
}

void CQuillon_RawArea::FillBlock(uint32_t index, int32_t lba, bool data, bool mode2, const uint8_t q[12], uint8_t p)
{
    uint8_t* block = MutableBlock(index);
    Quillon_FillAreaSector(block, lba, data, mode2);
    Quillon_StoreSubchannel(block + kQuillonCdSectorSize, form_, q, p);
}
