// The UDF file tree of the bridge image: partition blocks for every File
// Entry, identifier area and file, then the File Entries and File Identifier
// Descriptors themselves (ECMA-167 part 4, UDF 1.02 2.3).
#pragma once

#include "image/cquillon_dvdvideo_node.h"
#include "quillon_image.h"

#include <cstdint>

namespace udf {

struct TreeCounts {
    uint64_t nextUniqueId = 16; // the first File Entry after the root gets 17
    uint32_t files = 0;
    uint32_t folders = 1;       // the root
};

// Assigns File Entry blocks, identifier-area blocks and identifier places,
// starting after `counter` (block 0 the File Set Descriptor, 1 its
// terminator). On return the counter is the last metadata block.
void AssignMetadataBlocks(CQuillon_DVDVideoNode* folder, uint32_t& counter);
// Gives every file its data blocks (continuing the counter) and writes all
// identifiers and File Entries. On return the counter is the last block.
void BuildEntries(CQuillon_DVDVideoNode* root, uint32_t& counter, TreeCounts& counts);
// Copies the metadata (root File Entry, then per folder its identifier
// area, its children's File Entries, its child folders) from partition
// block 2 on into `area`, which starts at block 2.
void WriteMetadata(const CQuillon_DVDVideoNode* root, uint8_t* area);

} // namespace udf
