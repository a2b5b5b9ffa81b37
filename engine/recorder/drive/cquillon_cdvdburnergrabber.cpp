/*
 * Wraps one optical drive behind a library handle. It reports identity, read and write abilities,
 * the loaded medium and disc information, probes write modes, and ejects. Methods that take the
 * recursive lock can call one another on the same thread, as GetDiscStatus calls MediumClass and
 * TestUnitReady. Commands whose failure is expected run through Quillon_Try and are judged by its
 * result; the others let the failure propagate. The write cache is created on first use with a
 * size fixed at construction, and the destructor stops it.
 */
#include "drive/cquillon_cdvdburnergrabber.h"

#include "common/cquillon_exception.h"
#include "drive/quillon_try.h"
#include "mmc/mmc_bytes.h"
#include "mmc/mmc_opcodes.h"
#include "quillon_clock.h"
#include "write/cquillon_writecache.h"

#include <cstring>
#include <vector>

using namespace Quillon;

namespace {

constexpr uint16_t kAnswerSize = 4096;

// Maps the MMC current-profile number to the library's medium class. Any profile not listed gives
// QUILLON_MEDIUM_NONE, which makes GetDiscStatus fall back to disc information.
uint32_t ClassFromProfile(uint16_t profile)
{
    switch (profile) {
    case 0x0008: return QUILLON_MEDIUM_CD_ROM;
    case 0x0009: return QUILLON_MEDIUM_CD_R;
    case 0x000A: return QUILLON_MEDIUM_CD_RW;
    case 0x0010: return QUILLON_MEDIUM_DVD_ROM;
    case 0x0011: return QUILLON_MEDIUM_DVD_R;
    case 0x0012: return QUILLON_MEDIUM_DVD_RAM;
    case 0x0013: return QUILLON_MEDIUM_DVD_RW_RO;
    case 0x0014: return QUILLON_MEDIUM_DVD_RW_SEQ;
    case 0x001A: return QUILLON_MEDIUM_DVD_PLUS_RW;
    case 0x0020: return QUILLON_MEDIUM_DDCD_ROM;
    case 0x0021: return QUILLON_MEDIUM_DDCD_R;
    case 0x0022: return QUILLON_MEDIUM_DDCD_RW;
    case 0x001B: return QUILLON_MEDIUM_DVD_PLUS_R;
    case 0x002B: return QUILLON_MEDIUM_DVD_PLUS_R_DL;
    case 0x0015: case 0x0016: return QUILLON_MEDIUM_DVD_R_DL;
    case 0x0040: return QUILLON_MEDIUM_BD_ROM;
    case 0x0041: case 0x0042: return QUILLON_MEDIUM_BD_R;
    case 0x0043: return QUILLON_MEDIUM_BD_RE;
    default: return QUILLON_MEDIUM_NONE;
    }
}

} // namespace

CQuillon_CdvdBurnerGrabber::CQuillon_CdvdBurnerGrabber(QUILLON_PROGRESS_CALLBACK callback, void* context,
                                                       const char* deviceName, uint32_t cacheMiB)
    : device_(new CQuillon_ScsiDeviceCdvdRomReader(deviceName)), callback_(callback), context_(context)
{
    // 160 MiB by default, and never less than twice the drive's own buffer.
    cacheBytes_ = static_cast<uint64_t>(cacheMiB ? cacheMiB : 160) << 20;
    // With cacheMiB 0, the size is 160 << 20 = 167,772,160 bytes. A drive reporting a 100 MiB
    // buffer raises it to 200 MiB.
    if (cacheBytes_ < 2ull * device_->BufferSizeBytes())
        cacheBytes_ = 2ull * device_->BufferSizeBytes();
}

// The cache thread ends before the drive object and the run's source go away.
CQuillon_CdvdBurnerGrabber::~CQuillon_CdvdBurnerGrabber()
{
    if (writeCache_)
        writeCache_->Stop();
}

// The cache is built on first request from cacheBytes_, so a grabber that never writes never
// creates it.
CQuillon_WriteCache& CQuillon_CdvdBurnerGrabber::WriteCache()
{
    if (!writeCache_)
        writeCache_.reset(new CQuillon_WriteCache(cacheBytes_));
    return *writeCache_;
}

void CQuillon_CdvdBurnerGrabber::GetDeviceInformation(char* vendor, char* product, char* revision,
                                                      uint32_t* bufferSize)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // strcpy copies the whole device string, so each output buffer must hold that text plus its
    // terminator.
    if (vendor)
        std::strcpy(vendor, device_->Vendor());
    if (product)
        std::strcpy(product, device_->Product());
    if (revision)
        std::strcpy(revision, device_->Revision());
    if (bufferSize)
        *bufferSize = device_->BufferSizeBytes();
}

