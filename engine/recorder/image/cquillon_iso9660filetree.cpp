/*
 * Builds and maintains an ISO 9660 file tree whose nodes come from paths on disk (read with stat),
 * memory blocks, Ambrel handles or entries of an earlier session. Added nodes pass through
 * AddChild, which holds the recursive lock, resolves sibling name clashes through the optional
 * notify_ callback and keeps each folder's children sorted by ISO name. For nodes hanging under
 * the root, AccountAdded and AccountRemoved keep the folder and file counts and the path table
 * size current. The root is made on first use, so adding below the root creates it. SetBootImage
 * and SetStoredDescriptor record data kept for the image's system structures.
 */
#include "image/cquillon_iso9660filetree.h"

#include "common/cquillon_exception.h"
#include "common/quillon_sectors.h"
#include "image/quillon_image_clock.h"
#include "source/cquillon_ambrelfile.h"
#include "source/cquillon_memoryfile.h"
#include "source/cquillon_unlockeddiskfile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

// Returns the text after the last '/', or the whole path when there is none; "a/b/c.txt" gives
// "c.txt", and a path ending in '/' gives an empty name.
std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Names longer than 12 characters keep their first 8 and their extension
// (when the dot is among the last 4 characters).
std::string ShortenedName(const std::string& name)
{
    if (name.size() <= 12)
        return name;
    const size_t dot = name.find_last_of('.');
    // The extension is kept only when the dot is at most 3 characters from the end: for
    // "LONGFILENAME01.TXT" (18 characters) the dot is at 14, and 14 + 4 = 18 >= 18, so the result
    // is "LONGFILE.TXT"; with no such dot only the first 8 characters remain.
    const std::string extension = dot != std::string::npos && dot + 4 >= name.size() ? name.substr(dot) : "";
    return name.substr(0, 8) + extension;
}

// Nodes below a folder that is not yet in the tree are counted when that
// folder is added.
bool IsAttached(const CQuillon_FileTreeNode* node, const CQuillon_FileTreeNode* root)
{
    // The top of a chain is never null, so while root_ does not exist yet, root is null and no
    // node counts as attached.
    while (node->parent)
        node = node->parent;
    return node == root;
}

uint32_t PathTableEntryBytes(const std::string& name)
{
    // One path table entry is 8 fixed bytes, the name, and one pad byte when the name length is
    // odd: "VIDEO_TS" takes 16 bytes, "ABC" takes 12.
    return static_cast<uint32_t>(8 + name.size() + (name.size() % 2));
}

} // namespace

CQuillon_ISO9660FileTree::CQuillon_ISO9660FileTree() : CQuillon_ISO9660FileTree(Options()) {}

CQuillon_ISO9660FileTree::CQuillon_ISO9660FileTree(const Options& options) : options_(options) {}

CQuillon_ISO9660FileTree::~CQuillon_ISO9660FileTree() = default;

CQuillon_ISO9660FileTreeNode* CQuillon_ISO9660FileTree::Root()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // The root has an empty path and names, is a folder dated now, takes the next identifier and
    // counts as one folder; its path table entry is not added here because pathTableBytes_ already
    // starts with it.
    if (!root_) {
        QuillonFindData find;
        find.isFolder = true;
        find.created = find.accessed = find.written = static_cast<time_t>(Quillon_ImageNow().epochSeconds);
        root_ = std::make_unique<CQuillon_ISO9660FileTreeNode>("", "", find, options_.keepNames);
        Quillon_IsoDateFromTime(Quillon_ImageNow(), root_->date);
        root_->identifier = ++nextIdentifier_;
        ++folders_;
    }
    return root_.get();
}

