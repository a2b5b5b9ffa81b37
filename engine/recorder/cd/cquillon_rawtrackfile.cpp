/*
 * Turns a track's source into raw blocks on demand. RealRead finds the block under the read
 * position, EncodeStep reads up to 30 blocks of user data from the source, and EncodeBlock encodes
 * each of them into step_, from which the bytes are copied out. The source is only read forward,
 * and sourceRead_ tracks how far it has been read. A step before that point rewinds the source,
 * and SeekToBeginUnsafe rewinds it and drops the held step.
 */
#include "cd/cquillon_rawtrackfile.h"

#include "cd/cquillon_cdsectorencoder.h"
#include "cd/quillon_cd_address.h"
#include "cd/quillon_subchannel.h"
#include "common/cquillon_exception.h"
#include "source/cquillon_filechain.h"

#include <algorithm>
#include <cstring>

CQuillon_RawTrackFile::CQuillon_RawTrackFile(CQuillon_FileChain* source, const QuillonCdTrackTable& table,
                                             uint32_t index, QuillonSubchannelForm form)
    : CQuillon_File(0), source_(source), form_(form)
{
    if (!source || index >= table.count || index >= kQuillonCdMaxTracks)
        QUILLON_THROW(QUILLON_ERR_INVALID_ARGUMENT, 0,
                      "CQuillon_RawTrackFile::CQuillon_RawTrackFile(): no source or track %u not in the table!!!",
                      index);
    const QuillonCdTrackEntry& entry = table.tracks[index];
    start_ = entry.startAddress;
    trackBcd_ = Quillon_ToBcd(table.firstTrack + index);
    data_ = entry.dataFlag != 0;
    mode2_ = entry.mode2Flag != 0;
    // rawFlag counts only on a data track.
    raw_ = data_ && entry.rawFlag != 0;
    userSize_ = data_ && !raw_ ? kQuillonCdUserDataSize : kQuillonCdSectorSize;
    // The block count rounds up: a 5000-byte data source gives (5000 + 2047) / 2048 = 3 blocks,
    // and an empty source gives 0.
    const uint64_t blocks = (source->Size() + userSize_ - 1) / userSize_;
    if (blocks > 450000) // more than 100 minutes cannot be addressed
        QUILLON_THROW(QUILLON_ERR_INVALID_ARGUMENT, 0,
                      "CQuillon_RawTrackFile::CQuillon_RawTrackFile(): track %u of %llu blocks is too long!!!",
                      index, static_cast<unsigned long long>(blocks));
    blocks_ = static_cast<uint32_t>(blocks);
    // The file's size is counted in raw blocks, so those 3 blocks read as 3 x 2368 bytes in PQ
    // form.
    SetSize(static_cast<uint64_t>(blocks_) * BlockSize());
    user_.resize(static_cast<size_t>(kBlocksPerStep) * userSize_);
    step_.resize(static_cast<size_t>(kBlocksPerStep) * BlockSize());
    opened_ = true;
}

CQuillon_File* CQuillon_RawTrackFile::SeekToBeginUnsafe(uint32_t counter)
{
    source_->SeekToBegin();
    sourceRead_ = 0;
    // A stepBlocks_ of 0 makes the next read encode a fresh step.
    stepFirst_ = stepBlocks_ = 0;
    return CQuillon_File::SeekToBeginUnsafe(counter);
}

void CQuillon_RawTrackFile::EncodeBlock(uint32_t block, uint8_t* out)
{
    const int32_t lba = start_ + static_cast<int32_t>(block);
    const uint8_t* user = &user_[static_cast<size_t>(block - stepFirst_) * userSize_];
    if (raw_) {
        memcpy(out, user, kQuillonCdSectorSize);
        // Whole sectors are scrambled only when they begin with a sync pattern; others are passed
        // on unchanged.
        if (CQuillon_CdSectorEncoder::HasSync(out))
            CQuillon_CdSectorEncoder::Shared().Scramble(out);
    } else if (data_) {
        const CQuillon_CdSectorEncoder& encoder = CQuillon_CdSectorEncoder::Shared();
        memset(out, 0, kQuillonCdSectorSize);
        // Form 1 user data follows the 8-byte subheader (left zero).
        const size_t offset = mode2_ ? CQuillon_CdSectorEncoder::kMode2FormUserOffset
                                     : CQuillon_CdSectorEncoder::kMode1UserOffset;
        memcpy(out + offset, user, kQuillonCdUserDataSize);
        encoder.EncodeSector(out, mode2_ ? CQuillon_CdSectorEncoder::kMode2Form1 : CQuillon_CdSectorEncoder::kMode1,
                             lba);
        encoder.Scramble(out);
    } else {
        memcpy(out, user, kQuillonCdSectorSize);
    }
    uint8_t q[12];
    // Index 1, the relative count from the track's first block, and P off.
    Quillon_FillQ(q, data_ ? kQuillonQControlData : kQuillonQControlAudio, trackBcd_, 1, block, lba);
    Quillon_StoreSubchannel(out + kQuillonCdSectorSize, form_, q, 0);
}

void CQuillon_RawTrackFile::EncodeStep(uint32_t first)
{
    // The source is read in order; a step behind it means starting over.
    const uint64_t wantedOffset = static_cast<uint64_t>(first) * userSize_;
    if (wantedOffset < sourceRead_) {
        source_->SeekToBegin();
        sourceRead_ = 0;
    }
    while (sourceRead_ < wantedOffset) {
        // Skipped bytes are read into user_ as scratch space, at most one step's worth at a time.
        const uint64_t skip = std::min<uint64_t>(wantedOffset - sourceRead_, user_.size());
        source_->Read(skip, user_.data());
        sourceRead_ += skip;
    }
    stepFirst_ = first;
    stepBlocks_ = std::min(kBlocksPerStep, blocks_ - first);
    const uint64_t wanted = static_cast<uint64_t>(stepBlocks_) * userSize_;
    // On the last step the source may run short, and the zeros from the fill stay after its end.
    // For example, 5000 bytes for 3 blocks leave bytes 5000 to 6143 zero.
    const uint64_t available = std::min(wanted, source_->Size() - sourceRead_);
    std::fill(user_.begin(), user_.end(), 0);
    source_->Read(available, user_.data());
    sourceRead_ += available;
    for (uint32_t b = 0; b < stepBlocks_; ++b)
        EncodeBlock(first + b, &step_[static_cast<size_t>(b) * BlockSize()]);
}

void CQuillon_RawTrackFile::RealRead(uint64_t count, void* destination)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t position = Position();
    const uint64_t blockSize = BlockSize();
    while (count > 0) {
        const uint32_t block = static_cast<uint32_t>(position / blockSize);
        // A step begins at whichever block is asked for first, not at a multiple of 30.
        if (block < stepFirst_ || block >= stepFirst_ + stepBlocks_)
            EncodeStep(block);
        const uint64_t offset = position - static_cast<uint64_t>(stepFirst_) * blockSize;
        // take stops at the end of the held step, and the loop then encodes the next step.
        const uint64_t take = std::min<uint64_t>(count, static_cast<uint64_t>(stepBlocks_) * blockSize - offset);
        memcpy(out, &step_[offset], take);
        out += take;
        position += take;
        count -= take;
    }
}
