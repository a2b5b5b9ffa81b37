// The raw lead-in of a disc written at once: its Q channel carries the
// table of contents (ECMA-130, Q channel mode 1 in the lead-in), each
// item in three consecutive blocks, the cycle A0, A1, A2, then each track.
// The P-W form can also carry CD-Text in R-W.
#pragma once

#include "cd/cquillon_rawarea.h"
#include "cd/quillon_cd_tracktable.h"

class CQuillon_CdText;

class CQuillon_ISO9660FileTreeLeadInRawPQ : public CQuillon_RawArea {
public:
    // blocks: from leadInStart up to block -150. data/mode2: the kind of the
    // disc (its first track). A table without tracks or with more than 99
    // throws number 2.
    CQuillon_ISO9660FileTreeLeadInRawPQ(const QuillonCdTrackTable& table, uint32_t blocks, int32_t leadInStart,
                                        bool data, bool mode2);

protected:
    CQuillon_ISO9660FileTreeLeadInRawPQ(const char* className, QuillonSubchannelForm form,
                                        const QuillonCdTrackTable& table, uint32_t blocks, int32_t leadInStart,
                                        bool data, bool mode2);
    // The Q frame of lead-in block i.
    static void TocQ(const QuillonCdTrackTable& table, uint32_t i, int32_t lba, bool data, bool mode2,
                     uint8_t q[12]);
};

class CQuillon_ISO9660FileTreeLeadInRawRawPW : public CQuillon_ISO9660FileTreeLeadInRawPQ {
public:
    // cdText may be null; when it holds text its R-W groups run through the
    // lead-in, group g in block g, g + groups, ... A CD-Text that cannot be
    // packed throws number 5.
    CQuillon_ISO9660FileTreeLeadInRawRawPW(const QuillonCdTrackTable& table, uint32_t blocks,
                                           int32_t leadInStart, bool data, bool mode2, CQuillon_CdText* cdText);

private:
    void FormatLeadIn(CQuillon_CdText* cdText);
};