std::unique_ptr<CQuillon_FileTreeNode> CQuillon_ISO9660FileTree::NewFileTreeNodeItem(
    const std::string& path, uint32_t level)
{
    // stat follows symbolic links, so a link is recorded with the type and size of its target; a
    // failure throws with errno.
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        QUILLON_THROW(QUILLON_ERR_SYSTEM, errno,
                      "CQuillon_FileTree::CreateFileTreeNodeAndKids(): FindFirstFile( '%s' ) failed, status %ld!!!",
                      path.c_str(), static_cast<long>(errno));
    QuillonFindData find;
    find.isFolder = S_ISDIR(st.st_mode);
    // On POSIX systems st_ctime is the last status change time, and that is what is stored as the
    // created time.
    find.created = st.st_ctime;
    find.accessed = st.st_atime;
    find.written = st.st_mtime;
    // Folders always get size 0, whatever stat reports.
    find.size = find.isFolder ? 0 : static_cast<uint64_t>(st.st_size);
    auto node = std::make_unique<CQuillon_ISO9660FileTreeNode>(path, BaseName(path), find, options_.keepNames);
    node->level = level;
    node->identifier = ++nextIdentifier_;
    // dateChoice_ picks which of the three times becomes the ISO record date; any value other than
    // kCreated and kAccessed picks the written time.
    const time_t when = dateChoice_ == kCreated ? find.created : dateChoice_ == kAccessed ? find.accessed : find.written;
    Quillon_IsoDateFromFileTime(when, node->date);
    if (!find.isFolder) {
        // The disk source gets the padded length of whole sectors (sectors * 2048) and the real
        // size; both were set by the node constructor from find.size.
        node->source = std::make_unique<CQuillon_UnLockedDiskFile>(path.c_str(), node->sectors * 2048ull, node->size);
        if (!node->source)
            QUILLON_THROW(QUILLON_ERR_NO_MEMORY, 0,
                          "CQuillon_ISO9660FileTreeNode::CQuillon_ISO9660FileTreeNode(): m__PCQuillon_File == NULL");
    }
    return node;
}

CQuillon_ISO9660FileTreeNode* CQuillon_ISO9660FileTree::NewMemoryNode(CQuillon_ISO9660FileTreeNode* parent,
                                                                      const std::string& name,
                                                                      const void* block, uint64_t size)
{
    // Memory nodes are files (isFolder stays false) dated now, with the name serving as both path
    // and long name; the node constructor refuses sizes above the 32-bit limit.
    QuillonFindData find;
    find.size = size;
    find.written = static_cast<time_t>(Quillon_ImageNow().epochSeconds);
    auto node = std::make_unique<CQuillon_ISO9660FileTreeNode>(name, name, find, options_.keepNames);
    Quillon_IsoDateFromTime(Quillon_ImageNow(), node->date);
    // The memory source is padded to the node's sector count times 2048, so it reads as whole
    // sectors.
    node->source = std::make_unique<CQuillon_MemoryFile>(
        block, size, CQuillon_MemoryFile::PaddedTo{node->sectors * 2048ull});
    // Returns null when AddChild drops the node in a clash; the node and its source are then
    // destroyed with the unique_ptr.
    return static_cast<CQuillon_ISO9660FileTreeNode*>(AddChild(parent, std::move(node)));
}

CQuillon_ISO9660FileTreeNode* CQuillon_ISO9660FileTree::NewAmbrelNode(CQuillon_ISO9660FileTreeNode* parent,
                                                                      const std::string& name, uintptr_t handle)
{
    // The size comes from the Ambrel stream itself, and padding is set only after the node
    // constructor has computed the sector count from that size.
    auto source = std::make_unique<CQuillon_AmbrelFile>(handle);
    QuillonFindData find;
    find.size = source->Size();
    auto node = std::make_unique<CQuillon_ISO9660FileTreeNode>(name, name, find, options_.keepNames);
    Quillon_IsoDateFromTime(Quillon_ImageNow(), node->date);
    source->PadTo(node->sectors * 2048ull);
    node->source = std::move(source);
    return static_cast<CQuillon_ISO9660FileTreeNode*>(AddChild(parent, std::move(node)));
}

void CQuillon_ISO9660FileTree::AccountAdded(CQuillon_ISO9660FileTreeNode* node)
{
    // Counts a subtree that has just become attached: each folder adds one folder and its path
    // table entry and is walked recursively, each file adds one file; AccountRemoved must mirror
    // this exactly or the counts drift.
    if (node->IsFolder()) {
        ++folders_;
        pathTableBytes_ += PathTableEntryBytes(node->IsoName());
        for (size_t i = 0; i < node->children.size(); ++i)
            AccountAdded(node->Child(i));
    } else {
        ++files_;
    }
}

void CQuillon_ISO9660FileTree::AccountRemoved(CQuillon_ISO9660FileTreeNode* node)
{
    if (node->IsFolder()) {
        --folders_;
        // Uses the current ISO name, so it must run before a name changes, as RenameNode does;
        // otherwise an entry of a different size would be subtracted.
        pathTableBytes_ -= PathTableEntryBytes(node->IsoName());
        for (size_t i = 0; i < node->children.size(); ++i)
            AccountRemoved(node->Child(i));
    } else {
        --files_;
    }
}