void CQuillon_CdvdBurnerGrabber::GetSupportedMedia(uint8_t* out[10])
{
    const uint8_t r = device_->ReadAbilities();
    const uint8_t w = device_->WriteAbilities();
    // Maps read-ability bits 0, 1, 3, 4 and 5, then write-ability bits 2, 0, 1, 4 and 5, onto the
    // ten outputs in order. For example, r = 0x19 sets outputs 0, 2 and 3 and clears outputs 1 and
    // 4. Null output pointers are skipped.
    const uint8_t values[10] = {
        uint8_t(r & 0x01), uint8_t((r >> 1) & 1), uint8_t((r >> 3) & 1), uint8_t((r >> 4) & 1), uint8_t((r >> 5) & 1),
        uint8_t((w >> 2) & 1), uint8_t(w & 0x01), uint8_t((w >> 1) & 1), uint8_t((w >> 4) & 1), uint8_t((w >> 5) & 1)};
    for (int i = 0; i < 10; ++i)
        if (out[i])
            *out[i] = values[i];
}

// Asks the drive's configuration for one feature. A failed command, or a header data length below
// 12, counts as absent. On success, the 16 bytes that follow the 8-byte header are copied out.
bool CQuillon_CdvdBurnerGrabber::FeaturePresent(uint16_t feature, uint8_t* descriptor)
{
    std::vector<uint8_t> answer(kAnswerSize, 0);
    const QuillonTryResult r =
        Quillon_Try([&] { device_->GetConfiguration(2, feature, answer.data(), kAnswerSize); });
    if (!r.Ok() || GetBe32(answer.data()) < 12)
        return false;
    if (descriptor)
        std::memcpy(descriptor, answer.data() + 8, 16);
    return true;
}

void CQuillon_CdvdBurnerGrabber::GetCapabilities(uint8_t* out[6])
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const uint16_t features[3] = {0x002A, 0x002B, 0x003B};
    // For feature i, output i reports presence and output i+3 reports bit 0 of descriptor byte 4,
    // or 0 when the feature is absent. Null outputs are skipped.
    for (int i = 0; i < 3; ++i) {
        uint8_t d[16] = {};
        const bool present = FeaturePresent(features[i], d);
        if (out[i])
            *out[i] = present ? 1 : 0;
        if (out[i + 3])
            *out[i + 3] = present ? (d[4] & 0x01) : 0;
    }
}

uint32_t CQuillon_CdvdBurnerGrabber::GetFeatures(QuillonFeatures* f)
{
    // 46 is the smallest size accepted. Only the smaller of the caller's size and this structure's
    // size is cleared, so a smaller caller structure is not overrun. The size field is restored
    // after the clear.
    if (!f || f->size < 46)
        return QUILLON_ERR_INVALID_ARGUMENT;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const uint32_t size = f->size;
    std::memset(f, 0, size < sizeof(*f) ? size : sizeof(*f));
    f->size = size;
    f->notBdr101a = ModelIsBdr101a(Identity()) ? 0 : 1;
    const uint8_t r = device_->ReadAbilities();
    const uint8_t w = device_->WriteAbilities();
    f->cdRRead = r & 0x01;
    f->cdRWrite = w & 0x01;
    f->cdRwRead = (r >> 1) & 1;
    f->cdRwWrite = (w >> 1) & 1;
    f->dvdRomRead = (r >> 3) & 1;
    f->dvdRRead = (r >> 4) & 1;
    f->dvdRWrite = (w >> 4) & 1;
    // DVD-RW reading is taken from the same bit as DVD-R reading.
    f->dvdRwRead = f->dvdRRead;
    f->dvdRamRead = (r >> 5) & 1;
    f->dvdRamWrite = (w >> 5) & 1;

    // d is reused for every query. A failed query leaves the previous feature's bytes in it, so
    // each descriptor test sits inside its own presence check.
    uint8_t d[16] = {};
    if (FeaturePresent(0x001F, d) && (d[6] & 0x01))
        f->dvdRDlRead = 1;
    if (FeaturePresent(0x002F, d)) {
        // Bit 3 of byte 4 sets both dual-layer flags, and bit 1 sets DVD-RW writing.
        if (d[4] & 0x08)
            f->dvdRDlRead = f->dvdRDlWrite = 1;
        f->dvdRwWrite = (d[4] >> 1) & 1;
    }
    struct PlusFeature {
        uint16_t code;
        uint8_t* present;
        uint8_t* write;
    } const plus[] = {{0x002A, &f->dvdPlusRwPresent, &f->dvdPlusRwWrite},
                      {0x003A, &f->dvdPlusRwDlPresent, &f->dvdPlusRwDlWrite},
                      {0x002B, &f->dvdPlusRPresent, &f->dvdPlusRWrite},
                      {0x003B, &f->dvdPlusRDlPresent, &f->dvdPlusRDlWrite}};
    // Each present feature sets its presence field, and bit 0 of descriptor byte 4 sets its
    // writing field. Absent features leave both fields at the cleared 0.
    for (const PlusFeature& p : plus)
        if (FeaturePresent(p.code, d)) {
            *p.present = 1;
            *p.write = d[4] & 0x01;
        }
    // One feature sets all three BD reading flags, and the next sets both BD writing flags.
    if (FeaturePresent(0x0040))
        f->bdRomRead = f->bdRRead = f->bdReRead = 1;
    if (FeaturePresent(0x0041))
        f->bdRWrite = f->bdReWrite = 1;
    if (FeaturePresent(0x0050, d)) {
        f->hdDvdRomRead = 1;
        f->hdDvdRRead = d[4] & 0x01;
        f->hdDvdRamRead = d[6] & 0x01;
    }
    if (FeaturePresent(0x0051, d)) {
        f->hdDvdRWrite = d[4] & 0x01;
        f->hdDvdRamWrite = d[6] & 0x01;
    }
    return QUILLON_OK;
}

