// The raw lead-out: 90 seconds after the last track, track number AA, P
// off for two seconds and then blinking at 2 Hz.
#pragma once

#include "cd/cquillon_rawarea.h"

class CQuillon_ISO9660FileTreeLeadOutRawPQ : public CQuillon_RawArea {
public:
    static constexpr uint32_t kBlocks = 6750;

    CQuillon_ISO9660FileTreeLeadOutRawPQ(int32_t start, bool data, bool mode2);

protected:
    CQuillon_ISO9660FileTreeLeadOutRawPQ(const char* className, QuillonSubchannelForm form, int32_t start,
                                         bool data, bool mode2);
};

class CQuillon_ISO9660FileTreeLeadOutRawRawPW : public CQuillon_ISO9660FileTreeLeadOutRawPQ {
public:
    CQuillon_ISO9660FileTreeLeadOutRawRawPW(int32_t start, bool data, bool mode2);
};