// Only reorders the folder's children; counts change only in AccountAdded and AccountRemoved.
void CQuillon_ISO9660FileTree::RecountAfterAdd(CQuillon_ISO9660FileTreeNode* folder)
{
    // ISO 9660 lists a folder's entries sorted by name (9.3); keep the
    // list in that order so it is also the order of the path table.
    std::stable_sort(folder->children.begin(), folder->children.end(),
                     [](const std::unique_ptr<CQuillon_FileTreeNode>& a,
                        const std::unique_ptr<CQuillon_FileTreeNode>& b) {
                         // Names compare by byte value as std::string; stable_sort keeps nodes
                         // with equal names in the order they were added.
                         return static_cast<CQuillon_ISO9660FileTreeNode*>(a.get())->IsoName() <
                                static_cast<CQuillon_ISO9660FileTreeNode*>(b.get())->IsoName();
                     });
}

CQuillon_FileTreeNode* CQuillon_ISO9660FileTree::AddChild(CQuillon_FileTreeNode* parentNode,
                                                         std::unique_ptr<CQuillon_FileTreeNode> childNode)
{
    // The lock is recursive because AddChild calls Root and, when folders merge, itself while
    // holding it.
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // A null parent means the root, which is created here on first use.
    auto* parent = parentNode ? static_cast<CQuillon_ISO9660FileTreeNode*>(parentNode) : Root();
    auto* child = static_cast<CQuillon_ISO9660FileTreeNode*>(childNode.get());
    // Loops until the child's ISO name is free among the parent's children; each clash drops the
    // child, replaces the sibling, renames the child and looks again, or merges two folders.
    for (;;) {
        auto clash = std::find_if(parent->children.begin(), parent->children.end(),
                                  [&](const std::unique_ptr<CQuillon_FileTreeNode>& sibling) {
                                      return static_cast<CQuillon_ISO9660FileTreeNode*>(sibling.get())->IsoName() ==
                                             child->IsoName();
                                  });
        if (clash == parent->children.end())
            break;
        auto* existing = static_cast<CQuillon_ISO9660FileTreeNode*>(clash->get());
        const bool bothFolders = existing->IsFolder() && child->IsFolder();
        // Decisions: 0 drops the new node, 1 replaces the existing one, 2 renames the new one to
        // newName, 3 merges two folders. The default is 3 for two folders and 1 otherwise, and an
        // answer of 3 for anything but two folders falls back to 1.
        uint32_t decision = bothFolders ? 3 : 1;
        std::string newName = child->LongName();
        // The callback may change both the decision and the replacement name; with no callback the
        // default stands.
        if (notify_)
            notify_->NameClash(*existing, *child, &newName, &decision);
        if (decision == 3 && !bothFolders)
            decision = 1;
        if (decision == 0)
            return nullptr;
        if (decision == 1) {
            // Counts are taken back only when the parent hangs under the root, matching how they
            // were added; erasing the unique_ptr destroys the existing node with its whole
            // subtree.
            if (IsAttached(parent, root_.get()))
                AccountRemoved(existing);
            parent->children.erase(clash);
            break;
        }
        if (decision == 2) {
            // The new name is cut to 12 characters and upper-cased byte by byte, then goes through
            // SetIsoName, so "readme.txt" for a file becomes "README.TXT;1"; the long name stays
            // as it was, and a name that still clashes is asked about again.
            std::string upper = newName.substr(0, 12);
            for (char& c : upper)
                c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
            child->SetIsoName(upper, options_.keepNames);
            continue;
        }
        // 3: the new folder's entries join the existing folder.
        for (auto& grandChild : child->children)
            AddChild(existing, std::move(grandChild));
        child->children.clear();
        return existing;
    }
    // Parent, level and counts are set while childNode still owns the node; the level is one below
    // the parent, so children of the root are at level 2.
    child->parent = parent;
    child->level = parent->level + 1;
    if (IsAttached(parent, root_.get()))
        AccountAdded(child);
    parent->children.push_back(std::move(childNode));
    // child stays valid after the sort, since only the unique_ptrs move, not the nodes.
    RecountAfterAdd(parent);
    return child;
}