uint32_t CQuillon_CdvdBurnerGrabber::MediumClass()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // Drives matching this model are reported as CD-R without asking about the medium.
    if (ModelIsCdd5301(Identity()))
        return QUILLON_MEDIUM_CD_R;
    uint8_t answer[8 + 16] = {};
    // The current profile sits in bytes 6-7 of the feature header. A failed command gives
    // QUILLON_MEDIUM_NONE.
    const QuillonTryResult r = Quillon_Try([&] { device_->GetConfiguration(2, 0x0000, answer, sizeof(answer)); });
    return r.Ok() ? ClassFromProfile(GetBe16(answer + 6)) : uint32_t(QUILLON_MEDIUM_NONE);
}

bool CQuillon_CdvdBurnerGrabber::DiscInformationSupported()
{
    // The probe runs once and its outcome is stored on the device object. Any failure other than
    // the one named below, such as no medium, still counts as supported.
    if (!device_->ReadDiscInformationProbed()) {
        std::vector<uint8_t> answer(kAnswerSize, 0);
        const QuillonTryResult r = Quillon_Try([&] { device_->ReadDiscInformation(answer.data(), kAnswerSize); });
        // Only "invalid operation code" means the command does not exist.
        device_->SetReadDiscInformationProbe(true, !r.IsCheck(0x5, 0x20));
    }
    return device_->ReadDiscInformationSupported();
}

// An optional first phase polls READ DISC INFORMATION until it succeeds, then TEST UNIT READY
// decides the result. Each phase makes up to tries attempts and sleeps sleepMs after each failure.
// With giveUpWithoutMedium, a no-medium answer returns false at once. With 10 tries and 1000 ms,
// each phase waits at most about 10 s plus command time.
bool CQuillon_CdvdBurnerGrabber::WaitForUnit(uint32_t tries, uint32_t sleepMs, bool useDiscInformation,
                                             bool giveUpWithoutMedium)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    IClock& clock = GetClock();
    std::vector<uint8_t> answer(kAnswerSize, 0);
    if (useDiscInformation && DiscInformationSupported()) {
        for (uint32_t i = 0; i < tries; ++i) {
            const QuillonTryResult r = Quillon_Try([&] { device_->ReadDiscInformation(answer.data(), kAnswerSize); });
            if (r.Ok())
                break;
            if (giveUpWithoutMedium && r.NoMedium())
                return false;
            clock.SleepMs(sleepMs);
        }
    }
    for (uint32_t i = 0; i < tries; ++i) {
        const QuillonTryResult r = Quillon_Try([&] { device_->TestUnitReady(); });
        if (r.Ok())
            return true;
        if (giveUpWithoutMedium && r.NoMedium())
            return false;
        clock.SleepMs(sleepMs);
    }
    return false;
}

void CQuillon_CdvdBurnerGrabber::TestUnitReady()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // The wait's result is ignored. The final TEST UNIT READY is not wrapped, so a drive that is
    // still not ready surfaces as that command's failure. DVD-RAM skips the disc-information
    // phase.
    WaitForUnit(10, 1000, MediumClass() != QUILLON_MEDIUM_DVD_RAM, true);
    device_->TestUnitReady();
}

