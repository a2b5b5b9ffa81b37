/*
 * Lays out and writes the UDF metadata of the folder tree in two walks over linked nodes that
 * share one block counter. AssignMetadataBlocks numbers the blocks for each folder's File Entry
 * and identifier area and its children's File Entries. BuildEntries continues the counter to give
 * files their data blocks, while it writes the identifier descriptors and the 2048-byte File
 * Entries into each node. WriteMetadata copies those buffers out in the order the first walk
 * numbered them, so the three walks must keep the same child order.
 */
#include "image/udf_file_tree.h"

#include "common/quillon_sectors.h"
#include "image/ecma167_descriptors.h"
#include "image/quillon_bytes.h"
#include "image/udf_identifiers.h"

#include <cstring>

namespace udf {

namespace {

// The parent entry has no name, so its 38 bytes are padded to 40.
constexpr uint32_t kParentEntrySize = 40;
constexpr uint64_t kMaxExtent = 0x3FFFF800; // largest short extent: 0x7FFFF blocks
// 128 short descriptors end at 308 + 8 * 128 = 1332, inside the 2048-byte File Entry.
constexpr uint32_t kMaxDescriptors = 128;

// Size of a File Identifier Descriptor for a name (14.4: 38 + identifier,
// padded to 4).
uint32_t FidSize(const std::string& name)
{
    // 42 plus the name length, rounded down to a multiple of 4: a 12-byte name takes 52 bytes.
    return static_cast<uint32_t>((name.size() + 42) & ~size_t(3));
}

// Reverses the ISO date: years count from 1900 and the zone byte is signed 15-minute units, e.g.
// 0xFC gives -60 minutes.
QuillonImageTime TimeOfNode(const CQuillon_DVDVideoNode& node, int32_t* zoneMinutes)
{
    QuillonImageTime t{};
    t.year = node.date[0] + 1900;
    t.month = node.date[1];
    t.day = node.date[2];
    t.hour = node.date[3];
    t.minute = node.date[4];
    t.second = node.date[5];
    *zoneMinutes = static_cast<int8_t>(node.date[6]) * 15;
    return t;
}

// 14.4 File Identifier Descriptor; returns its size.
uint32_t WriteFid(uint8_t* p, uint32_t location, const CQuillon_DVDVideoNode& target,
                  const std::string* name, bool isFolder)
{
    // A null name marks the parent entry: characteristics get 8, plus 2 for a folder, and the
    // identifier stays empty.
    const bool parentEntry = name == nullptr;
    PutLE16(p + 16, 1); // file version number
    p[18] = static_cast<uint8_t>((isFolder ? 2 : 0) | (parentEntry ? 8 : 0));
    uint32_t identifierLength = 0;
    if (!parentEntry)
        identifierLength = static_cast<uint32_t>(ecma167::PutCompressedName(p + 38, *name));
    p[19] = static_cast<uint8_t>(identifierLength);
    // Each identifier points at the 2048-byte File Entry in the target's fileEntryBlock.
    PutLE32(p + 20, 2048);
    PutLE32(p + 24, target.fileEntryBlock);
    PutLE16(p + 28, 0);
    PutLE16(p + 36, 0);
    const uint32_t size = parentEntry ? kParentEntrySize : ((38 + identifierLength + 3) & ~3u);
    // The tag is finished last, after every field it covers is written, with the descriptor's own
    // block as its location.
    ecma167::FinishTag(p, ecma167::kFileIdentifier, location, size);
    return size;
}

// The header checksum is the low 16 bits of the byte sum of the first 48 bytes, so it is computed
// only after the entity is written.
void WriteImplementationAttribute(uint8_t* p, const ecma167::EntityId& id, uint32_t length,
                                  uint32_t useLength)
{
    PutLE32(p + 0, 2048);
    p[4] = 1;
    PutLE32(p + 8, length);
    PutLE32(p + 12, useLength);
    ecma167::PutEntity(p + 16, id);
    uint32_t sum = 0;
    for (int i = 0; i < 48; ++i)
        sum += p[i];
    PutLE16(p + 48, sum & 0xFFFF);
}

// 14.9 File Entry with its extended attributes and short allocation
// descriptors.
void MakeFileEntry(CQuillon_DVDVideoNode& node, uint64_t uniqueId)
{
    node.fileEntry.assign(2048, 0);
    uint8_t* p = node.fileEntry.data();
    PutLE16(p + 20, 4); // strategy type
    PutLE16(p + 24, 1); // maximum number of entries
    // File type 4 is a directory and 5 a plain file.
    p[27] = node.isFolder ? 4 : 5;
    PutLE16(p + 34, 0x0230);
    PutLE32(p + 36, 0xFFFFFFFF);
    PutLE32(p + 40, 0xFFFFFFFF);
    PutLE32(p + 44, 0x14A5);
    // A folder's link count is its child folders plus one; a file's is 1.
    PutLE16(p + 48, node.isFolder ? node.childFolders + 1u : 1u);
    PutLE64(p + 56, node.size);
    PutLE64(p + 64, Quillon_SectorsOfSize(node.size));
    int32_t zone = 0;
    const QuillonImageTime time = TimeOfNode(node, &zone);
    ecma167::PutTimestamp(p + 72, time, zone);
    ecma167::PutTimestamp(p + 84, time, zone);
    ecma167::PutTimestamp(p + 96, time, zone);
    PutLE32(p + 108, 1); // checkpoint
    ecma167::PutEntity(p + 128, ecma167::kImageCreator);
    PutLE64(p + 160, uniqueId);
    // The extended attributes take 24 + 52 + 56 = 132 bytes, so allocation descriptors begin at
    // 176 + 132 = 308.
    PutLE32(p + 168, 132);

    // Extended attributes: header, free EA space, DVD CGMS information.
    uint8_t* ea = p + 176;
    PutLE32(ea + 16, 24);
    PutLE32(ea + 20, 132);
    ecma167::FinishTag(ea, ecma167::kExtendedAttributeHeader, node.fileEntryBlock, 24);
    WriteImplementationAttribute(ea + 24, ecma167::kFreeEaSpace, 52, 4);
    WriteImplementationAttribute(ea + 76, ecma167::kCgmsInfo, 56, 8);

    uint8_t* ad = p + 308;
    uint32_t descriptors = 0;
    uint64_t remaining = node.size;
    uint32_t position = node.firstDataBlock;
    // An empty file still gets one zero-length descriptor, making the descriptor length 8.
    if (remaining == 0) {
        PutLE32(ad, 0);
        PutLE32(ad + 4, 0);
        descriptors = 1;
    }
    while (remaining > 0 && descriptors < kMaxDescriptors) {
        const uint64_t length = remaining > kMaxExtent ? kMaxExtent : remaining;
        PutLE32(ad + 8 * descriptors, static_cast<uint32_t>(length));
        PutLE32(ad + 8 * descriptors + 4, position);
        ++descriptors;
        remaining -= length;
        // Extents stay contiguous: 0xA0000000 bytes become two 0x3FFFF800 extents and one of
        // 0x20001000, each starting 0x7FFFF blocks after the last.
        position += static_cast<uint32_t>(kMaxExtent / 2048);
    }
    PutLE32(p + 172, 8 * descriptors);
    ecma167::FinishTag(p, ecma167::kFileEntry, node.fileEntryBlock, 308 + 8 * descriptors);
}

void BuildFolder(CQuillon_DVDVideoNode* folder, uint32_t& counter, TreeCounts& counts)
{
    // fidAreaSize comes from AssignMetadataBlocks, which must run first; the zero fill pads the
    // area's last block.
    folder->fidArea.assign(folder->fidAreaSize, 0);
    uint8_t* area = folder->fidArea.data();
    // The root's parent entry points at the root itself.
    const CQuillon_DVDVideoNode& up = folder->parent ? *folder->parent : *folder;
    // Each descriptor's tag location is the block holding its offset within the area.
    uint32_t offset = WriteFid(area, folder->firstDataBlock, up, nullptr, true);
    for (CQuillon_DVDVideoNode* child = folder->firstChild; child; child = child->next) {
        if (!child->isFolder) {
            // An empty file takes no data blocks: its first block is 0 and its last the current
            // counter.
            if (child->sectors == 0) {
                child->firstDataBlock = 0;
                child->lastDataBlock = counter;
            } else {
                // Data blocks follow the counter: counter 40 and 3 sectors give blocks 41 to 43,
                // leaving the counter at 43.
                child->firstDataBlock = counter + 1;
                counter += child->sectors;
                child->lastDataBlock = counter;
            }
        }
        offset += WriteFid(area + offset, folder->firstDataBlock + offset / 2048, *child,
                           &child->name, child->isFolder);
    }
    // The identifier bytes written become the folder's size; the root's File Entry is made here
    // since no parent loop makes it.
    folder->size = offset;
    if (!folder->parent)
        MakeFileEntry(*folder, 0);
    for (CQuillon_DVDVideoNode* child = folder->firstChild; child; child = child->next) {
        if (child->isFolder) {
            // A child folder is built before its File Entry is made, so its size is already set
            // when MakeFileEntry records it.
            BuildFolder(child, counter, counts);
            ++counts.folders;
        } else {
            ++counts.files;
        }
        // Unique IDs follow this walk order, the first being 17.
        MakeFileEntry(*child, ++counts.nextUniqueId);
    }
}

} // namespace

void AssignMetadataBlocks(CQuillon_DVDVideoNode* folder, uint32_t& counter)
{
    // A nonzero preset block is kept; otherwise the File Entry takes the next block.
    if (folder->fileEntryBlock == 0)
        folder->fileEntryBlock = ++counter;
    folder->firstDataBlock = ++counter;
    // Children's identifiers start after the 40-byte parent entry, and each fidBlock is the block
    // its descriptor starts in.
    uint32_t offset = kParentEntrySize;
    for (CQuillon_DVDVideoNode* child = folder->firstChild; child; child = child->next) {
        child->fidBlock = folder->firstDataBlock + offset / 2048;
        offset += FidSize(child->name);
    }
    // An area of 2100 bytes takes 4096, so the counter moves one block past firstDataBlock.
    folder->fidAreaSize = static_cast<uint32_t>(Quillon_SectorsOfSize(offset) * 2048);
    counter += folder->fidAreaSize / 2048 - 1;
    for (CQuillon_DVDVideoNode* child = folder->firstChild; child; child = child->next)
        child->fileEntryBlock = ++counter;
    for (CQuillon_DVDVideoNode* child = folder->firstChild; child; child = child->next)
        if (child->isFolder)
            AssignMetadataBlocks(child, counter);
    folder->size = 0;
    folder->sectors = 0;
}

void BuildEntries(CQuillon_DVDVideoNode* root, uint32_t& counter, TreeCounts& counts)
{
    BuildFolder(root, counter, counts);
}

namespace {

// Returns the position after what it wrote, so each child folder's output follows its sibling's.
uint8_t* WriteFolderMetadata(const CQuillon_DVDVideoNode* folder, uint8_t* out)
{
    memcpy(out, folder->fidArea.data(), folder->fidAreaSize);
    out += folder->fidAreaSize;
    for (const CQuillon_DVDVideoNode* child = folder->firstChild; child; child = child->next) {
        memcpy(out, child->fileEntry.data(), 2048);
        out += 2048;
    }
    for (const CQuillon_DVDVideoNode* child = folder->firstChild; child; child = child->next)
        if (child->isFolder)
            out = WriteFolderMetadata(child, out);
    return out;
}

} // namespace

void WriteMetadata(const CQuillon_DVDVideoNode* root, uint8_t* area)
{
    // The root's File Entry fills the first block of the area, its identifier area the next.
    memcpy(area, root->fileEntry.data(), 2048);
    WriteFolderMetadata(root, area + 2048);
}

} // namespace udf
