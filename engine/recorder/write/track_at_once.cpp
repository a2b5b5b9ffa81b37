// Track at once: prepares the drive and the medium, writes what the cache
// thread delivers, pads a short DVD track, grows a volume in place where the
// medium allows it, and flushes the drive cache. The track stays open:
// closing is CloseSession.
#include "write/quillon_writers.h"

#include "common/cquillon_exception.h"
#include "drive/quillon_try.h"
#include "mmc/mmc_bytes.h"
#include "write/cd_tracks.h"
#include "write/cquillon_writecache.h"
#include "write/write_reports.h"
#include "write/write_rules.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace Quillon;

namespace QuillonWrite {

namespace {

const char kPrefix[] = "CQuillon_CdvdBurnerGrabber::TrackAtOnce(): ";
constexpr uint32_t kDvdTransfer = 32768;
constexpr uint32_t kCdTransfer = 61440;
constexpr uint32_t kTrackAnswer = 36;

struct KindSettings {
    uint32_t blockSize;
    uint8_t trackMode;
    uint8_t dataBlockType;
    uint8_t sessionFormat;
};

KindSettings SettingsOf(uint32_t kind, bool xa)
{
    switch (kind) {
    case 2: return {2352, 0, 0, 0};
    case 3: return {2332, 4, 13, 0x20};
    default: return {2048, 4, uint8_t(xa ? 10 : 8), uint8_t(xa ? 0x20 : 0)};
    }
}

bool FormattedCapacity(CQuillon_ScsiDeviceCdvdRomReader& device)
{
    std::vector<uint8_t> a(4096, 0);
    device.ReadFormatCapacities(a.data(), 4096);
    return (a[4 + 4] & 0x03) == 0x02;
}

// The track as the drive reports it, without touching the write parameters
// in force (a second read through ReadTrackInformation would put write type
// 1 back in place of the writer's).
uint32_t NextWritableOf(CQuillon_ScsiDeviceCdvdRomReader& device, uint32_t track, uint32_t fallback)
{
    uint8_t a[kTrackAnswer] = {};
    device.ReadTrackInformation(1, track, a, kTrackAnswer);
    return (a[7] & 0x01) ? GetBe32(a + 12) : fallback;
}

// DVD+R DL: move the layer break 16 blocks down while it can still move,
// then read it again.
void AdjustLayerBoundary(CQuillon_ScsiDeviceCdvdRomReader& device)
{
    auto read = [&](uint8_t* a) {
        std::memset(a, 0, 12);
        device.ReadDiscStructure(0, 0, 0, 0x20, 0, a, 12);
        const uint16_t length = GetBe16(a);
        if (length < 10)
            QUILLON_THROW(QUILLON_ERR_BAD_RESPONSE, 0,
                          "CQuillon_CdvdBurnerGrabber::ReadDVDPLUSRDLBoundaryInformation(): EXITing with failure, "
                          "response size in UCHARs ( %d ) is less then expected ( %d )",
                          static_cast<int>(length), 10);
    };
    uint8_t a[12];
    read(a);
    if (a[4] & 0x80)
        return;
    uint8_t record[12] = {};
    PutBe16(record, 0x000A);
    PutBe32(record + 8, GetBe32(a + 8) - 16);
    device.SendDiscStructure(0x20, record, sizeof(record));
    read(a);
}

// The medium refused disc at once (as drives do on a minimally blanked DVD-RW).
constexpr uint8_t kRefusedKey = 0x5;
constexpr uint8_t kRefusedAsc = 0x64;

bool RefusesDiscAtOnce(const QuillonTryResult& r)
{
    return r.IsCheck(kRefusedKey, kRefusedAsc);
}

// Writes, unless the drive refuses disc at once (false); every other failure
// travels on unchanged.
bool WrittenUnlessDiscAtOnceRefused(CQuillon_ScsiDeviceCdvdRomReader& device, uint32_t lba, uint32_t blocks,
                                    const uint8_t* data, uint32_t bytes)
{
    return Quillon_UnlessCheck(kRefusedKey, kRefusedAsc,
                               [&] { device.Write10(lba, static_cast<uint16_t>(blocks), data, bytes); });
}

void SetIncrementalParameters(CQuillon_CdvdBurnerGrabber& b, bool testWrite, bool multisession)
{
    b.SetWriteParameters(0, 8, 5, testWrite, multisession, 0, nullptr, true);
}

void Write(CQuillon_ScsiDeviceCdvdRomReader& device, uint32_t lba, uint32_t blocks, const uint8_t* data,
           uint32_t bytes)
{
    device.Write10(lba, static_cast<uint16_t>(blocks), data, bytes);
}

// Rewrites the volume descriptors at the start of the medium so that the
// grown volume is found there (overwritable media, DVD-RW in append mode).
void GrowInPlace(CQuillon_ScsiDeviceCdvdRomReader& device, IQuillon_WriteSource& source)
{
    const uint64_t size = source.Size();
    std::vector<uint8_t> head(61440, 0);
    source.Rewind();
    source.Read(std::min<uint64_t>(head.size(), size), head.data());
    uint32_t descriptors = 0;
    for (uint32_t i = 0; i < 30; ++i)
        if (std::memcmp(head.data() + i * 2048 + 1, "CD001", 5) == 0)
            ++descriptors;
    if (descriptors == 0 || descriptors > 16)
        QUILLON_THROW(QUILLON_ERR_INVALID_ARGUMENT, 0,
                      "CQuillon_CdvdBurnerGrabber::TrackAtOnce(): There cannot be zero or >16 ( %d ) system "
                      "descriptor(s)",
                      static_cast<int>(descriptors));
    Write(device, 0, 16, head.data(), 32768);
    std::vector<uint8_t> disc(32768, 0);
    device.Read10(false, 16, 16, disc.data(), 32768);
    std::memcpy(disc.data(), head.data() + 32768, descriptors * 2048);
    Write(device, 16, 16, disc.data(), 32768);
}

} // namespace

void TrackAtOnce(CQuillon_CdvdBurnerGrabber& b, IQuillon_WriteSource& source, const TrackOptions& o)
{
    std::lock_guard<std::recursive_mutex> guard(b.Lock());
    CQuillon_ScsiDeviceCdvdRomReader& device = b.Device();
    b.TestUnitReady();
    const uint32_t cls = b.MediumClass();
    CQuillon_WriteCache& cache = b.WriteCache();
    b.SetLastWriteMode(1);
    bool append = o.append;

    const bool cd = IsCdFamily(cls);
    uint32_t transfer = kCdTransfer;
    if (!cd) {
        if (o.kind != 1)
            QUILLON_THROW(QUILLON_ERR_INVALID_ARGUMENT, 0,
                          "%sDVD media ( %d ) does not support non-data stream ( %d )", kPrefix, static_cast<int>(cls),
                          static_cast<int>(o.kind));
        if (ModelAlwaysAppends(b.Identity()))
            append = true;
        transfer = kDvdTransfer;
    }
    const KindSettings k = SettingsOf(o.kind, o.xa);

    QuillonTrackInformation track;
    if (ModelStopsBeforeTrackOne(b.Identity()) && o.kind == 3) {
        device.StopPlayScan();
        b.ReadTrackInformation(1, &track);
    } else {
        b.ReadTrackInformation(255, &track);
    }
    if (IsOverwritable(cls) && !FormattedCapacity(device)) {
        b.Blank(0);
        b.ReadTrackInformation(255, &track);
    }
    if (!track.nextWritableValid && cls != QUILLON_MEDIUM_DVD_R && cls != QUILLON_MEDIUM_DVD_R_DL)
        QUILLON_THROW(QUILLON_ERR_BAD_RESPONSE, 0, "%sNWA not valid", kPrefix);
    uint32_t lba = track.nextWritable;
    const uint32_t trackStart = lba;
    if ((IsDvdRw(cls) || cls == QUILLON_MEDIUM_DVD_R) && lba > 0)
        append = true;
    if (cls == QUILLON_MEDIUM_DVD_R_DL)
        append = false;
    b.SetAppendMode(append);
    const uint32_t trackNumber = b.CurrentTrack();

    b.RestoreDefaultWriteParameters();
    // A DVD-RW known to be blanked minimally is not asked for disc at once.
    bool incremental = b.TakeBlankedMinimally() && cls == QUILLON_MEDIUM_DVD_RW_SEQ && !append;
    if (IsDashFamily(cls) && !append) {
        if (!incremental) {
            const QuillonTryResult r =
                Quillon_Try([&] { b.SetWriteParameters(2, 8, 5, o.testWrite, false, 0, nullptr, true); });
            if (RefusesDiscAtOnce(r) && cls == QUILLON_MEDIUM_DVD_RW_SEQ)
                incremental = true;
            else if (!r.Ok())
                b.SetWriteParameters(2, 8, 5, o.testWrite, false, 0, nullptr, true); // the failure travels as it is
        }
    } else if (IsDashFamily(cls) && IsDvdRw(cls)) {
        b.Progress(32);
        b.SetWriteParameters(1, 8, 4, false, true, 0, nullptr, false);
    } else if (IsDashFamily(cls)) {
        SetIncrementalParameters(b, o.testWrite, true);
    } else if (cls == QUILLON_MEDIUM_DVD_RAM) {
        b.Progress(32);
        b.SetWriteParameters(2, 8, 4, false, append, 0, nullptr, false);
    } else if (IsPlusFamily(cls)) {
        b.Progress(32);
        b.SetWriteParameters(1, 8, 4, false, true, 0, nullptr, false);
    } else {
        const uint8_t subheader[4] = {};
        b.SetWriteParameters(1, k.dataBlockType, k.trackMode, o.testWrite, append, k.sessionFormat, subheader,
                             false);
    }
    if (IsDashFamily(cls) && !IsOverwritable(cls) && trackNumber)
        lba = NextWritableOf(device, trackNumber, lba);
    b.Progress(4);

    uint64_t size = source.Size();
    uint64_t blocks = (size + k.blockSize - 1) / k.blockSize;
    b.Progress(5, &size, &blocks);
    uint64_t padding = 0;
    if (!cd && !append && blocks < kDvdMinimumTrackBlocks) {
        padding = kDvdMinimumTrackBlocks - blocks;
        b.Progress(26, &blocks, &padding);
    }
    // A CD track lasts four seconds at least (audio sources pad themselves).
    if (cd && o.kind == 1 && blocks < kCdMinimumTrackBlocks) {
        padding = kCdMinimumTrackBlocks - blocks;
        b.Progress(26, &blocks, &padding);
    }

    auto toIncremental = [&] {
        // Real drives take a minimally blanked DVD-RW only incrementally.
        incremental = true;
        SetIncrementalParameters(b, o.testWrite, false);
    };
    if (incremental)
        toIncremental();
    if (IsDashFamily(cls)) {
        if (append && IsDvdRw(cls)) {
            b.QuickFormat(lba == 0);
            SetIncrementalParameters(b, false, true);
        } else if (!append && !incremental) {
            const QuillonTryResult r =
                Quillon_Try([&] { device.ReserveTrack(static_cast<uint32_t>(blocks + padding)); });
            if (RefusesDiscAtOnce(r) && cls == QUILLON_MEDIUM_DVD_RW_SEQ)
                toIncremental();
            else if (!r.Ok())
                device.ReserveTrack(static_cast<uint32_t>(blocks + padding));
        }
    } else if (cls == QUILLON_MEDIUM_DVD_PLUS_R_DL) {
        AdjustLayerBoundary(device);
    }
    // An incremental track is closed with its session afterwards, as in append mode.
    if (incremental)
        b.SetAppendMode(true);

    const uint32_t chunkBytes = cd ? transfer / k.blockSize * k.blockSize : transfer;
    cache.Start(&source, k.blockSize, chunkBytes, kPrefix);
    uint64_t total = blocks * k.blockSize;
    uint64_t written = 0;
    try {
        WaitForFullCache(b, cache);

        WriteReports reports(o.progressSeconds, o.bufferSeconds);
        const bool wholePacketAtEnd = IsDvdRw(cls) && append;
        std::vector<uint8_t> packet;
        // Some drives take write type 2 and the reservation on a minimally
        // blanked DVD-RW and refuse only the first WRITE.
        bool firstWriteMayBeRefused = cls == QUILLON_MEDIUM_DVD_RW_SEQ && !append && !incremental;
        bool again = false;
        do {
            again = false;
            while (CQuillon_CacheObject* object = cache.Next([&] { b.Progress(25); })) {
                // The buffer goes back to the cache however the write ends.
                struct Held {
                    CQuillon_WriteCache& cache;
                    CQuillon_CacheObject* object;
                    ~Held() { cache.Return(object); }
                } held{cache, object};
                if (object->blocks) {
                    if (firstWriteMayBeRefused) {
                        firstWriteMayBeRefused = false;
                        again = !WrittenUnlessDiscAtOnceRefused(device, lba, object->blocks, object->buffer,
                                                                object->bytes);
                        if (again)
                            break;
                    } else if (wholePacketAtEnd && object->lastBlock && object->bytes < 32768) {
                        packet.assign(32768, 0);
                        std::memcpy(packet.data(), object->buffer, object->bytes);
                        Write(device, lba, 16, packet.data(), 32768);
                    } else {
                        Write(device, lba, object->blocks, object->buffer, object->bytes);
                    }
                    lba += object->blocks;
                    written += object->bytes;
                }
                reports.AfterWrite(b, cls != QUILLON_MEDIUM_DVD_RAM, &total, &written);
            }
            if (again) {
                // Nothing is on the disc yet: write the track incrementally
                // from the first block of the source, where the drive says.
                cache.Stop();
                toIncremental();
                b.SetAppendMode(true);
                if (trackNumber)
                    lba = NextWritableOf(device, trackNumber, lba);
                source.Rewind();
                cache.Start(&source, k.blockSize, chunkBytes, kPrefix);
                cache.WaitFull();
            }
        } while (again);
        if (!cache.Finished())
            QUILLON_THROW(QUILLON_ERR_INVALID_STATE, 0, "%sthe write cache stopped before the end of the source",
                          kPrefix);

        if (trackStart != 0 && (IsOverwritable(cls) || (IsDvdRw(cls) && append)))
            GrowInPlace(device, source);

        if (padding) {
            b.Progress(27);
            std::vector<uint8_t> zeros(kDvdTransfer, 0);
            uint64_t left = padding;
            Pacer padProgress(o.progressSeconds);
            while (left) {
                const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(left, 16));
                Write(device, lba, n, zeros.data(), n * 2048);
                lba += n;
                left -= n;
                if (padProgress.Due())
                    b.Progress(39, &padding, &left);
            }
            b.Progress(28);
        }
        b.Progress(41);
        b.Progress(8);
        b.FlushCache();
        b.Progress(9);
    } catch (...) {
        cache.Stop();
        // The paced reports may lag a run that fails early: the caller
        // learns how far the data came before the failure.
        if (written)
            b.Progress(12, &total, &written);
        throw;
    }
    cache.Stop();
}

