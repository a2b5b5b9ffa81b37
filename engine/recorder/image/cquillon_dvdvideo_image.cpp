/*
 * Builds a DVD-Video disc image from a VIDEO_TS folder. Create makes the root, AUDIO_TS and
 * VIDEO_TS folder nodes, takes the files in a fixed order through TakeFiles, and lays out the ISO
 * 9660 bridge and UDF structures in BuildVolume. It then has MakeChain build a read chain of head,
 * metadata, each file in taken order, and tail, and Pieces reports that same order. HoldFiles can
 * later swap the disk-read sources for held descriptors and rebuild the chain. The tree's chain
 * points into head_, metadata_, tail_ and the file sources, so the tree must go before any of them
 * is changed or freed.
 */
#include "image/cquillon_dvdvideo_image.h"

#include "common/cquillon_exception.h"
#include "image/dvdvideo_bridge_iso.h"
#include "image/dvdvideo_folder.h"
#include "image/ecma167_descriptors.h"
#include "image/quillon_bytes.h"
#include "image/quillon_image_clock.h"
#include "image/udf_file_tree.h"
#include "quillon_debug.h"
#include "source/cquillon_diskfile.h"
#include "source/cquillon_lazydiskfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Title sets are numbered 1 to 99, which fits the two-digit field of the VTS_%02d names.
constexpr int kMaxTitleSets = 99;
// Each of these sectors after the partition carries an anchor, and the head counts them into
// totalSectors.
constexpr uint32_t kTailSectors = 256;

std::unique_ptr<CQuillon_DVDVideoNode> MakeFolder(uint32_t identifier, const char* name,
                                                  const QuillonImageTime& now)
{
    auto node = std::make_unique<CQuillon_DVDVideoNode>();
    node->identifier = identifier;
    node->isFolder = true;
    node->name = name;
    Quillon_IsoDateFromTime(now, node->date);
    return node;
}

// An information file (or its backup) that is empty or not one at all
// would give a disc no player opens.
void CheckInformationFile(const CQuillon_DVDVideoNode* node, const char* signature)
{
    // The file must fill at least one whole sector and begin with the 12-byte signature; a shorter
    // or mismatched file throws EINVAL.
    if (node->size >= 2048 && memcmp(node->content.get(), signature, 12) == 0)
        return;
    QUILLON_THROW(QUILLON_ERR_SYSTEM, EINVAL,
                  "Quillon_DVDVideo_Create(): '%s' (%llu bytes) is not a DVD-Video information file!!!",
                  node->path.c_str(), static_cast<unsigned long long>(node->size));
}

} // namespace

CQuillon_DVDVideoImage::CQuillon_DVDVideoImage() = default;

CQuillon_DVDVideoImage::~CQuillon_DVDVideoImage()
{
    // The tree's chain points into the sources; drop it before them.
    tree_.reset();
}

// Links the node at the tail of VIDEO_TS and moves ownership into files_; the returned pointer
// stays valid as files_ grows, because the node lives on the heap.
CQuillon_DVDVideoNode* CQuillon_DVDVideoImage::Add(std::unique_ptr<CQuillon_DVDVideoNode> node)
{
    videoTs_->AddChild(node.get());
    files_.push_back(std::move(node));
    return files_.back().get();
}

