// CQuillon_ISO9660FileTree: a tree of files and folders (walked from disk,
// imported from an earlier session, or given as memory blocks or Ambrel
// streams) that becomes an ISO 9660 image, optionally with the CD-XA mark
// and an El Torito boot image, read as one stream. No Joliet records.
#pragma once

#include "image/cquillon_filetree.h"
#include "image/cquillon_iso9660filetreenode.h"

#include <string>
#include <vector>

// Identification texts of the Primary Volume Descriptor; a text is written
// only when it is shorter than its field. Dates are 16 digits
// ("YYYYMMDDhhmmsscc").
struct QuillonIsoTexts {
    std::string volume;        // volume identifier and volume set identifier
    std::string publisher;     // publisher and data preparer
    std::string application;
    std::string system;
    std::string copyrightFile;
    std::string bibliographicFile;
    std::string created, modified, expires, effective;
};

class CQuillon_ISO9660FileTree : public CQuillon_FileTree {
public:
    struct Options {
        bool cdXa = false;      // "CD-XA001" in the volume descriptor
        bool keepNames = false; // names as given, at most 31 characters
    };

    CQuillon_ISO9660FileTree();
    explicit CQuillon_ISO9660FileTree(const Options& options);
    ~CQuillon_ISO9660FileTree() override;

    // Nodes made from other sources than a path; added below `parent`
    // (null: the root). Return the added node, or null when a name clash
    // dropped it.
    virtual CQuillon_ISO9660FileTreeNode* NewAmbrelNode(CQuillon_ISO9660FileTreeNode* parent,
                                                        const std::string& name, uintptr_t handle);
    virtual CQuillon_ISO9660FileTreeNode* NewMemoryNode(CQuillon_ISO9660FileTreeNode* parent,
                                                        const std::string& name, const void* block,
                                                        uint64_t size);
    std::unique_ptr<CQuillon_FileTreeNode> NewFileTreeNodeItem(const std::string& path,
                                                               uint32_t level) override;
    virtual void AccountAdded(CQuillon_ISO9660FileTreeNode* node);
    virtual void AccountRemoved(CQuillon_ISO9660FileTreeNode* node);
    virtual void RecountAfterAdd(CQuillon_ISO9660FileTreeNode* folder);
    CQuillon_FileTreeNode* AddChild(CQuillon_FileTreeNode* parent,
                                    std::unique_ptr<CQuillon_FileTreeNode> child) override;
    virtual void RenameNode(CQuillon_ISO9660FileTreeNode* node, const std::string& absolutePath,
                            const std::string& name);
    // An entry of an earlier session: kept at its extent, no data.
    virtual CQuillon_ISO9660FileTreeNode* ImportFileTreeNode(CQuillon_ISO9660FileTreeNode* parent,
                                                             const std::string& name, bool isFolder,
                                                             const uint8_t date[7], uint32_t extent,
                                                             uint64_t size);
    // Adds the boot image file to the root and records it for El Torito.
    virtual CQuillon_ISO9660FileTreeNode* SetBootImage(const std::string& path, const std::string& name,
                                                       uint8_t systemType, uint8_t mediaType,
                                                       uint16_t sectorCount, bool hidden);
    // Lays the image out from `firstSector` and writes the system
    // structures; afterwards the tree reads as the image.
    virtual void BuildImage(uint32_t firstSector, bool cdXa, const QuillonIsoTexts& texts);

    // The whole of a folder on disk becomes the root's contents.
    void AddFolderContents(const std::string& folder);
    // A volume descriptor kept from an earlier session, written at S + 17
    // when there is no boot image (its type byte must be 0, "CD001").
    void SetStoredDescriptor(const uint8_t descriptor[2048]);

    CQuillon_ISO9660FileTreeNode* Root();
    uint32_t PathTableBytes() const { return pathTableBytes_; }
    uint32_t VolumeSpaceSize() const { return volumeSpaceSize_; }

private:

    std::unique_ptr<CQuillon_ISO9660FileTreeNode> root_;
    Options options_;
    uint32_t pathTableBytes_ = 10; // the root's entry
    uint32_t folders_ = 0;
    uint32_t files_ = 0;
    CQuillon_ISO9660FileTreeNode* bootImage_ = nullptr;
    uint8_t bootSystemType_ = 6;
    uint16_t bootSectorCount_ = 1;
    uint8_t bootMediaType_ = 2;
    std::vector<uint8_t> storedDescriptor_;
    std::vector<uint8_t> systemStructures_;
    std::unique_ptr<CQuillon_File> systemSource_;
    uint32_t volumeSpaceSize_ = 0;
};
