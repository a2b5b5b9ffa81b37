// One folder or file of the DVD-Video bridge image, with what both file
// systems record about it.
#pragma once

#include "source/cquillon_file.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct CQuillon_DVDVideoNode {
    // Node identifiers of the three folders; files use their index.
    static constexpr uint32_t kRootId = 1000;
    static constexpr uint32_t kVideoTsId = 2000;
    static constexpr uint32_t kAudioTsId = 3000;

    uint32_t fileEntryBlock = 0;  // partition block of its UDF File Entry
    uint32_t fidBlock = 0;        // block holding its identifier in the parent's data
    uint32_t firstDataBlock = 0;
    uint32_t lastDataBlock = 0;
    uint32_t identifier = 0;
    bool isFolder = false;
    bool isLoaded = false;        // the whole file is held in `content`
    uint16_t childFolders = 0;
    std::string name;             // upper-cased
    std::string path;             // where the file is read from
    std::unique_ptr<uint8_t[]> content; // sectors * 2048 bytes (IFO and BUP)
    uint64_t size = 0;            // bytes; for folders the bytes of their identifiers
    uint32_t sectors = 0;
    CQuillon_DVDVideoNode* next = nullptr;
    CQuillon_DVDVideoNode* previous = nullptr;
    CQuillon_DVDVideoNode* firstChild = nullptr;
    CQuillon_DVDVideoNode* parent = nullptr;
    std::vector<uint8_t> fileEntry;   // 2048-byte File Entry sector
    std::vector<uint8_t> fidArea;     // folders: their File Identifier Descriptors
    uint32_t fidAreaSize = 0;         // rounded up to whole sectors
    std::unique_ptr<CQuillon_File> source;
    uint8_t date[7] = {};             // ISO 9660 directory-record form

    // A folder goes to the head of its parent's list, a file to the tail.
    void AddChild(CQuillon_DVDVideoNode* child)
    {
        child->parent = this;
        if (child->isFolder) {
            child->next = firstChild;
            if (firstChild)
                firstChild->previous = child;
            firstChild = child;
            ++childFolders;
            return;
        }
        CQuillon_DVDVideoNode** link = &firstChild;
        CQuillon_DVDVideoNode* last = nullptr;
        while (*link) {
            last = *link;
            link = &(*link)->next;
        }
        child->previous = last;
        *link = child;
    }
};