void CQuillon_DVDVideoImage::TakeFiles(CQuillon_DVDVideoFolder& folder)
{
    auto required = [&](const std::string& name) {
        // Identifiers are one-based positions in files_: if VIDEO_TS.VOB is present, VIDEO_TS.BUP
        // gets 3; if it is missing, VIDEO_TS.BUP gets 2.
        auto node = folder.Take(name, static_cast<uint32_t>(files_.size() + 1));
        if (!node)
            QUILLON_THROW(QUILLON_ERR_SYSTEM, folder.lastSystemError,
                          "Quillon_DVDVideo_Create(): required file '%s/%s' not found, status %ld!!!",
                          folder.Folder().c_str(), name.c_str(), static_cast<long>(folder.lastSystemError));
        return Add(std::move(node));
    };
    auto optional = [&](const std::string& name) {
        auto node = folder.Take(name, static_cast<uint32_t>(files_.size() + 1));
        return node ? Add(std::move(node)) : nullptr;
    };
    char name[32];
    // The take order, and with it the identifiers and the read-chain order, is VIDEO_TS.IFO,
    // VIDEO_TS.VOB, VIDEO_TS.BUP, and then for each title set its IFO, its VOB parts 0 to 9 and
    // its BUP.
    CQuillon_DVDVideoNode* videoIfo = videoIfo_ = required("VIDEO_TS.IFO");
    CheckInformationFile(videoIfo_, "DVDVIDEO-VMG");
    optional("VIDEO_TS.VOB");
    videoBup_ = required("VIDEO_TS.BUP");
    CheckInformationFile(videoBup_, "DVDVIDEO-VMG");
    int taken = 0;
    // The loop ends at the first missing VTS_nn_0.IFO, so taken holds the last title set in an
    // unbroken run from 1.
    for (int n = 1; n <= kMaxTitleSets; ++n) {
        snprintf(name, sizeof(name), "VTS_%02d_0.IFO", n);
        auto ifo = folder.Take(name, static_cast<uint32_t>(files_.size() + 1));
        if (!ifo)
            break;
        CQuillon_DVDVideoNode* ifoNode = Add(std::move(ifo));
        CheckInformationFile(ifoNode, "DVDVIDEO-VTS");
        // Every VOB part is optional, but a title set with an IFO must also have its BUP, or
        // required throws.
        for (int part = 0; part <= 9; ++part) {
            snprintf(name, sizeof(name), "VTS_%02d_%1d.VOB", n, part);
            optional(name);
        }
        snprintf(name, sizeof(name), "VTS_%02d_0.BUP", n);
        CQuillon_DVDVideoNode* bupNode = required(name);
        CheckInformationFile(bupNode, "DVDVIDEO-VTS");
        titleSets_.push_back({ifoNode, bupNode, n});
        taken = n;
    }

    // Title sets after a missing one would silently vanish from the disc.
    const int named = folder.HighestTitleSetName();
    // For example, with VTS_01 and VTS_03 files but no VTS_02_0.IFO, the loop stops at n = 2 with
    // taken = 1; if HighestTitleSetName reports 3, the error names VTS_02_0.IFO.
    if (named > taken)
        QUILLON_THROW(QUILLON_ERR_SYSTEM, ENOENT,
                      "Quillon_DVDVideo_Create(): '%s' has files of title set %d but no VTS_%02d_0.IFO!!!",
                      folder.Folder().c_str(), named, taken + 1);
    {
        // CheckInformationFile already ensured at least 2048 bytes, so the big-endian count at
        // 0x3E lies inside content; listing fewer title sets than were taken is accepted.
        const int listed = GetBE16(videoIfo->content.get() + 0x3E);
        if (listed > taken)
            QUILLON_THROW(QUILLON_ERR_SYSTEM, ENOENT,
                          "Quillon_DVDVideo_Create(): VIDEO_TS.IFO lists %d title sets, '%s' holds %d!!!",
                          listed, folder.Folder().c_str(), taken);
    }
}

// Said only once the image is made, so that a failed build reports its
// real reason alone.
void CQuillon_DVDVideoImage::NoteLeftOut(const CQuillon_DVDVideoFolder& folder) const
{
    // Each folder entry's first member is matched against the taken node names, and its second
    // member is what gets printed.
    for (const auto& entry : folder.Names()) {
        bool taken = false;
        for (const auto& file : files_)
            taken = taken || file->name == entry.first;
        if (!taken)
            Quillon_DebugPrint("\nQuillon:Quillon_DVDVideo_Create(): '%s/%s' is not a DVD-Video file, left out\n",
                               folder.Folder().c_str(), entry.second.c_str());
    }
}

