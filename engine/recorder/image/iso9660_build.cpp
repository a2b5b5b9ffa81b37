// CQuillon_ISO9660FileTree::BuildImage: the layout and the system
// structures of an ISO 9660 image (ECMA-119 clauses cited below).
#include "image/cquillon_iso9660filetree.h"

#include "common/cquillon_exception.h"
#include "common/quillon_sectors.h"
#include "image/el_torito.h"
#include "image/iso9660_record.h"
#include "image/quillon_bytes.h"
#include "image/quillon_image_clock.h"
#include "source/cquillon_memoryfile.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

using Node = CQuillon_ISO9660FileTreeNode;

// The . and .. records each have a one-byte name.
constexpr uint32_t kDotBytes = IsoRecordLength(1);

// A record that does not fit in the rest of its sector starts the next one
// (6.8.1.1).
uint32_t Place(uint32_t used, uint32_t length)
{
    // For example, with used at 2040 and a 34-byte record, 2040 + 34 exceeds 2048, so the record
    // starts at 2048.
    if (used % 2048 + length > 2048)
        used = (used / 2048 + 1) * 2048;
    return used;
}

// Folders breadth first, each folder's children in their (sorted) list
// order: the path table's order (6.9.1) and the layout's.
std::vector<Node*> FoldersBreadthFirst(Node* root)
{
    // The vector grows while it is walked, so index i reaches folders added by earlier passes.
    // Hidden folders are never added, so their subtrees are skipped too.
    std::vector<Node*> folders{root};
    for (size_t i = 0; i < folders.size(); ++i)
        for (size_t c = 0; c < folders[i]->children.size(); ++c)
            if (folders[i]->Child(c)->IsFolder() && !folders[i]->Child(c)->hidden)
                folders.push_back(folders[i]->Child(c));
    return folders;
}

uint32_t FolderLength(const Node* folder)
{
    // A folder's recorded length is its whole sectors, not directoryBytes.
    return folder->directorySectors * 2048;
}

void PutTextField(uint8_t* p, size_t width, const std::string& text)
{
    // The field is padded with spaces. Text of width bytes or more is dropped entirely, which
    // leaves the field blank.
    memset(p, ' ', width);
    if (text.size() < width)
        memcpy(p, text.data(), text.size());
}

void PutDateField(uint8_t* p, const std::string& text)
{
    // Sixteen '0' digits and a zero offset byte mean no date. Text over 16 characters is dropped,
    // and shorter text overwrites only its own prefix.
    memcpy(p, "0000000000000000", 16);
    if (text.size() < 17)
        memcpy(p, text.data(), text.size());
    p[16] = 0;
}

} // namespace