void CQuillon_ISO9660FileTree::RenameNode(CQuillon_ISO9660FileTreeNode* node, const std::string& absolutePath,
                                          const std::string& name)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // A folder's path table entry size depends on its name length, so the subtree is taken out
    // under the old ISO name and counted again under the new one.
    AccountRemoved(node);
    node->RenameTo(absolutePath, name, options_.keepNames);
    AccountAdded(node);
    // The new name can change the node's place, so the parent's children are sorted again.
    if (node->Parent())
        RecountAfterAdd(node->Parent());
}

CQuillon_ISO9660FileTreeNode* CQuillon_ISO9660FileTree::ImportFileTreeNode(
    CQuillon_ISO9660FileTreeNode* parent, const std::string& name, bool isFolder, const uint8_t date[7],
    uint32_t extent, uint64_t size)
{
    QuillonFindData find;
    find.isFolder = isFolder;
    find.size = isFolder ? 0 : size;
    // Imported files go through ShortenedName (8 characters plus a short extension); folder names
    // are kept whole.
    const std::string shortName = isFolder ? name : ShortenedName(name);
    std::unique_ptr<CQuillon_ISO9660FileTreeNode> node;
    // Only an allocation failure becomes QUILLON_ERR_NO_MEMORY; the node constructor's own length
    // and size errors pass through unchanged.
    try {
        node = std::make_unique<CQuillon_ISO9660FileTreeNode>(shortName, shortName, find, options_.keepNames);
    } catch (const std::bad_alloc&) {
        QUILLON_THROW(QUILLON_ERR_NO_MEMORY, 0,
                      "CQuillon_FileTree::ImportFileTreeNode(): NewFileTreeNodeItem() for Current failed!!!");
    }
    // The 7-byte record date and the extent from the earlier session are kept; fixedPosition marks
    // the node as already placed, and no source is attached.
    memcpy(node->date, date, 7);
    node->extent = extent;
    node->fixedPosition = true;
    return static_cast<CQuillon_ISO9660FileTreeNode*>(AddChild(parent, std::move(node)));
}

CQuillon_ISO9660FileTreeNode* CQuillon_ISO9660FileTree::SetBootImage(const std::string& path, const std::string& name,
                                                                     uint8_t systemType, uint8_t mediaType,
                                                                     uint16_t sectorCount, bool hidden)
{
    // Level 2 matches a child of the root, where AddChild places it.
    std::unique_ptr<CQuillon_FileTreeNode> made = NewFileTreeNodeItem(path, 2);
    if (!made || made->IsFolder())
        QUILLON_THROW(QUILLON_ERR_INVALID_ARGUMENT, 0,
                      "CQuillon_FileTree::SetBootImage(): '%s' is not a file!!!", path.c_str());
    auto* node = static_cast<CQuillon_ISO9660FileTreeNode*>(made.get());
    // The name on the disc is the shortened given name, not the file's base name.
    node->SetIsoName(ShortenedName(name), options_.keepNames);
    node->hidden = hidden;
    // AddChild may replace a root entry of the same ISO name, rename this node, or return null
    // when the callback drops it, which throws below.
    auto* added = static_cast<CQuillon_ISO9660FileTreeNode*>(AddChild(Root(), std::move(made)));
    if (!added)
        QUILLON_THROW(QUILLON_ERR_INVALID_ARGUMENT, 0,
                      "CQuillon_FileTree::SetBootImage(): '%s' was not added!!!", name.c_str());
    // Each call overwrites the recorded boot image and its El Torito values.
    bootImage_ = added;
    bootSystemType_ = systemType;
    bootMediaType_ = mediaType;
    bootSectorCount_ = sectorCount;
    return added;
}

void CQuillon_ISO9660FileTree::AddFolderContents(const std::string& folder)
{
    // The tree built from the folder is not attached; only its children are moved under the root
    // through AddChild, so clashes with existing root entries are resolved there.
    std::unique_ptr<CQuillon_FileTreeNode> top = CreateFileTreeNodeAndKids(folder, 1);
    if (!top->IsFolder())
        QUILLON_THROW(QUILLON_ERR_INVALID_ARGUMENT, 0,
                      "CQuillon_FileTree::CreateFileTreeNodeAndKids(): '%s' is not a folder!!!", folder.c_str());
    for (auto& child : top->children)
        AddChild(Root(), std::move(child));
}

void CQuillon_ISO9660FileTree::SetStoredDescriptor(const uint8_t descriptor[2048])
{
    // Copies exactly 2048 bytes, one sector, so the caller's array must hold that many.
    storedDescriptor_.assign(descriptor, descriptor + 2048);
}
