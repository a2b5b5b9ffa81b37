/*
 * Builds the ISO 9660 view of a node: the constructor checks the path length and the file size,
 * derives the ISO name from the long name and, for files, stores the size and sector count.
 * Renaming updates the base path and name and then the ISO name.
 */
#include "image/cquillon_iso9660filetreenode.h"

#include "common/cquillon_exception.h"
#include "common/quillon_sectors.h"
#include "quillon_text.h"

#include <cctype>

CQuillon_ISO9660FileTreeNode::CQuillon_ISO9660FileTreeNode(const std::string& absolutePath,
                                                           const std::string& longName,
                                                           const QuillonFindData& find,
                                                           bool keepNames)
    : CQuillon_FileTreeNode(absolutePath, longName, "", find)
{
    if (absolutePath.size() >= kMaxIsoPath)
        QUILLON_THROW(QUILLON_ERR_NAME_TOO_LONG, 0,
                      "CQuillon_ISO9660FileTreeNode::CQuillon_ISO9660FileTreeNode(): strlen( '%s' ) == %ld ( >= %ld )",
                      absolutePath.c_str(), static_cast<long>(absolutePath.size()),
                      static_cast<long>(kMaxIsoPath));
    // Runs after the base constructor, so IsFolder() already reflects find when the name is
    // shaped.
    SetIsoName(longName, keepNames);
    if (!find.isFolder && find.size > kMaxFileSize)
        QUILLON_THROW(QUILLON_ERR_INVALID_ARGUMENT, 0,
                      "CQuillon_ISO9660FileTreeNode::CQuillon_ISO9660FileTreeNode(): '%s' holds %llu bytes, more than the 4294967295 (4 GiB - 1) that an ISO 9660 file can hold!!!",
                      absolutePath.c_str(), static_cast<unsigned long long>(find.size));
    // Folders keep size and sectors at 0.
    if (!find.isFolder) {
        size = find.size;
        sectors = static_cast<uint32_t>(Quillon_SectorsOfSize(size));
    }
}

void CQuillon_ISO9660FileTreeNode::SetIsoName(const std::string& name, bool keepNames)
{
    if (keepNames) {
        // With keepNames the name is only cut to 31 characters: no upper-casing and no ";1".
        isoName_ = name.substr(0, kKeptNameLength);
        return;
    }
    // By character: a letter outside ASCII becomes its plain letter (or "_"),
    // never one "_" per byte of its UTF-8 form.
    std::string upper;
    // ASCII characters are upper-cased; any other decoded character is replaced by what
    // Quillon_IsoLetterOf gives for it.
    for (char32_t c : Quillon_DecodeUtf8(name))
        upper += c < 0x80 ? std::string(1, static_cast<char>(toupper(static_cast<int>(c)))) : Quillon_IsoLetterOf(c);
    // Files are cut to 205 characters so that ";1" still fits within 207; a file name that comes
    // out empty gets no ";1".
    upper = upper.substr(0, IsFolder() ? kMaxIsoName : kMaxIsoName - 2);
    isoName_ = IsFolder() || upper.empty() ? upper : upper + ";1";
}

void CQuillon_ISO9660FileTreeNode::RenameTo(const std::string& absolutePath,
                                            const std::string& longName, bool keepNames)
{
    // The base class checks and stores the new path and name first; if it throws, the ISO name is
    // left unchanged.
    Rename(absolutePath, longName);
    SetIsoName(longName, keepNames);
}
