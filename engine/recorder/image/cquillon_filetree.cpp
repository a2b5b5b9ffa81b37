/*
 * Turns a folder on disk into tree nodes and serves the image's bytes. The walk goes depth first:
 * each child is made through the derived NewFileTreeNodeItem, its own children are filled in, and
 * only then is it handed to AddChild. Entries that cannot be made, or that loop back to a folder
 * above them, go to the notify object and are skipped; cancellation is checked before each entry.
 * Reads and rewinds go to the chain under the tree's lock.
 */
#include "image/cquillon_filetree.h"

#include "quillon_text.h"

#include "common/cquillon_exception.h"

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

void CQuillon_FileTree::Read(uint64_t count, void* destination)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    chain_.Read(count, destination);
}

void CQuillon_FileTree::SeekToBegin()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    chain_.SeekToBegin();
}

std::unique_ptr<CQuillon_FileTreeNode> CQuillon_FileTree::CreateFileTreeNodeAndKids(
    const std::string& path, uint32_t level)
{
    std::unique_ptr<CQuillon_FileTreeNode> node = NewFileTreeNodeItem(path, level);
    if (!node)
        QUILLON_THROW(QUILLON_ERR_NO_MEMORY, 0,
                      "CQuillon_FileTree::CreateFileTreeNodeAndKids(): NewFileTreeNodeItem() for Current failed!!!");
    if (node->IsFolder()) {
        // Holds the device and inode of each folder on the current path; the start folder is
        // included only if stat succeeds.
        std::set<std::pair<uint64_t, uint64_t>> ancestors;
        struct stat st;
        if (stat(path.c_str(), &st) == 0)
            ancestors.insert({st.st_dev, st.st_ino});
        AddKids(node.get(), ancestors);
    }
    return node;
}

void CQuillon_FileTree::AddKids(CQuillon_FileTreeNode* folder,
                                std::set<std::pair<uint64_t, uint64_t>>& ancestors)
{
    const std::string& path = folder->AbsolutePath();
    DIR* dir = opendir(path.c_str());
    if (!dir)
        QUILLON_THROW(QUILLON_ERR_SYSTEM, errno,
                      "CQuillon_FileTree::CreateFileTreeNodeAndKids(): FindFirstFile( '%s/*.*' ) failed, status %ld!!!",
                      path.c_str(), static_cast<long>(errno));
    // Closes the directory on every exit, including the throws inside the loop.
    std::unique_ptr<DIR, int (*)(DIR*)> closer(dir, closedir);
    for (;;) {
        if (cancel_)
            QUILLON_THROW(QUILLON_ERR_CANCELLED, 0,
                          "CQuillon_FileTree::CreateFileTreeNodeAndKids(): m__BOOLEAN__IsCancelCreation == TRUE!!!");
        // readdir returns null both at the end and on error; clearing errno first is what tells
        // the two apart.
        errno = 0;
        dirent* entry = readdir(dir);
        if (!entry) {
            if (errno != 0)
                QUILLON_THROW(QUILLON_ERR_SYSTEM, errno,
                              "CQuillon_FileTree::CreateFileTreeNodeAndKids(): FindNextFile() failed, status %ld!!!",
                              static_cast<long>(errno));
            break;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string childPath = path + "/" + name;
        std::unique_ptr<CQuillon_FileTreeNode> child;
        std::string reason = "cannot be read";
        // A node that fails to be made is skipped, with its exception text as the reason;
        // exceptions of other types end the walk.
        try {
            child = NewFileTreeNodeItem(childPath, folder->level + 1);
        } catch (CQuillon_Exception* e) {
            reason = Quillon_PlainText(e->Text());
            delete e;
        }
        struct stat st {};
        // A folder whose stat fails is still walked, but it cannot be recognised as a loop.
        const bool known = child && child->IsFolder() && stat(childPath.c_str(), &st) == 0;
        // A folder met again through a link would be walked for ever.
        const bool loop = known && ancestors.count({st.st_dev, st.st_ino}) != 0;
        if (!child || loop) {
            if (notify_)
                notify_->EntryFailed(2, childPath.c_str(), loop ? "a link back to a folder that holds it" : reason.c_str());
            continue;
        }
        if (child->IsFolder()) {
            // The key goes in before the recursion and comes out after it, so only true ancestors
            // count: the same folder reached twice through sibling links is walked twice, not
            // refused.
            const std::pair<uint64_t, uint64_t> key(st.st_dev, st.st_ino);
            if (known)
                ancestors.insert(key);
            AddKids(child.get(), ancestors);
            if (known)
                ancestors.erase(key);
        }
        // A child is added only after its own subtree has been filled in.
        AddChild(folder, std::move(child));
    }
}
