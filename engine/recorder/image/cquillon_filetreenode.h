// CQuillon_FileTreeNode: one entry of a file tree as the file system shows
// it (path, names, attributes, times, size), with its place in the tree.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

struct QuillonFindData {
    bool isFolder = false;
    time_t created = 0;
    time_t accessed = 0;
    time_t written = 0;
    uint64_t size = 0;
};

class CQuillon_FileTreeNode {
public:
    static constexpr size_t kMaxPath = 260;
    static constexpr size_t kMaxShortName = 13;

    // Throws number 2 when the path or the long name has kMaxPath characters
    // or more, or the short name kMaxShortName or more.
    CQuillon_FileTreeNode(const std::string& absolutePath, const std::string& longName,
                          const std::string& shortName, const QuillonFindData& find);
    virtual ~CQuillon_FileTreeNode();
    CQuillon_FileTreeNode(const CQuillon_FileTreeNode&) = delete;
    CQuillon_FileTreeNode& operator=(const CQuillon_FileTreeNode&) = delete;

    const std::string& AbsolutePath() const { return absolutePath_; }
    const std::string& LongName() const { return longName_; }
    const QuillonFindData& Find() const { return find_; }
    bool IsFolder() const { return find_.isFolder; }

    uint32_t level = 1;
    uint32_t identifier = 0;
    CQuillon_FileTreeNode* parent = nullptr;
    std::vector<std::unique_ptr<CQuillon_FileTreeNode>> children;

protected:
    void Rename(const std::string& absolutePath, const std::string& longName);

private:
    std::string absolutePath_;
    std::string longName_;
    std::string shortName_;
    QuillonFindData find_;
};
