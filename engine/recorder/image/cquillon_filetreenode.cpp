/*
 * Builds a file tree node only after checking each given text against its length limit, and
 * renames a node under the same limits for the path and long name.
 */
#include "image/cquillon_filetreenode.h"

#include "common/cquillon_exception.h"

namespace {

// Throws QUILLON_ERR_INVALID_ARGUMENT once the text reaches the limit, not only when it passes it:
// with a limit of 260, a 260-character path is refused and a 259-character one is kept.
void CheckLength(const std::string& text, size_t limit, const char* what)
{
    if (text.size() >= limit)
        QUILLON_THROW(QUILLON_ERR_INVALID_ARGUMENT, 0,
                      "CQuillon_FileTreeNode::CQuillon_FileTreeNode(): strlen( %s ) == %ld exceeds (>=) %ld!!!",
                      what, static_cast<long>(text.size()), static_cast<long>(limit));
}

} // namespace

CQuillon_FileTreeNode::CQuillon_FileTreeNode(const std::string& absolutePath,
                                             const std::string& longName,
                                             const std::string& shortName,
                                             const QuillonFindData& find)
    : absolutePath_(absolutePath), longName_(longName), shortName_(shortName), find_(find)
{
    // The members are copied by the initializer list before these checks run; a failing check
    // throws out of the constructor, so no node is made.
    CheckLength(absolutePath, kMaxPath, "p__PCHAR__AbsolutePathAndFileName");
    CheckLength(longName, kMaxPath, "p__PCHAR__LongFileName");
    CheckLength(shortName, kMaxShortName, "p__PCHAR__ShortFileName");
}

CQuillon_FileTreeNode::~CQuillon_FileTreeNode() = default;

void CQuillon_FileTreeNode::Rename(const std::string& absolutePath, const std::string& longName)
{
    // Both texts are checked before either member changes, so a refused rename leaves the old path
    // and name in place.
    CheckLength(absolutePath, kMaxPath, "p__PCHAR__AbsolutePathAndFileName");
    CheckLength(longName, kMaxPath, "p__PCHAR__LongFileName");
    absolutePath_ = absolutePath;
    longName_ = longName;
}
