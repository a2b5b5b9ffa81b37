// Session at once on CD: the cue sheet first, then from the lead-in (with
// CD-Text) or from block -150 each track's pre-gap and data in the data form
// the sheet gives it. The drive makes the table of contents and the
// lead-out itself.
#include "write/cd_writers.h"

#include "cd/cquillon_cdsectorencoder.h"
#include "cd/cquillon_cdtext.h"
#include "cd/cquillon_rawpregap.h"
#include "cd/quillon_cd_address.h"
#include "cd/quillon_subchannel.h"
#include "cd/cquillon_rawtrackfile.h"
#include "common/cquillon_exception.h"
#include "mmc/mmc_bytes.h"
#include "write/cd_write_loop.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace QuillonWrite {

namespace {

const char kPrefix[] = "CQuillon_CdvdBurnerGrabber::SessionAtOnceEx(): ";
// Pre-gaps go ten blocks a write; at 2352 bytes that is 23520 bytes.
constexpr uint32_t kPregapBlocksPerWrite = 10;
constexpr uint32_t kLeadInBlocksPerWrite = 16;
// A lead-in block here carries only its 96 subchannel bytes and no main data.
constexpr uint32_t kSubchannelBytes = 96;
constexpr int32_t kProgramStart = -150;

// Gives the size of one block in the data form the cue sheet gives the track. P-W comes first, so
// a P-W audio track is still sent in P-W form. Otherwise audio and raw images take 2352 bytes,
// mode 2 (XA on the track or the run) takes 2336, and mode 1 takes 2048.
uint32_t BlockSize(const CdTrack& t, bool xa)
{
    if (t.rawPw)
        return kQuillonCdRawPWBlockSize;
    if (t.audio || t.rawMode)
        return 2352;
    return (t.xa || xa) ? 2336 : 2048;
}

// The lead-in's subchannel blocks from its start up to the first pre-gap:
// the CD-Text groups in R-W, one group a block, round and round.
int32_t WriteLeadIn(CQuillon_CdvdBurnerGrabber& b, CQuillon_CdText& text, int32_t leadIn)
{
    // Called only with non-empty text whose subchannels were prepared, and it returns -150.
    // Example: a start of -11634 writes 11484 blocks, in 717 runs of 16 and one of 12.
    std::vector<uint8_t> blocks(kLeadInBlocksPerWrite * kSubchannelBytes);
    const uint32_t groups = text.GroupCount();
    uint32_t group = 0;
    int32_t lba = leadIn;
    while (lba < kProgramStart) {
        const uint32_t n = static_cast<uint32_t>(std::min<int32_t>(kLeadInBlocksPerWrite, kProgramStart - lba));
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t* g = text.Group(group++ % groups);
            // The mask keeps the six R-W bits of each byte and clears P and Q.
            for (uint32_t s = 0; s < kSubchannelBytes; ++s)
                blocks[i * kSubchannelBytes + s] = g[s] & 0x3F;
        }
        WriteCdBlocks(b, lba, n, blocks.data(), n * kSubchannelBytes);
        lba += static_cast<int32_t>(n);
    }
    return lba;
}