void CQuillon_CdvdBurnerGrabber::GetDiscInformation(QuillonDiscInformation* info)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    std::vector<uint8_t> a(kAnswerSize, 0);
    // A failure here propagates before info is touched. The structure is cleared only after the
    // reply arrives.
    device_->ReadDiscInformation(a.data(), kAnswerSize);
    std::memset(info, 0, sizeof(*info));
    info->filled = 1;
    // For example, a[2] = 0x1E gives discStatus 2, lastSessionState 3 and erasable 1.
    info->discStatus = a[2] & 0x03;
    info->lastSessionState = (a[2] >> 2) & 0x03;
    info->erasable = (a[2] >> 4) & 0x01;
    info->firstTrack = a[3];
    info->sessions = a[4];
    info->firstTrackOfLastSession = a[5];
    info->lastTrackOfLastSession = a[6];
    info->unrestrictedUse = (a[7] >> 5) & 1;
    info->barCodeValid = (a[7] >> 6) & 1;
    info->discIdValid = (a[7] >> 7) & 1;
    info->discType = a[8];
    std::memcpy(info->answer12to23, a.data() + 12, 12);
    std::memcpy(info->barCode, a.data() + 24, 8);
    info->opcTables = a[33];
    // Overwritable media are always open for more data.
    const uint32_t cls = MediumClass();
    if (cls == QUILLON_MEDIUM_DVD_RAM || cls == QUILLON_MEDIUM_DVD_PLUS_RW)
        info->discStatus = 1;
}

uint32_t CQuillon_CdvdBurnerGrabber::GetDiscStatus()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // A known profile answers directly. Otherwise the medium is reported not ready if the unit
    // never becomes ready. It is CD-ROM if disc information fails or shows status 2, CD-RW if the
    // disc is erasable, and CD-R in any other case.
    const uint32_t cls = MediumClass();
    if (cls != QUILLON_MEDIUM_NONE)
        return cls;
    if (!Quillon_Try([&] { TestUnitReady(); }).Ok())
        return QUILLON_MEDIUM_NOT_READY;
    QuillonDiscInformation info;
    if (!Quillon_Try([&] { GetDiscInformation(&info); }).Ok())
        return QUILLON_MEDIUM_CD_ROM;
    if (info.erasable)
        return QUILLON_MEDIUM_CD_RW;
    return info.discStatus == 2 ? QUILLON_MEDIUM_CD_ROM : QUILLON_MEDIUM_CD_R;
}

void CQuillon_CdvdBurnerGrabber::GetWriteCapabilities(uint8_t* tao, uint8_t* sao, uint8_t* daoPq, uint8_t* daoRaw)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const uint32_t status = GetDiscStatus();
    uint8_t results[4] = {1, 1, 1, 1};
    // For the listed medium classes, only the first result stays 1 and nothing is probed.
    // Otherwise each of the four settings is tried through SetWriteParameters, and a rejected
    // setting clears its result, except that the first is kept on DVD-R.
    if ((status >= 4 && status <= 13) || status == 15 || status == 16) {
        results[1] = results[2] = results[3] = 0;
    } else {
        static const uint8_t settings[4][2] = {{1, 8}, {2, 8}, {3, 1}, {3, 3}};
        const uint8_t subheader[4] = {};
        for (int i = 0; i < 4; ++i) {
            const QuillonTryResult r = Quillon_Try(
                [&] { SetWriteParameters(settings[i][0], settings[i][1], 4, false, false, 0, subheader, false); });
            if (!r.Ok() && !(i == 0 && status == QUILLON_MEDIUM_DVD_R))
                results[i] = 0;
        }
    }
    uint8_t* outs[4] = {tao, sao, daoPq, daoRaw};
    for (int i = 0; i < 4; ++i)
        if (outs[i])
            *outs[i] = results[i];
}

void CQuillon_CdvdBurnerGrabber::SendOPC()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    device_->SendOpcInformation(true, nullptr, 0);
}

void CQuillon_CdvdBurnerGrabber::Eject()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // Waits one second before ejecting. Models matching ModelEjectsWithParameters first get write
    // parameters set and then stop the unit with the immediate flag.
    GetClock().SleepMs(1000);
    bool immed = false;
    if (ModelEjectsWithParameters(Identity())) {
        const uint8_t subheader[4] = {};
        SetWriteParameters(1, 8, 4, false, false, 0, subheader, false);
        immed = true;
    }
    device_->StartStopUnit(immed, false, true);
}