// Fills head_, metadata_ and tail_ in full; the memory sources made later point into these
// buffers, so they must not be reassigned after MakeChain.
void CQuillon_DVDVideoImage::BuildVolume(const Options& options)
{
    const QuillonImageTime now = Quillon_ImageNow();
    bridge::Texts texts;
    texts.label = bridge::CleanText(options.label, 15);
    texts.publisher = bridge::CleanText(options.publisher, 128);
    texts.application = bridge::CleanText(options.application, 128);
    texts.year = options.year;
    texts.month = options.month;
    texts.day = options.day;
    texts.hour = options.hour;
    texts.minute = options.minute;
    texts.second = options.second;
    texts.millisecond = options.millisecond;
    // The volume's random number is seeded from the current time in seconds.
    texts.randomNumber = CQuillon_Random(static_cast<uint32_t>(now.epochSeconds)).Next();

    const bridge::Layout layout = bridge::PlanLayout(videoTs_.get());
    partitionStart_ = layout.partitionStart;

    uint32_t counter = 1; // block 0: File Set Descriptor, 1: its terminator
    udf::TreeCounts counts;
    try {
        // AssignMetadataBlocks advances counter past the metadata blocks, so metadata_ gets
        // counter - 1 sectors; BuildEntries then advances it further, and its final value is the
        // partition's last block.
        udf::AssignMetadataBlocks(root_.get(), counter);
        metadata_.assign(static_cast<size_t>(counter - 1) * 2048, 0);
        udf::BuildEntries(root_.get(), counter, counts);
    } catch (const std::bad_alloc&) {
        // Only allocation failure is turned into a numbered error; any other exception passes
        // through.
        QUILLON_THROW(QUILLON_ERR_NO_MEMORY, 0, "UDF_ParseFileContentTreeItem failed with exception");
    }
    const uint32_t lastBlock = counter;
    // For example, partitionStart 262 and lastBlock 5000 give 262 + 5001 + 256 = 5519 sectors.
    const uint32_t totalSectors = layout.partitionStart + lastBlock + 1 + kTailSectors;

    ecma167::VolumeInfo info;
    info.label = options.label ? options.label : ""; // UDF keeps the label's own characters
    info.partitionStart = layout.partitionStart;
    info.partitionLength = lastBlock + 1;
    // The recorded next unique ID is one past the value BuildEntries left.
    info.nextUniqueId = ++counts.nextUniqueId;
    info.files = counts.files;
    info.folders = counts.folders;
    info.now = now;

    // The head spans every sector before the partition plus partition blocks 0 and 1, so metadata_
    // follows directly in the chain. Writing sector 256 below needs partitionStart to be at least
    // 255.
    head_.assign(static_cast<size_t>(layout.partitionStart + 2) * 2048, 0);
    uint8_t* head = head_.data();
    auto sector = [&](uint32_t n) { return head + static_cast<size_t>(n) * 2048; };
    bridge::WriteIso(head, layout, videoTs_.get(), audioTs_.get(), texts, totalSectors);
    // Sectors 18 to 20 hold the volume recognition sequence, 32 and 48 the main and reserve volume
    // descriptor sequences, 64 and 65 the integrity descriptor and its terminator, and 256 the
    // first anchor.
    ecma167::WriteRecognition(sector(18), "BEA01");
    ecma167::WriteRecognition(sector(19), "NSR02");
    ecma167::WriteRecognition(sector(20), "TEA01");
    ecma167::WriteVolumeSequence(head, 32, info);
    ecma167::WriteVolumeSequence(head, 48, info);
    ecma167::WriteIntegrity(sector(64), 64, info);
    ecma167::WriteTerminating(sector(65), 65);
    ecma167::WriteAnchor(sector(256), 256);
    ecma167::WriteFileSet(sector(layout.partitionStart), info);
    ecma167::WriteTerminating(sector(layout.partitionStart + 1), 1);

    tail_.assign(static_cast<size_t>(kTailSectors) * 2048, 0);
    // Tail anchors take the absolute sectors right after the partition: in the example above these
    // are 5263 to 5518, and 5518 is the image's last sector.
    for (uint32_t i = 0; i < kTailSectors; ++i)
        ecma167::WriteAnchor(tail_.data() + static_cast<size_t>(i) * 2048,
                             layout.partitionStart + lastBlock + 1 + i);

    // Runs after BuildEntries so that the entries it copies into metadata_ are complete.
    udf::WriteMetadata(root_.get(), metadata_.data());
}

// Each file occupies sectors * 2048 bytes in the chain, so a file's last partial sector is padded.
// A new tree replaces the previous one, which drops the old chain.
void CQuillon_DVDVideoImage::MakeChain()
{
    tree_ = std::make_unique<CQuillon_ISO9660FileTree>();
    CQuillon_FileChain& chain = tree_->Chain();
    headSource_ = std::make_unique<CQuillon_MemoryFile>(head_.data(), head_.size());
    metadataSource_ = std::make_unique<CQuillon_MemoryFile>(metadata_.data(), metadata_.size());
    tailSource_ = std::make_unique<CQuillon_MemoryFile>(tail_.data(), tail_.size());
    chain.AddChainTail(headSource_.get());
    chain.AddChainTail(metadataSource_.get());
    for (auto& file : files_) {
        const uint64_t declared = file->sectors * 2048ull;
        // Loaded IFO and BUP files are read from content; disk files get a lazy source unless
        // HoldFiles has already installed an open one.
        if (file->isLoaded)
            file->source = std::make_unique<CQuillon_MemoryFile>(file->content.get(), declared);
        else if (!held_) // a held file's source is made by HoldFiles
            file->source = std::make_unique<CQuillon_LazyDiskFile>(file->path.c_str(), declared,
                                                                   file->size);
        chain.AddChainTail(file->source.get());
    }
    chain.AddChainTail(tailSource_.get());
    chain.SeekToBegin();
    tree_->SetImageBuilt();
}

