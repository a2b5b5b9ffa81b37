// The raw pre-gap of a track (index 0): its Q channel counts the blocks
// down to the track's start, and P is set throughout.
#pragma once

#include "cd/cquillon_rawarea.h"

class CQuillon_ISO9660FileTreePreGapRawPQ : public CQuillon_RawArea {
public:
    // track: the binary track number; data/mode2: the kind of the track.
    CQuillon_ISO9660FileTreePreGapRawPQ(int32_t start, uint32_t blocks, uint8_t track, bool data, bool mode2);

protected:
    CQuillon_ISO9660FileTreePreGapRawPQ(const char* className, QuillonSubchannelForm form, int32_t start,
                                        uint32_t blocks, uint8_t track, bool data, bool mode2);
};

class CQuillon_ISO9660FileTreePreGapRawRawPW : public CQuillon_ISO9660FileTreePreGapRawPQ {
public:
    CQuillon_ISO9660FileTreePreGapRawRawPW(int32_t start, uint32_t blocks, uint8_t track, bool data, bool mode2);
};