int32_t WritePregap(CQuillon_CdvdBurnerGrabber& b, const CdTrack& t, uint32_t number, bool xa, int32_t lba)
{
    const uint32_t blockSize = BlockSize(t, xa);
    const uint32_t count = t.PregapBlocks();
    // The buffer starts as zeros. A P-W generator overwrites it on each run, raw-image sectors are
    // cleared and re-encoded, and for any other track it stays all zeros.
    std::vector<uint8_t> zeros(kPregapBlocksPerWrite * blockSize, 0);
    std::unique_ptr<CQuillon_ISO9660FileTreePreGapRawRawPW> raw;
    if (t.rawPw) {
        raw = std::make_unique<CQuillon_ISO9660FileTreePreGapRawRawPW>(lba, count, static_cast<uint8_t>(number),
                                                                       !t.audio, t.xa || xa);
        // The generator is rewound before its first read.
        raw->SeekToBegin();
    }
    // The pre-gap of a raw image's track is sent as whole empty sectors too.
    const bool sectors = t.rawMode && !t.rawPw;
    // Empty sectors of a mode-2 raw image are encoded as form 1; all other raw images get mode 1.
    const int sectorMode =
        t.rawMode == 2 ? CQuillon_CdSectorEncoder::kMode2Form1 : CQuillon_CdSectorEncoder::kMode1;
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = std::min(kPregapBlocksPerWrite, count - done);
        if (raw)
            raw->Read(static_cast<uint64_t>(n) * blockSize, zeros.data());
        for (uint32_t i = 0; sectors && i < n; ++i) {
            uint8_t* sector = zeros.data() + static_cast<size_t>(i) * blockSize;
            std::memset(sector, 0, blockSize);
            // Each sector gets its own address, lba + i, so the headers in one run differ.
            CQuillon_CdSectorEncoder::Shared().EncodeSector(sector, sectorMode, lba + static_cast<int32_t>(i));
        }
        WriteCdBlocks(b, lba, n, zeros.data(), n * blockSize);
        lba += static_cast<int32_t>(n);
        done += n;
    }
    return lba;
}

// The raw blocks of a track; the first block of the program area carries P.
class RawTrackSource : public IQuillon_WriteSource {
public:
    // Only the source of the first track sets markFirst_.
    RawTrackSource(CQuillon_RawTrackFile& raw, bool markFirst) : raw_(raw), markFirst_(markFirst) {}
    uint64_t Size() override { return raw_.Size(); }
    void Read(uint64_t count, void* destination) override
    {
        const uint64_t at = raw_.Position();
        raw_.Read(count, destination);
        // Only a read that starts at offset 0 and covers at least one whole block is marked. The P
        // flag is ORed into all 96 subchannel bytes after that first block's main data; later
        // blocks are left as generated.
        if (markFirst_ && at == 0 && count >= kQuillonCdRawPWBlockSize) {
            uint8_t* subchannel = static_cast<uint8_t*>(destination) + kQuillonCdSectorSize;
            for (uint32_t s = 0; s < kSubchannelBytes; ++s)
                subchannel[s] |= kQuillonPFlag;
        }
    }
    void Rewind() override { raw_.SeekToBeginUnsafe(0); }

private:
    CQuillon_RawTrackFile& raw_;
    bool markFirst_;
};

} // namespace