void CQuillon_DVDVideoImage::HoldFiles()
{
    // Does nothing when files are already held or before Create has made a tree.
    if (held_ || !tree_)
        return;
    std::vector<std::unique_ptr<CQuillon_File>> sources(files_.size());
    for (size_t i = 0; i < files_.size(); ++i) {
        const CQuillon_DVDVideoNode& file = *files_[i];
        if (file.isLoaded)
            continue;
        const int fd = CQuillon_DiskFile::OpenForReading(file.path.c_str());
        // Every check runs before tree_ or any source is touched, so a throw leaves the current
        // chain readable.
        if (fd < 0)
            QUILLON_THROW(QUILLON_ERR_SYSTEM, errno,
                          "CQuillon_DVDVideoImage::HoldFiles(): '%s' cannot be opened, status %ld!!!",
                          file.path.c_str(), static_cast<long>(errno));
        struct stat st {};
        // A failed fstat counts as a size change and throws EIO.
        const bool same = ::fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) == file.size;
        if (!same) {
            ::close(fd);
            QUILLON_THROW(QUILLON_ERR_SYSTEM, EIO,
                          "CQuillon_DVDVideoImage::HoldFiles(): '%s' holds %llu bytes, not the %llu it held when "
                          "it was taken!!!",
                          file.path.c_str(), static_cast<unsigned long long>(st.st_size),
                          static_cast<unsigned long long>(file.size));
        }
        try {
            sources[i] = std::make_unique<CQuillon_DiskFile>(fd, file.sectors * 2048ull, file.path.c_str(), file.size);
        } catch (...) {
            ::close(fd);
            throw;
        }
        ::close(fd); // the source holds its own descriptor
    }
    // The chain points at the sources it reads: a new chain over the new ones.
    tree_.reset();
    for (size_t i = 0; i < files_.size(); ++i)
        if (!files_[i]->isLoaded)
            files_[i]->source = std::move(sources[i]);
    held_ = true;
    MakeChain();
}

std::vector<CQuillon_DVDVideoImage::Piece> CQuillon_DVDVideoImage::Pieces() const
{
    // The order of the read chain (MakeChain).
    std::vector<Piece> pieces;
    // Pieces follow the chain order, and their lengths add up to the image size.
    pieces.push_back({head_.size(), head_.data(), nullptr, 0, -1});
    pieces.push_back({metadata_.size(), metadata_.data(), nullptr, 0, -1});
    for (const auto& file : files_) {
        const uint64_t declared = file->sectors * 2048ull;
        if (file->isLoaded) {
            pieces.push_back({declared, file->content.get(), nullptr, 0, -1});
            continue;
        }
        // Only a file read from disk has a held descriptor: the IFO and BUP files are memory files.
        const int fd = held_ ? static_cast<const CQuillon_DiskFile*>(file->source.get())->Descriptor() : -1;
        // Only the file's real bytes are read, capped at the declared length; the rest of the
        // piece is zeros.
        pieces.push_back({declared, nullptr, &file->path, std::min<uint64_t>(file->size, declared), fd});
    }
    pieces.push_back({tail_.size(), tail_.data(), nullptr, 0, -1});
    return pieces;
}

void CQuillon_DVDVideoImage::Create(const Options& options, uint32_t* lastSystemError)
{
    const QuillonImageTime now = Quillon_ImageNow();
    root_ = MakeFolder(CQuillon_DVDVideoNode::kRootId, "", now);
    audioTs_ = MakeFolder(CQuillon_DVDVideoNode::kAudioTsId, "AUDIO_TS", now);
    videoTs_ = MakeFolder(CQuillon_DVDVideoNode::kVideoTsId, "VIDEO_TS", now);
    // AddChild puts each folder at the head of the list, so VIDEO_TS, added last, becomes the
    // root's first child, followed by AUDIO_TS.
    root_->AddChild(audioTs_.get());
    root_->AddChild(videoTs_.get());

    CQuillon_DVDVideoFolder folder(options.folder);
    try {
        TakeFiles(folder);
    } catch (...) {
        // The caller gets the folder's last system error both when taking fails and when it
        // succeeds.
        if (lastSystemError)
            *lastSystemError = folder.lastSystemError;
        throw;
    }
    if (lastSystemError)
        *lastSystemError = folder.lastSystemError;
    // BuildVolume must finish before MakeChain, because the chain's memory sources point into the
    // buffers it fills.
    BuildVolume(options);
    MakeChain();
    if (options.patch)
        dvdvideo::PatchIfoFiles(videoIfo_, videoBup_, titleSets_);
    // Runs last, so a build that throws earlier prints only its own error.
    NoteLeftOut(folder);
}
