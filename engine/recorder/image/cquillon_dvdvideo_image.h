// CQuillon_DVDVideoImage: a VIDEO_TS folder as one stream of a UDF 1.02 /
// ISO 9660 bridge image. Only the fixed areas, the metadata and the IFO and
// BUP files are held in memory; the VOBs are read from disk as the image is
// read, so nothing is written before the caller reads.
#pragma once

#include "image/cquillon_dvdvideo_node.h"
#include "image/cquillon_iso9660filetree.h"
#include "image/dvdvideo_ifo_patch.h"
#include "source/cquillon_memoryfile.h"

#include <memory>
#include <vector>

class CQuillon_DVDVideoFolder;

class CQuillon_DVDVideoImage {
public:
    struct Options {
        const char* folder = "";
        bool patch = false;
        const char* label = "";
        const char* publisher = "";
        const char* application = "";
        int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    };

    CQuillon_DVDVideoImage();
    ~CQuillon_DVDVideoImage();

    // Takes the files and lays the volume out; throws CQuillon_Exception.
    // lastSystemError: the system error of the last file taken or attempted.
    void Create(const Options& options, uint32_t* lastSystemError);

    // Opens every file read from disk and keeps it open until the image goes:
    // the image then reads the files as they were taken, whatever becomes
    // of their names, and a file cut short fails the read. Builds a new
    // tree, so it comes before Tree(). Throws CQuillon_Exception naming a
    // file that cannot be opened or no longer has the size it was taken at.
    void HoldFiles();

    CQuillon_FileTree* Tree() { return tree_.get(); }
    // One piece of the image, in image order: `length` bytes in memory
    // (`data`), or the first `fileBytes` of the file at `path` (read from
    // `fd` when the image holds it open), then zeros.
    struct Piece {
        uint64_t length;
        const uint8_t* data;
        const std::string* path;
        uint64_t fileBytes;
        int fd;
    };
    std::vector<Piece> Pieces() const;
    // Files in the order taken (for tests and the tool's messages).
    const std::vector<std::unique_ptr<CQuillon_DVDVideoNode>>& Files() const { return files_; }
    uint32_t PartitionStart() const { return partitionStart_; }

private:
    void TakeFiles(CQuillon_DVDVideoFolder& folder);
    void NoteLeftOut(const CQuillon_DVDVideoFolder& folder) const;
    CQuillon_DVDVideoNode* Add(std::unique_ptr<CQuillon_DVDVideoNode> node);
    void BuildVolume(const Options& options);
    void MakeChain();

    std::unique_ptr<CQuillon_DVDVideoNode> root_, videoTs_, audioTs_;
    std::vector<std::unique_ptr<CQuillon_DVDVideoNode>> files_;
    std::vector<dvdvideo::TitleSetNodes> titleSets_;
    CQuillon_DVDVideoNode* videoIfo_ = nullptr;
    CQuillon_DVDVideoNode* videoBup_ = nullptr;
    std::vector<uint8_t> head_, metadata_, tail_;
    std::unique_ptr<CQuillon_MemoryFile> headSource_, metadataSource_, tailSource_;
    std::unique_ptr<CQuillon_ISO9660FileTree> tree_;
    uint32_t partitionStart_ = 262;
    bool held_ = false;
};
