// Disc at once on CD in raw blocks: the lead-in from the start the disc
// names, each track's pre-gap and data, and the lead-out, every block a
// whole sector with its generated PQ (2368 bytes) or P-W (2448 bytes)
// subchannel, written in groups of 16 blocks.
#include "write/cd_writers.h"

#include "cd/cquillon_cdtext.h"
#include "cd/cquillon_rawleadin.h"
#include "cd/cquillon_rawleadout.h"
#include "cd/cquillon_rawpregap.h"
#include "cd/cquillon_rawtrackfile.h"
#include "common/cquillon_exception.h"
#include "write/cd_write_loop.h"

#include <memory>
#include <new>

namespace QuillonWrite {

namespace {

// Sixteen blocks go in each WRITE(10), so one write of 2448-byte P-W blocks carries 39168 bytes.
constexpr uint32_t kBlocksPerWrite = 16;
// The first pre-gap begins at block -150; the lead-in fills the blocks from the drive's start up
// to it.
constexpr int32_t kProgramStart = -150;

// Uses nothrow new, so a failed allocation becomes a no-memory exception that names the writer and
// the type instead of std::bad_alloc.
template <class T, class... Args>
std::unique_ptr<T> Make(const char* prefix, const char* what, Args&&... args)
{
    std::unique_ptr<T> p(new (std::nothrow) T(std::forward<Args>(args)...));
    if (!p)
        QUILLON_THROW(QUILLON_ERR_NO_MEMORY, 0, "%s%s == NULL", prefix, what);
    return p;
}

} // namespace

// Builds every area as a raw source and chains them in disc order into one CdPartsSource. That
// source is written through the cache from the lead-in start, so the addresses each generator was
// given must be exactly where its blocks land.
void DiscAtOnce(CQuillon_CdvdBurnerGrabber& b, CdTracks& tracks, bool rawPw, bool cdText, const TrackOptions& o)
{
    const char* prefix = rawPw ? "CQuillon_CdvdBurnerGrabber::DiscAtOnceRawPW(): "
                               : "CQuillon_CdvdBurnerGrabber::DiscAtOncePQ(): ";
    std::lock_guard<std::recursive_mutex> guard(b.Lock());
    b.SetLastWriteMode(3);
    // CD-Text is placed only in a P-W lead-in; in PQ form, or when the text is empty, the
    // generator gets null.
    CQuillon_CdText* text = cdText && rawPw && !b.CdText().Empty() ? &b.CdText() : nullptr;
    const QuillonSubchannelForm form = rawPw ? QuillonSubchannelForm::kRawPW : QuillonSubchannelForm::kPQ;
    const uint32_t blockSize = Quillon_RawBlockSize(form);
    // The layout comes before any area is built, since the table and the pre-gap generators read
    // each track's start and pregapStart.
    const int32_t leadOut = LayOutCdTracks(tracks);

    b.RestoreDefaultWriteParameters();
    b.SetWriteParameters(3, rawPw ? 3 : 1, 0, o.testWrite, o.append, 0, nullptr, false);
    b.Progress(4);
    const int32_t leadIn = LeadInStart(b, prefix);
    // A start at or after -150 would leave no lead-in blocks. For example, a start of -11634 gives
    // leadInBlocks = -150 + 11634 = 11484.
    if (leadIn >= kProgramStart)
        QUILLON_THROW(QUILLON_ERR_BAD_RESPONSE, 0, "%slead-in start %ld is not before the program area", prefix,
                      static_cast<long>(leadIn));
    const uint32_t leadInBlocks = static_cast<uint32_t>(kProgramStart - leadIn);

    QuillonCdTrackTable table;
    FillCdTrackTable(tracks, leadIn, leadOut, &table);
    // The lead-in takes the disc's data and mode-2 type from the first track; the lead-out takes
    // its data flag from the last track.
    const bool discData = !tracks.front()->audio;
    const bool discMode2 = tracks.front()->xa || o.xa;
    const bool lastData = !tracks.back()->audio;

    std::unique_ptr<CQuillon_RawArea> leadInArea;
    if (rawPw)
        leadInArea = Make<CQuillon_ISO9660FileTreeLeadInRawRawPW>(
            prefix, "l__PCQuillon_ISO9660FileTreeLeadInRawRawPW", table, leadInBlocks, leadIn, discData, discMode2, text);
    else
        leadInArea = Make<CQuillon_ISO9660FileTreeLeadInRawPQ>(prefix, "l__PCQuillon_ISO9660FileTreeLeadInRawPQ",
                                                                table, leadInBlocks, leadIn, discData, discMode2);
    std::vector<std::unique_ptr<CQuillon_RawArea>> pregaps;
    std::vector<std::unique_ptr<CQuillon_RawTrackFile>> raws;
    for (size_t i = 0; i < tracks.size(); ++i) {
        const CdTrack& t = *tracks[i];
        const uint8_t number = static_cast<uint8_t>(i + 1);
        if (rawPw)
            pregaps.push_back(Make<CQuillon_ISO9660FileTreePreGapRawRawPW>(
                prefix, "l__PCQuillon_ISO9660FileTreePreGapRawRawPW", t.pregapStart, t.PregapBlocks(), number,
                !t.audio, t.xa || o.xa));
        else
            pregaps.push_back(Make<CQuillon_ISO9660FileTreePreGapRawPQ>(
                prefix, "l__PCQuillon_ISO9660FileTreePreGapRawPQ", t.pregapStart, t.PregapBlocks(), number, !t.audio,
                t.xa || o.xa));
        // Set before this track's raw file is built from the table, so the track's mode-2 flag
        // also follows o.xa, as its pre-gap does.
        table.tracks[i].mode2Flag = (t.xa || o.xa) ? 1 : 0;
        raws.push_back(std::make_unique<CQuillon_RawTrackFile>(&tracks[i]->chain, table, static_cast<uint32_t>(i),
                                                               form));
    }
    std::unique_ptr<CQuillon_RawArea> leadOutArea;
    if (rawPw)
        leadOutArea = Make<CQuillon_ISO9660FileTreeLeadOutRawRawPW>(
            prefix, "l__PCQuillon_ISO9660FileTreeLeadOutRawRawPW", leadOut, lastData, discMode2);
    else
        leadOutArea = Make<CQuillon_ISO9660FileTreeLeadOutRawPQ>(prefix, "l__PCQuillon_ISO9660FileTreeLeadOutRawPQ",
                                                                  leadOut, lastData, discMode2);

    // The order of Add is the order on the disc: the lead-in, each track's pre-gap and then its
    // data, and the lead-out.
    CdPartsSource source;
    source.Add(leadInArea.get());
    for (size_t i = 0; i < tracks.size(); ++i) {
        source.Add(pregaps[i].get());
        source.Add(raws[i].get());
    }
    source.Add(leadOutArea.get());
    CdRunProgress progress;
    // The total counts every part, lead-in and lead-out included, in bytes.
    progress.total = source.Size();
    WriteThroughCache(b, source, blockSize, kBlocksPerWrite, leadIn, prefix, o, progress);
    b.Progress(8);
    // The cache is flushed only after the last lead-out block has been sent.
    b.FlushCache();
    b.Progress(9);
}

} // namespace QuillonWrite
