#include "write/cd_tracks.h"

#include "common/cquillon_exception.h"
#include "image/cquillon_filetree.h"
#include "source/cquillon_diskfile.h"
#include "source/cquillon_memoryfile.h"
#include "source/cquillon_nembrafile.h"

#include <cctype>
#include <cstring>
#include <string>

namespace QuillonWrite {

namespace {

// A built tree's image as a source that can be chained with its padding.
class TreeImageFile : public CQuillon_File {
public:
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
        t.padding.assign(pad, 0);
        t.files.push_back(std::make_unique<CQuillon_MemoryFile>(t.padding.data(), pad));
        t.chain.AddChainTail(t.files.back().get());
    }
    t.blocks = static_cast<uint32_t>(blocks);
    t.chain.SeekToBegin();
}

} // namespace

bool IsAudioFileName(const char* path)
{
    std::string name(path ? path : "");
    const size_t slash = name.rfind('/');
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    std::string ext = name.substr(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* audio : {"wav", "raw", "ogg", "mp3", "wma", "asf"})
        if (ext == audio)
            return true;
    return false;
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
        char path[sizeof(r.path) + 1] = {};
        std::memcpy(path, r.path, sizeof(r.path));
        if (!path[0])
            QUILLON_THROW(QUILLON_ERR_INVALID_ARGUMENT, 0, "\nQuillon:%s(): m__PVOID__File == NULL!!!\n", where);
        auto t = std::make_unique<CdTrack>();
        t->audio = r.audio || IsAudioFileName(path);
        t->xa = r.xa != 0;
        t->rawPw = r.rawPw != 0;
        t->extraPregap = r.extraPregap;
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
    tree->SeekToBegin();
    t->files.push_back(std::make_unique<TreeImageFile>(tree));
    Finish(*t);
    tracks.push_back(std::move(t));
    return tracks;
}

int32_t LayOutCdTracks(CdTracks& tracks)
{
    int32_t at = -static_cast<int32_t>(kCdPreGapBlocks);
    for (auto& t : tracks) {
        t->pregapStart = at;
        t->start = at + static_cast<int32_t>(t->PregapBlocks());
        at = t->start + static_cast<int32_t>(t->blocks);
    }
    return at;
}

void FillCdTrackTable(const CdTracks& tracks, int32_t leadInStart, int32_t leadOut, QuillonCdTrackTable* table)
{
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
    }
}

} // namespace QuillonWrite