// Checks the text and lays out the tracks, sets the write parameters, checks that the next
// writable address is -150, and sends the cue sheet. Then it writes the lead-in, if there is
// CD-Text, and each track's pre-gap followed by its data, with lba running on without a gap from
// -150.
void SessionAtOnce(CQuillon_CdvdBurnerGrabber& b, CdTracks& tracks, const TrackOptions& o)
{
    std::lock_guard<std::recursive_mutex> guard(b.Lock());
    b.SetLastWriteMode(2);
    CQuillon_CdText& text = b.CdText();
    const bool cdText = !text.Empty();
    // PrepareSubChannels must succeed before the lead-in is written, because WriteLeadIn reads its
    // groups.
    if (cdText && !text.PrepareSubChannels())
        QUILLON_THROW(QUILLON_ERR_INVALID_ARGUMENT, 0, "%sthe CD-Text does not fit in the lead-in", kPrefix);
    // The first block of the program area follows the lead-in, and only a P-W track can carry the
    // P flag marking it.
    if (cdText && !tracks.front()->rawPw)
        QUILLON_THROW(QUILLON_ERR_INVALID_ARGUMENT, 0, "%sCD-Text needs the first track in raw P-W form", kPrefix);
    const int32_t leadOut = LayOutCdTracks(tracks);

    b.RestoreDefaultWriteParameters();
    b.SetWriteParameters(2, 8, 4, o.testWrite, o.append, 0, nullptr, false);
    b.Progress(4);
    // READ TRACK INFORMATION alone: the burner's track probe would put write
    // type 1 back, and the drive names -150 only for session at once.
    uint8_t answer[36] = {};
    b.Device().ReadTrackInformation(1, 255, answer, sizeof(answer));
    // Bit 0 of byte 7 flags the next writable address, held in bytes 12 to 15 big-endian, as
    // valid.
    if (!(answer[7] & 0x01))
        QUILLON_THROW(QUILLON_ERR_BAD_RESPONSE, 0, "%sNWA not valid", kPrefix);
    const int32_t nwa = static_cast<int32_t>(Quillon::GetBe32(answer + 12));
    if (nwa != kProgramStart)
        QUILLON_THROW(QUILLON_ERR_BAD_RESPONSE, 0, "%sNWA not valid, %ld instead of ( -150 )", kPrefix,
                      static_cast<long>(nwa));
    const std::vector<uint8_t> sheet = BuildCueSheet(tracks, leadOut, o.xa, cdText);
    b.Device().SendCueSheet(sheet.data(), static_cast<uint32_t>(sheet.size()));

    CdRunProgress progress;
    // The total counts only track data: pre-gaps and the lead-in are written directly, never
    // through the cache, and never add to written.
    for (const auto& t : tracks)
        progress.total += static_cast<uint64_t>(t->blocks) * BlockSize(*t, o.xa);
    int32_t lba = kProgramStart;
    for (size_t i = 0; i < tracks.size(); ++i) {
        CdTrack& t = *tracks[i];
        uint32_t index = static_cast<uint32_t>(i);
        b.Progress(37, &index);
        if (i == 0 && cdText)
            WriteLeadIn(b, text, LeadInStart(b, kPrefix));
        lba = WritePregap(b, t, index + 1, o.xa, lba);
        const uint32_t blockSize = BlockSize(t, o.xa);
        // Example: 61440 / 2352 gives 26 blocks a write, 61440 / 2048 gives 30, and 61440 / 2336
        // gives 26.
        const uint32_t chunkBlocks = 61440 / blockSize;
        if (t.rawPw) {
            QuillonCdTrackTable table;
            // Rebuilt for each P-W track with a lead-in start of 0, as no lead-in area is
            // generated in this mode.
            FillCdTrackTable(tracks, 0, leadOut, &table);
            CQuillon_RawTrackFile raw(&t.chain, table, index, QuillonSubchannelForm::kRawPW);
            RawTrackSource source(raw, i == 0);
            lba = WriteThroughCache(b, source, blockSize, chunkBlocks, lba, kPrefix, o, progress);
        } else if (blockSize == 2336) {
            // Mode 2 form 1: 8 zero subheader bytes before each 2048 bytes.
            std::unique_ptr<IQuillon_WriteSource> user = Quillon_FileWriteSource(t.chain.First(), false);
            class Form1Source : public IQuillon_WriteSource {
            public:
                explicit Form1Source(IQuillon_WriteSource& user, uint32_t blocks) : user_(user), blocks_(blocks) {}
                uint64_t Size() override { return static_cast<uint64_t>(blocks_) * 2336; }
                void Read(uint64_t count, void* destination) override
                {
                    uint8_t* out = static_cast<uint8_t*>(destination);
                    // Each 2336-byte block is zeroed, then 2048 user bytes go in at offset 8, and
                    // the last 280 bytes stay zero. This assumes count is a whole number of
                    // blocks.
                    for (uint64_t done = 0; done < count; done += 2336, out += 2336) {
                        std::memset(out, 0, 2336);
                        user_.Read(2048, out + 8);
                    }
                }
                void Rewind() override { user_.Rewind(); }

            private:
                IQuillon_WriteSource& user_;
                uint32_t blocks_;
            } source(*user, t.blocks);
            lba = WriteThroughCache(b, source, blockSize, chunkBlocks, lba, kPrefix, o, progress);
        } else {
            std::unique_ptr<IQuillon_WriteSource> source = Quillon_FileWriteSource(t.chain.First(), false);
            lba = WriteThroughCache(b, *source, blockSize, chunkBlocks, lba, kPrefix, o, progress);
        }
    }
    // Track writing is reported as done before the flush is reported.
    b.Progress(38);
    b.Progress(8);
    b.FlushCache();
    b.Progress(9);
}

} // namespace QuillonWrite