void CQuillon_ISO9660FileTree::BuildImage(uint32_t first, bool cdXa, const QuillonIsoTexts& texts)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // BuildImage runs once per tree, and a second call throws.
    if (IsImageBuilt())
        QUILLON_THROW(QUILLON_ERR_INVALID_STATE, 0,
                      "CQuillon_ISO9660FileTree::BuildImage(): m__BOOLEAN__IsImageBuild is TRUE already");
    if (!root_)
        QUILLON_THROW(QUILLON_ERR_INVALID_STATE, 0,
                      "CQuillon_ISO9660FileTree::BuildImage(): m__PCQuillon_FileTreeNode__Root is NULL");

    std::vector<Node*> folders;
    try {
        folders = FoldersBreadthFirst(root_.get());
    } catch (const std::bad_alloc&) {
        QUILLON_THROW(QUILLON_ERR_NO_MEMORY, 0, "Not enough memory for building ISO9660 PathTable");
    }
    uint32_t pathBytes = 0;
    uint32_t dirSectors = 0;
    for (size_t i = 0; i < folders.size(); ++i) {
        Node* f = folders[i];
        // Path table numbers are 1-based in breadth-first order, which the parent numbers written
        // below rely on.
        f->pathTableNumber = static_cast<uint32_t>(i + 1);
        // A record is 8 bytes plus its name padded to an even length, so the root's one-byte name
        // gives 8 + 1 + 1 = 10.
        pathBytes += i == 0 ? 10 : 8 + static_cast<uint32_t>(f->IsoName().size() + f->IsoName().size() % 2);
        // Directory size is worked out with the same Place rule the writing loop uses, so the
        // sectors reserved here match what is written.
        uint32_t used = 2 * kDotBytes;
        for (size_t c = 0; c < f->children.size(); ++c) {
            if (f->Child(c)->hidden)
                continue;
            const uint32_t length = IsoRecordLength(f->Child(c)->IsoName().size());
            used = Place(used, length) + length;
        }
        f->directoryBytes = used;
        f->directorySectors = static_cast<uint32_t>(Quillon_SectorsOfSize(used));
        dirSectors += f->directorySectors;
    }
    pathTableBytes_ = pathBytes;
    const uint32_t P = static_cast<uint32_t>(Quillon_SectorsOfSize(pathBytes));

    // Layout (6.2, 6.9, 6.8): descriptors, catalog, path tables, folders, files.
    const uint32_t lTable = first + 21, mTable = first + 21 + P;
    uint32_t next = first + 21 + 2 * P;
    for (Node* f : folders) {
        f->extent = next;
        next += f->directorySectors;
    }
    std::vector<Node*> placed;
    for (Node* f : folders)
        for (size_t c = 0; c < f->children.size(); ++c) {
            Node* file = f->Child(c);
            // Files with fixedPosition keep an extent set elsewhere. Empty files get extent 0,
            // take no sectors and stay out of the read chain.
            if (file->IsFolder() || file->fixedPosition)
                continue;
            file->extent = file->sectors ? next : 0;
            next += file->sectors;
            if (file->sectors)
                placed.push_back(file);
        }
    // The volume size is an absolute sector count, so it includes the first sectors before `first`
    // as well.
    volumeSpaceSize_ = next;

    // Only the system area is buffered: 21 fixed sectors, both path tables and every folder. File
    // data comes from each file's own source.
    const size_t systemSectors = 21 + 2 * P + dirSectors;
    try {
        systemStructures_.assign(systemSectors * 2048, 0);
    } catch (const std::bad_alloc&) {
        QUILLON_THROW(QUILLON_ERR_NO_MEMORY, 0,
                      "CQuillon_ISO9660FileTree::BuildImage(): m__PUCHAR__SystemStructures is NULL");
    }
    auto sector = [&](uint32_t absolute) {
        // Maps an absolute sector to its place in the buffer; only sectors from first up to the
        // end of the folders fall inside it.
        return systemStructures_.data() + static_cast<size_t>(absolute - first) * 2048;
    };

    // Path tables (9.4): L little-endian, M big-endian.
    size_t offset = 0;
    for (Node* f : folders) {
        // The root's name is a single zero byte, and the root names itself, number 1, as its
        // parent.
        const std::string name = f == root_.get() ? std::string(1, '\0') : f->IsoName();
        const uint32_t parentNumber = f->Parent() ? f->Parent()->pathTableNumber : 1;
        for (bool little : {true, false}) {
            uint8_t* e = sector(little ? lTable : mTable) + offset;
            e[0] = static_cast<uint8_t>(name.size());
            if (little) {
                PutLE32(e + 2, f->extent);
                PutLE16(e + 6, parentNumber);
            } else {
                PutBE32(e + 2, f->extent);
                PutBE16(e + 6, parentNumber);
            }
            memcpy(e + 8, name.data(), name.size());
        }
        // One offset serves both tables because L and M records have identical lengths.
        offset += 8 + name.size() + name.size() % 2;
    }

    // Directories (6.8.2).
    for (Node* f : folders) {
        uint8_t* d = sector(f->extent);
        // The root's .. record points back at the root itself.
        const Node* up = f->Parent() ? f->Parent() : f;
        PutIsoRecord(d, std::string(1, '\0'), f->extent, FolderLength(f), f->date, 2);
        PutIsoRecord(d + kDotBytes, std::string(1, '\1'), up->extent, FolderLength(up), up->date, 2);
        uint32_t used = 2 * kDotBytes;
        for (size_t c = 0; c < f->children.size(); ++c) {
            const Node* child = f->Child(c);
            if (child->hidden)
                continue;
            const uint32_t length = IsoRecordLength(child->IsoName().size());
            // The same Place rule as in sizing keeps records from straddling sectors.
            used = Place(used, length);
            used += PutIsoRecord(d + used, child->IsoName(), child->extent,
                              child->IsFolder() ? FolderLength(child) : static_cast<uint32_t>(child->size),
                              child->date, child->IsFolder() ? 2 : 0);
        }
    }

    // Primary Volume Descriptor (8.4).
    uint8_t* pvd = sector(first + 16);
    pvd[0] = 1;
    memcpy(pvd + 1, "CD001", 5);
    pvd[6] = 1;
    PutTextField(pvd + 8, 32, texts.system);
    PutTextField(pvd + 40, 32, texts.volume);
    // Both-byte-order fields hold the volume space size, volume set size, sequence number, block
    // size 2048 and path table size.
    PutBoth32(pvd + 80, volumeSpaceSize_);
    PutBoth16(pvd + 120, 1);
    PutBoth16(pvd + 124, 1);
    PutBoth16(pvd + 128, 2048);
    PutBoth32(pvd + 132, pathBytes);
    PutLE32(pvd + 140, lTable);
    PutBE32(pvd + 148, mTable);
    uint8_t now[7];
    Quillon_IsoDateFromTime(Quillon_ImageNow(), now);
    // The PVD's root record is dated with the current time, while the root's own . entry uses its
    // node date.
    PutIsoRecord(pvd + 156, std::string(1, '\0'), root_->extent, FolderLength(root_.get()), now, 2);
    PutTextField(pvd + 190, 128, texts.volume);
    PutTextField(pvd + 318, 128, texts.publisher);
    PutTextField(pvd + 446, 128, texts.publisher);
    PutTextField(pvd + 574, 128, texts.application);
    PutTextField(pvd + 702, 37, texts.copyrightFile);
    PutTextField(pvd + 739, 37, "");
    PutTextField(pvd + 776, 37, texts.bibliographicFile);
    PutDateField(pvd + 813, texts.created);
    PutDateField(pvd + 830, texts.modified);
    PutDateField(pvd + 847, texts.expires);
    PutDateField(pvd + 864, texts.effective);
    pvd[881] = 1;
    // The CD-XA marker goes at byte 1024 when either the argument or the tree's options ask for
    // it.
    if (cdXa || options_.cdXa)
        memcpy(pvd + 1024, "CD-XA001", 8);

    uint32_t terminator = first + 17;
    // A boot image takes precedence over a stored descriptor, and either one moves the terminator
    // to sector 18.
    if (bootImage_) {
        eltorito::WriteBootRecord(sector(first + 17), first + 20);
        eltorito::InitialEntry entry;
        entry.mediaType = bootMediaType_;
        entry.systemType = bootSystemType_;
        entry.sectorCount = bootSectorCount_;
        entry.imageExtent = bootImage_->extent;
        eltorito::WriteCatalog(sector(first + 20), entry);
        terminator = first + 18;
    } else if (storedDescriptor_.size() == 2048 && storedDescriptor_[0] == 0 &&
               memcmp(&storedDescriptor_[1], "CD001", 5) == 0) {
        memcpy(sector(first + 17), storedDescriptor_.data(), 2048);
        terminator = first + 18;
    }
    uint8_t* end = sector(terminator);
    end[0] = 255;
    memcpy(end + 1, "CD001", 5);
    end[6] = 1;

    // The read chain: system structures, then the files in layout order.
    systemSource_.reset(new (std::nothrow) CQuillon_MemoryFile(systemStructures_.data(), systemStructures_.size()));
    if (!systemSource_)
        QUILLON_THROW(QUILLON_ERR_NO_MEMORY, 0,
                      "CQuillon_ISO9660FileTree::BuildImage(): m__PCQuillon_MemoryFile__SystemStructures is NULL");
    // The chain reads the system area and then only the files that were given sectors, in the
    // order their extents were assigned. The image therefore runs contiguously from the first
    // sector to the last file.
    Chain().AddChainTail(systemSource_.get());
    for (Node* file : placed)
        Chain().AddChainTail(file->source.get());
    // The chain is rewound before the image is marked built.
    Chain().SeekToBegin();
    SetImageBuilt();
}
