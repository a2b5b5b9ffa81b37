// CQuillon_ISO9660FileTreeNode: a file tree node with what ISO 9660 records
// of it: its name, size, source of bytes, directory size, path-table number,
// extent and date.
#pragma once

#include "image/cquillon_filetreenode.h"
#include "source/cquillon_file.h"

#include <memory>

class CQuillon_ISO9660FileTreeNode : public CQuillon_FileTreeNode {
public:
    static constexpr size_t kMaxIsoPath = 260;
    static constexpr size_t kKeptNameLength = 31;
    // A directory record's length is one byte: 33 + name + pad must stay
    // within 255, so longer names are cut (ISO 9660:1999 allows 207).
    static constexpr size_t kMaxIsoName = 207;
    // A directory record holds a 32-bit data length.
    static constexpr uint64_t kMaxFileSize = 0xFFFFFFFFull;

    // The ISO name: a file's upper-cased name with ";1", a folder's
    // upper-cased name; with keepNames the name as given (at most 31
    // characters). Throws 15 for a path of 260 characters or more, 2 for a
    // file of 4 GiB or more.
    CQuillon_ISO9660FileTreeNode(const std::string& absolutePath, const std::string& longName,
                                 const QuillonFindData& find, bool keepNames);

    const std::string& IsoName() const { return isoName_; }
    void SetIsoName(const std::string& name, bool keepNames);
    void RenameTo(const std::string& absolutePath, const std::string& longName, bool keepNames);

    uint64_t size = 0;
    uint32_t sectors = 0;
    std::unique_ptr<CQuillon_File> source;
    uint32_t directoryBytes = 0;   // folders
    uint32_t directorySectors = 0; // folders
    uint32_t pathTableNumber = 0;  // folders
    uint32_t extent = 0;
    uint8_t date[7] = {};
    bool hidden = false;           // placed but not listed (a boot image)
    bool fixedPosition = false;    // from an earlier session: extent kept, no source

    CQuillon_ISO9660FileTreeNode* Parent() const
    {
        return static_cast<CQuillon_ISO9660FileTreeNode*>(parent);
    }
    CQuillon_ISO9660FileTreeNode* Child(size_t i) const
    {
        return static_cast<CQuillon_ISO9660FileTreeNode*>(children[i].get());
    }

private:
    std::string isoName_;
};
