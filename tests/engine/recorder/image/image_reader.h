// Reads back what the image builders wrote: the ISO 9660 directories and
// the UDF file tree of an image held in memory, independently of the
// builder's own code.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace imagereader {

struct Entry {
    uint32_t extent = 0;   // absolute sector
    uint64_t length = 0;
    bool folder = false;
};

// ISO 9660: path ("VIDEO_TS/VIDEO_TS.IFO;1") to entry, walking from the
// primary volume descriptor's root record.
std::map<std::string, Entry> IsoEntries(const std::string& image, uint32_t pvdSector = 16);

struct UdfFile {
    uint32_t firstSector = 0;          // absolute
    uint64_t length = 0;
    std::vector<std::pair<uint32_t, uint32_t>> extents; // (length, partition block)
    uint16_t linkCount = 0;
    uint64_t uniqueId = 0;
    bool folder = false;
};

// UDF: path ("VIDEO_TS/VIDEO_TS.IFO") to file, from the anchor at 256.
std::map<std::string, UdfFile> UdfFiles(const std::string& image, uint32_t* partitionStart);

// Every descriptor tag in the image whose identifier is 1..9 or 256..266 at
// the start of a sector: checks checksum and CRC; returns the failures.
std::vector<std::string> BadTags(const std::string& image);

} // namespace imagereader
