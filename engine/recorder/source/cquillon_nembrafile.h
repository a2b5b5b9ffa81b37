// CQuillon_NembraFile: an audio file decoded to CD audio through the audio
// part's reader. Its size is the decoded size, but at least four seconds
// (705,600 bytes), the shortest track a CD may hold.
#pragma once

#include "source/cquillon_diskfile.h"

class CQuillon_NembraFile : public CQuillon_DiskFile {
public:
    static constexpr uint64_t kMinimumSize = 705600;

    explicit CQuillon_NembraFile(const char* fileName);
    ~CQuillon_NembraFile() override;

    CQuillon_File* SeekToBeginUnsafe(uint32_t counter) override;

protected:
    void RealRead(uint64_t count, void* destination) override;

private:
    void* reader_ = nullptr;
    uint64_t decodedSize_ = 0;
};