void RefuseSessionAtOnceOnDvd(CQuillon_CdvdBurnerGrabber& b)
{
    std::lock_guard<std::recursive_mutex> guard(b.Lock());
    b.TestUnitReady();
    const uint32_t cls = b.MediumClass();
    if (!IsCdFamily(cls))
        QUILLON_THROW(QUILLON_ERR_BAD_RESPONSE, 0,
                      "CQuillon_CdvdBurnerGrabber::SessionAtOnceEx(): Disc type (%ld) NWA not valid for SAO",
                      static_cast<long>(cls));
}

void RefuseDiscAtOnceOnDvd(CQuillon_CdvdBurnerGrabber& b, bool rawPw)
{
    std::lock_guard<std::recursive_mutex> guard(b.Lock());
    b.TestUnitReady();
    const uint32_t cls = b.MediumClass();
    if (IsCdFamily(cls))
        return;
    if (rawPw)
        QUILLON_THROW(QUILLON_ERR_BAD_RESPONSE, 0,
                      "CQuillon_CdvdBurnerGrabber::DiscAtOnceRawPW(): Disc type ( %d ) not valid for DAO",
                      static_cast<int>(cls));
    QUILLON_THROW(QUILLON_ERR_BAD_RESPONSE, 0, "CQuillon_CdvdBurnerGrabber::DiscAtOncePQ(): Disc type (%ld) not valid for DAO",
                  static_cast<long>(cls));
}

} // namespace QuillonWrite
