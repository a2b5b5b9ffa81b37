// Parsers of two drive replies that several layers read: the standard
// INQUIRY reply (SPC) and the MMC READ TRACK INFORMATION reply.
#pragma once

#include <cstddef>
#include <cstdint>

struct QuillonInquiryTexts {
    char vendor[4096];   // bytes 8..15
    char product[4096];  // bytes 16..31
    char revision[4096]; // bytes 32..35
};

struct QuillonTrackInfo {
    uint32_t trackNumber = 0;        // byte 2
    bool blank = false;              // byte 6 bit 6
    bool nextWritableValid = false;  // byte 7 bit 0
    uint32_t nextWritableAddress = 0; // bytes 12..15
    uint32_t freeBlocks = 0;         // bytes 16..19
    uint32_t trackSize = 0;          // bytes 24..27
};

// Each text zero-filled, then copied from the reply; a reply shorter than a
// field leaves the missing part empty.
void Quillon_ParseInquiryTexts(const uint8_t* reply, size_t length, QuillonInquiryTexts* texts);
// Numbers big-endian; a reply shorter than 28 bytes leaves the missing
// fields 0.
QuillonTrackInfo Quillon_ParseTrackInfo(const uint8_t* reply, size_t length);
