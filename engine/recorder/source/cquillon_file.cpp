/*
 * Implements the chain walk shared by all sources. Read drains what remains of each source through
 * RealRead and moves on via next_, while SeekToBeginUnsafe rewinds a bounded number of links.
 */
#include "source/cquillon_file.h"

#include "common/cquillon_exception.h"


CQuillon_File* CQuillon_File::Read(uint64_t count, void* destination)
{
    auto* out = static_cast<uint8_t*>(destination);
    CQuillon_File* current = this;
    uint64_t remaining = current->size_ - current->position_;
    // Example: with 100 bytes left here and count 150, Read takes 100 here, then 50 from the next
    // source, which it returns.
    while (count > remaining) {
        if (remaining) {
            current->RealRead(remaining, out);
            current->position_ += remaining;
            out += remaining;
            count -= remaining;
        }
        if (!current->next_)
            QUILLON_THROW(QUILLON_ERR_INVALID_STATE, 0,
                          "CQuillon_File::Read(): m__PCQuillon_File__Next is NULL, remote transfer is %llu!!!",
                          static_cast<unsigned long long>(count));
        current = current->next_;
        remaining = current->size_ - current->position_;
    }
    if (count) {
        current->RealRead(count, out);
        current->position_ += count;
    }
    return current;
}

CQuillon_File* CQuillon_File::SeekToBeginUnsafe(uint32_t counter)
{
    position_ = 0;
    if (next_ && counter > 0)
        return next_->SeekToBeginUnsafe(counter - 1);
    return next_;
}
