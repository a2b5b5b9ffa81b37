// CQuillon_FileTree: the object behind a tree handle. It walks folders into
// nodes (through the node factory and AddChild of the derived tree), and
// holds the chain of sources that yields its image, read under the tree's
// lock. The DVD-Video image fills the chain directly.
#pragma once

#include "common/cquillon_object.h"
#include "image/cquillon_filetreenode.h"
#include "source/cquillon_filechain.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>

// What a tree tells its owner while it is filled.
class IQuillon_FileTreeNotify {
public:
    // Code 2: the entry at `path` could not be made into a node; the walk
    // goes on without it. `reason` says why in words (never null).
    virtual void EntryFailed(uint32_t code, const char* path, const char* reason) = 0;
    // Two entries of one folder have the same ISO name. `decision` comes
    // preset (3 when both are folders, else 1): 0 drop the new entry,
    // 1 replace the existing one, 2 rename the new one to `newName`,
    // 3 merge the new folder's entries into the existing folder.
    virtual void NameClash(const CQuillon_FileTreeNode& existing, const CQuillon_FileTreeNode& added,
                           std::string* newName, uint32_t* decision) = 0;

protected:
    ~IQuillon_FileTreeNotify() = default;
};

class CQuillon_FileTree : public CQuillon_Object {
public:
    // Which time a node is dated with.
    enum DateChoice : uint32_t { kCreated = 0, kAccessed = 1, kWritten = 2 };

    ~CQuillon_FileTree() override = default;

    // The image's bytes, sequentially from the start (or after a rewind).
    void Read(uint64_t count, void* destination);
    void SeekToBegin();
    uint64_t Size() const { return chain_.Size(); }
    bool IsImageBuilt() const { return built_; }

    void SetNotify(IQuillon_FileTreeNotify* notify) { notify_ = notify; }
    void SetDateChoice(DateChoice choice) { dateChoice_ = choice; }
    // Stops a walk in progress (it throws number 14).
    void CancelCreation() { cancel_ = true; }

    // Makes the node of `path` and, for a folder, of everything below it,
    // adding each child through AddChild. Returns the node (owned by the
    // caller until added).
    std::unique_ptr<CQuillon_FileTreeNode> CreateFileTreeNodeAndKids(const std::string& path,
                                                                     uint32_t level);

    // For builders: the chain to fill, and marking it complete.
    CQuillon_FileChain& Chain() { return chain_; }
    void SetImageBuilt() { built_ = true; }

protected:
    CQuillon_FileTree() = default;

    virtual std::unique_ptr<CQuillon_FileTreeNode> NewFileTreeNodeItem(const std::string& path,
                                                                       uint32_t level) = 0;
    virtual CQuillon_FileTreeNode* AddChild(CQuillon_FileTreeNode* parent,
                                            std::unique_ptr<CQuillon_FileTreeNode> child) = 0;

    std::recursive_mutex lock_;
    IQuillon_FileTreeNotify* notify_ = nullptr;
    DateChoice dateChoice_ = kWritten;
    uint32_t nextIdentifier_ = 0;

private:
    void AddKids(CQuillon_FileTreeNode* folder, std::set<std::pair<uint64_t, uint64_t>>& ancestors);

    CQuillon_FileChain chain_;
    bool built_ = false;
    std::atomic<bool> cancel_{false};
};
