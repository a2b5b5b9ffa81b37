// The files of a VIDEO_TS folder as the image takes them: the standard
// names looked up without regard to case, each file sized, dated, and IFO
// and BUP files read into memory.
#pragma once

#include "image/cquillon_dvdvideo_node.h"

#include <memory>
#include <string>
#include <vector>

class CQuillon_DVDVideoFolder {
public:
    // Lists the folder (a folder that cannot be listed has no files).
    explicit CQuillon_DVDVideoFolder(const char* folder);

    // The node of a standard name (upper case), or null when the folder has
    // no such file. A file that exists but cannot be opened or read throws
    // number 5 (4 when its buffer cannot be allocated); 18 for a file of
    // 0x7FFFF800 bytes or more; 5 too when two names differ only in case.
    // lastSystemError follows every attempt.
    std::unique_ptr<CQuillon_DVDVideoNode> Take(const std::string& name, uint32_t identifier);

    // The highest title-set number among the folder's VTS_nn_m.IFO, .VOB
    // and .BUP names (any other name is no title set's).
    int HighestTitleSetName() const;
    const std::string& Folder() const { return folder_; }
    // The folder's entries: upper-cased name and name as stored.
    const std::vector<std::pair<std::string, std::string>>& Names() const { return names_; }
    uint32_t lastSystemError = 0;

private:
    std::string folder_;
    std::vector<std::pair<std::string, std::string>> names_; // upper case, as stored
};
