/*
 * Opens CD tracks from a track list or from a built file tree, and lays them out on the disc. Each
 * track's files are chained with zero padding up to whole blocks, and at least 300 of them. Finish
 * sets the block count and, for raw images, the image's own sector count. LayOutCdTracks then
 * assigns each pre-gap start and data start from -150. Only after that can a raw image's padding
 * be encoded as sectors, because each sector header carries its own address. FillCdTrackTable
 * copies the laid-out starts and flags into the table the raw-block generators read.
 */
#include "write/cd_tracks.h"

#include "cd/cquillon_cdsectorencoder.h"
#include "cd/quillon_cd_address.h"
#include "common/cquillon_exception.h"
#include "image/cquillon_filetree.h"
#include "source/cquillon_diskfile.h"
#include "source/cquillon_memoryfile.h"
#include "source/cquillon_nembrafile.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

namespace QuillonWrite {

namespace {

// A built tree's image as a source that can be chained with its padding.
class TreeImageFile : public CQuillon_File {
public:
    // The size is taken once here. A later re-read rewinds the tree as well, so it starts again at
    // the image's first byte.
    explicit TreeImageFile(CQuillon_FileTree* tree) : CQuillon_File(tree->Size()), tree_(tree) {}
    CQuillon_File* SeekToBeginUnsafe(uint32_t counter) override
    {
        tree_->SeekToBegin();
        return CQuillon_File::SeekToBeginUnsafe(counter);
    }

protected:
    void RealRead(uint64_t count, void* destination) override { tree_->Read(count, destination); }

private:
    CQuillon_FileTree* tree_;
};

// Chains the track's files and pads them with zeros to whole blocks, at
// least the shortest track's length.
void Finish(CdTrack& t)
{
    uint64_t size = 0;
    for (const auto& f : t.files) {
        t.chain.AddChainTail(f.get());
        size += f->Size();
    }
    const uint32_t blockSize = t.UserBlockSize();
    uint64_t blocks = (size + blockSize - 1) / blockSize;
    if (blocks < kCdMinimumTrackBlocks)
        blocks = kCdMinimumTrackBlocks;
    const uint64_t pad = blocks * blockSize - size;
    if (pad) {
        // The memory file reads straight from this vector, and EncodeRawPadding later rewrites the
        // same bytes, so the vector must not be resized afterwards.
        t.padding.assign(pad, 0);
        t.files.push_back(std::make_unique<CQuillon_MemoryFile>(t.padding.data(), pad));
        t.chain.AddChainTail(t.files.back().get());
    }
    t.blocks = static_cast<uint32_t>(blocks);
    // A raw image was checked to be whole sectors, so this division is exact, and padding sectors
    // begin right after the image's own.
    if (t.rawMode)
        t.imageSectors = static_cast<uint32_t>(size / blockSize);
    // Rewinds the assembled chain so the first read starts at the first file.
    t.chain.SeekToBegin();
}

// Compares, case-insensitively, the text after the last dot, and only when that dot lies after the
// last slash. "dir.d/file" and a null path give false.
bool HasExtension(const char* path, std::initializer_list<const char*> extensions)
{
    std::string name(path ? path : "");
    const size_t slash = name.rfind('/');
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    std::string ext = name.substr(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* e : extensions)
        if (ext == e)
            return true;
    return false;
}

// The mode of a raw image from its first sector; 0 when the file does not
// begin with a data sector (it is then read as a plain image) or cannot be
// read (opening it reports that).
uint8_t RawImageMode(const char* path, const char* where)
{
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return 0;
    uint8_t sector[kQuillonCdSectorSize];
    // A file shorter than one sector fails this read and is then treated as a plain image.
    const bool whole = std::fread(sector, sizeof(sector), 1, f) == 1;
    const bool sized = std::fseek(f, 0, SEEK_END) == 0;
    const long size = sized ? std::ftell(f) : -1;
    std::fclose(f);
    if (!whole || !CQuillon_CdSectorEncoder::HasSync(sector))
        return 0;
    // Byte 15 is the mode byte of a data sector's header; only modes 1 and 2 are accepted.
    if (sector[15] != 1 && sector[15] != 2)
        QUILLON_THROW(QUILLON_ERR_INVALID_ARGUMENT, 0, "Quillon:%s(): %s holds sectors of mode %u!!!", where, path,
                      static_cast<unsigned>(sector[15]));
    // The size is measured after the first sector has been read, so a file of whole sectors can be
    // numbered exactly by imageSectors.
    if (size < 0 || size % kQuillonCdSectorSize != 0)
        QUILLON_THROW(QUILLON_ERR_INVALID_ARGUMENT, 0,
                      "Quillon:%s(): %s is not a whole number of %u-byte sectors!!!", where, path,
                      kQuillonCdSectorSize);
    return sector[15];
}

// The padding of a raw image as empty sectors of its mode, so that every
// block of the track is a sector a reader takes.
void EncodeRawPadding(CdTrack& t)
{
    const CQuillon_CdSectorEncoder& encoder = CQuillon_CdSectorEncoder::Shared();
    const int mode = t.rawMode == 2 ? CQuillon_CdSectorEncoder::kMode2Form1 : CQuillon_CdSectorEncoder::kMode1;
    const size_t sectors = t.padding.size() / kQuillonCdSectorSize;
    for (size_t i = 0; i < sectors; ++i) {
        uint8_t* sector = t.padding.data() + i * kQuillonCdSectorSize;
        std::memset(sector, 0, kQuillonCdSectorSize);
        encoder.EncodeSector(sector, mode, t.start + static_cast<int32_t>(t.imageSectors + i));
    }
}

} // namespace

bool IsAudioFileName(const char* path)
{
    return HasExtension(path, {"wav", "raw", "ogg", "mp3", "wma", "asf"});
}

bool IsRawImageFileName(const char* path)
{
    return HasExtension(path, {"mdf", "xmf"});
}

CdTracks OpenCdTracks(const QuillonTrackList* list, const char* where)
{
    if (!list)
        QUILLON_THROW(QUILLON_ERR_INVALID_ARGUMENT, 0, "\nQuillon:%s(): m__PVOID__File == NULL!!!\n", where);
    if (list->count == 0 || list->count > kQuillonCdMaxTracks)
        QUILLON_THROW(QUILLON_ERR_INVALID_ARGUMENT, 0, "Quillon:%s(): %u tracks, a disc holds 1 to %u!!!", where,
                      list->count, kQuillonCdMaxTracks);
    CdTracks tracks;
    bool dataSeen = false, audioSeen = false;
    for (uint32_t i = 0; i < list->count; ++i) {
        const QuillonTrack& r = list->tracks[i];
        // One byte larger than the field and zero-filled, so a path that fills the whole field
        // without a terminator still ends in NUL.
        char path[sizeof(r.path) + 1] = {};
        std::memcpy(path, r.path, sizeof(r.path));
        if (!path[0])
            QUILLON_THROW(QUILLON_ERR_INVALID_ARGUMENT, 0, "\nQuillon:%s(): m__PVOID__File == NULL!!!\n", where);
        auto t = std::make_unique<CdTrack>();
        // A track is audio by its flag or by its file extension; data tracks are never chosen by
        // name.
        t->audio = r.audio || IsAudioFileName(path);
        t->xa = r.xa != 0;
        t->rawPw = r.rawPw != 0;
        t->extraPregap = r.extraPregap;
        // Together with the next check, this allows a data track only as track 1 and only once.
        if (!t->audio && dataSeen)
            QUILLON_THROW(QUILLON_ERR_INVALID_ARGUMENT, 0,
                          "Quillon:%s(): Data track is present already, mixed mode or multisession is not supported "
                          "yet!!!",
                          where);
        // A mixed-mode disc holds its data track first.
        if (!t->audio && audioSeen)
            QUILLON_THROW(QUILLON_ERR_INVALID_ARGUMENT, 0,
                          "Quillon:%s(): Audio track is present already, invalid mixed mode or multisession is not "
                          "supported yet!!!",
                          where);
        (t->audio ? audioSeen : dataSeen) = true;
        // A raw extension is only a candidate: RawImageMode returning 0 leaves the track as a
        // plain 2048-byte image.
        if (!t->audio && IsRawImageFileName(path))
            t->rawMode = RawImageMode(path, where);
        // A mode-2 raw image forces the XA flag, which sends its pre-gap and table entry as mode
        // 2.
        if (t->rawMode == 2)
            t->xa = true;
        if (t->audio)
            t->files.push_back(std::make_unique<CQuillon_NembraFile>(path));
        else
            t->files.push_back(std::make_unique<CQuillon_DiskFile>(path));
        Finish(*t);
        tracks.push_back(std::move(t));
    }
    return tracks;
}

CdTracks OpenTreeTrack(CQuillon_FileTree* tree, bool xa)
{
    CdTracks tracks;
    auto t = std::make_unique<CdTrack>();
    t->xa = xa;
    // The tree is rewound before TreeImageFile reads its size and before Finish chains it.
    tree->SeekToBegin();
    t->files.push_back(std::make_unique<TreeImageFile>(tree));
    Finish(*t);
    tracks.push_back(std::move(t));
    return tracks;
}

// Example: one track of 300 blocks with no extra pre-gap gives pregapStart -150, start 0 and a
// lead-out at 300. A second track would then have its pre-gap at 300 and its data at 450.
int32_t LayOutCdTracks(CdTracks& tracks)
{
    int32_t at = -static_cast<int32_t>(kCdPreGapBlocks);
    for (auto& t : tracks) {
        t->pregapStart = at;
        t->start = at + static_cast<int32_t>(t->PregapBlocks());
        at = t->start + static_cast<int32_t>(t->blocks);
        if (t->rawMode)
            EncodeRawPadding(*t);
    }
    return at;
}

void FillCdTrackTable(const CdTracks& tracks, int32_t leadInStart, int32_t leadOut, QuillonCdTrackTable* table)
{
    // The table is zeroed first, so the entries past count and any flags not set below are 0.
    std::memset(table, 0, sizeof(*table));
    table->count = static_cast<uint32_t>(tracks.size());
    table->firstTrack = 1;
    table->lastTrack = static_cast<uint8_t>(tracks.size());
    table->leadInStart = leadInStart;
    table->leadOutStart = leadOut;
    for (size_t i = 0; i < tracks.size(); ++i) {
        table->tracks[i].startAddress = tracks[i]->start;
        table->tracks[i].dataFlag = tracks[i]->audio ? 0 : 1;
        table->tracks[i].mode2Flag = tracks[i]->xa ? 1 : 0;
        table->tracks[i].rawFlag = tracks[i]->rawMode ? 1 : 0;
    }
}

} // namespace QuillonWrite
