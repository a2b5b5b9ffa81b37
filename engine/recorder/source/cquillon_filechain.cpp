/*
 * Keeps a singly linked run of sources with first, last and last-read pointers, all under one
 * recursive mutex. A read resumes at lastTouched_, the source where the previous read ended, so it
 * never walks again from the head.
 */
#include "source/cquillon_filechain.h"

#include "common/cquillon_exception.h"

void CQuillon_FileChain::AddChainTail(CQuillon_File* tail)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!tail)
        QUILLON_THROW(QUILLON_ERR_INVALID_ARGUMENT, 0,
                      "CQuillon_FileChain::AddChainTail(): p__PCQuillon_File__NewTail == NULL!!!");
    if (last_)
        last_->SetNext(tail);
    else
        first_ = lastTouched_ = tail;
    last_ = tail;
    // The chain's size is the sum of the declared sizes of all sources added.
    size_ += tail->Size();
}

void CQuillon_FileChain::AddChainHead(CQuillon_File* head)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!head)
        QUILLON_THROW(QUILLON_ERR_INVALID_ARGUMENT, 0,
                      "CQuillon_FileChain::AddChainHead(): p__PCQuillon_File__NewHead == NULL!!!");
    // Reading that has not begun starts at the new head.
    if (!lastTouched_ || (lastTouched_ == first_ && first_->Position() == 0))
        lastTouched_ = head;
    // The old head follows the new one. In an empty chain first_ is null, so the new head also
    // becomes last_.
    head->SetNext(first_);
    first_ = head;
    if (!last_)
        last_ = head;
    size_ += head->Size();
}

void CQuillon_FileChain::Read(uint64_t count, void* destination)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!lastTouched_)
        QUILLON_THROW(QUILLON_ERR_INVALID_STATE, 0,
                      "CQuillon_FileChain::Read(): m__PCQuillon_File__LastTouched == NULL!!!");
    lastTouched_ = lastTouched_->Read(count, destination);
}

void CQuillon_FileChain::SeekToBegin()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!lastTouched_)
        QUILLON_THROW(QUILLON_ERR_INVALID_STATE, 0,
                      "CQuillon_FileChain::SeekToBegin(): m__PCQuillon_File__LastTouched == NULL!!!");
    // Rewind in runs of 16 so a long chain never recurses deeply.
    for (CQuillon_File* next = first_; next;)
        next = next->SeekToBeginUnsafe(16);
    lastTouched_ = first_;
}
