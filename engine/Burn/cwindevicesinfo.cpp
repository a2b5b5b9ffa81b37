/*
 * Opens a drive through the recording library and gathers what the burn code reads from it: drive
 * identity, capability flags, write abilities, medium class, blank state, volume label, used and
 * free sizes, erase methods and a list of named write speeds. Open creates a burner object with an
 * empty progress callback, then ReadProperties and ReadDisc fill the fields in that order, and
 * ReadDisc ends with ReadSpeeds. Any throw makes Open return false with the error pending. The
 * burner object stays held until ReleaseBurner or Close, while Eject uses a short-lived object of
 * its own.
 */
#include "cwindevicesinfo.h"

#include "base_exception.h"
#include "kalvo_log.h"
#include "quillon_clock.h"

#include <algorithm>
#include <cstring>

namespace AVBased {

namespace {

const char kSource[] = "Burn\\CWinDevicesInfo";

// Rewritable media whose used size is known only from their volume: an
// empty free size means "the rest of a single-layer disc".
constexpr double kSingleLayerBytes = 4702989189.0;
// Up to 20 s for a disc to become ready after it was put in.
constexpr int kReadyTries = 200;

// The device info needs no progress, so it registers this empty callback.
void NoProgress(uint32_t, void*, void*, void*) {}

// Capability bytes from the features record: the record offset of each byte
// (0: always 0).
const uint8_t kFromFeatures[CWinDevicesInfo::kCapabilityCount] = {19, 0,  11, 13, 15, 17, 21, 23, 25, 27,
                                                                  18, 9,  10, 12, 14, 16, 20, 22, 24, 24};

// The same set of classes that ReadSpeeds treats as DVD; ReadDisc's retry loop stops on any of
// them, or on class 4.
bool IsRecordableDvd(uint32_t cls)
{
    switch (cls) {
    case 5: case 6: case 7: case 8: case 9: case 13: case 15: case 16:
        return true;
    default:
        return false;
    }
}

} // namespace

// Sorted by rate in ascending order; SpeedName's search between neighbours and ReadSpeeds' skip of
// rates at or below the last one both rely on that order.
const std::vector<std::pair<uint32_t, const char*>>& CWinDevicesInfo::SpeedNames()
{
    static const std::vector<std::pair<uint32_t, const char*>> names = {
        {1385, "1.0x"}, {2770, "2.0x"},  {3324, "2.4x"},   {4155, "3.0x"},   {5540, "4.0x"},
        {6925, "5.0x"}, {8310, "6.0x"}, {11080, "8.0x"}, {16620, "12.0x"}, {22160, "16.0x"}};
    return names;
}

// Finds the pair of neighbours around kbps and returns the nearer name, with a tie going to the
// lower one. For example, 3000 lies between 2770 and 3324 and is 230 from the lower and 324 from
// the upper, so it gives "2.0x".
const char* CWinDevicesInfo::SpeedName(uint32_t kbps)
{
    const auto& names = SpeedNames();
    for (size_t i = 0; i + 1 < names.size(); ++i) {
        const uint32_t lo = names[i].first;
        const uint32_t hi = names[i + 1].first;
        if (kbps >= lo && kbps <= hi)
            return kbps - lo <= hi - kbps ? names[i].second : names[i + 1].second;
    }
    // Rates below 1385 or above 22160 have no name.
    return nullptr;
}

CWinDevicesInfo::CWinDevicesInfo() = default;

CWinDevicesInfo::~CWinDevicesInfo()
{
    Close();
}

// Resets every read field but leaves burner_ alone; ReleaseBurner handles that.
void CWinDevicesInfo::Clear()
{
    deviceName_.clear();
    driveText_.clear();
    eraseList_.clear();
    speedList_.clear();
    vendor_[0] = product_[0] = revision_[0] = 0;
    bufferSize_ = 0;
    std::memset(capabilities_, 0, sizeof(capabilities_));
    std::memset(writeAbilities_, 0, sizeof(writeAbilities_));
    mediumClass_ = kNoMedium;
    usedSize_ = freeSize_ = 0;
    volumeLabel_.clear();
    blank_ = 0;
}

void CWinDevicesInfo::ReleaseBurner()
{
    Quillon_ObjectDestroy(&burner_);
}

void CWinDevicesInfo::Close()
{
    ReleaseBurner();
    Clear();
}

// byDeviceName chooses whether text is a device name or a drive text. With a device name,
// ReadProperties looks up the drive text.
bool CWinDevicesInfo::Open(const char* text, uint8_t byDeviceName)
{
    try {
        if (!text)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        ReleaseBurner();
        Clear();
        // The call's result is not checked; only a null handle fails the open.
        Library([&](char* t, uint32_t n, uint32_t* s, ScsiFailureInfo* f) {
            return Quillon_CdvdBurnerGrabber_Create(&burner_, t, n, s, f, NoProgress, this, text, 1);
        });
        if (!burner_)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        if (byDeviceName)
            deviceName_ = text;
        else
            driveText_ = text;
        ReadProperties();
        ReadDisc();
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

void CWinDevicesInfo::ReadProperties()
{
    Quillon_CdvdBurnerGrabber_GetDeviceInformation(burner_, vendor_, product_, revision_, &bufferSize_);
    if (driveText_.empty()) {
        char node[1024] = {};
        if (Quillon_GetDeviceNameFromDrive(deviceName_.c_str(), node) != 0)
            KALVO_THROW(KALVO_ERR_FAILED,
                        KalvoBased::StringFormat("Get Device Lable failed, Device Name %s", deviceName_.c_str()),
                        kSource);
        driveText_ = node;
    }

    QuillonFeatures features;
    std::memset(&features, 0, sizeof(features));
    features.size = 46;
    // When the features record is read, each capability byte is copied from it through
    // kFromFeatures. Otherwise the supported-media and capability queries fill the same 20 slots
    // from the fallback table.
    if (Quillon_CdvdBurnerGrabber_GetFeatures(burner_, &features) == 0) {
        const uint8_t* record = reinterpret_cast<const uint8_t*>(&features);
        for (size_t i = 0; i < kCapabilityCount; ++i)
            capabilities_[i] = kFromFeatures[i] ? record[kFromFeatures[i]] : 0;
    } else {
        uint8_t m[10] = {};
        uint8_t c[6] = {};
        Quillon_CdvdBurnerGrabber_GetSupportedMedia(burner_, &m[0], &m[1], &m[2], &m[3], &m[4], &m[5], &m[6], &m[7],
                                                    &m[8], &m[9]);
        Quillon_CdvdBurnerGrabber_GetCapabilities(burner_, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5]);
        const uint8_t dvdRomRead = m[2], dvdRRead = m[3], dvdRamRead = m[4], dvdRWrite = m[8], dvdRamWrite = m[9];
        const uint8_t plusRw = c[0], plusR = c[1], plusRDl = c[2], plusRwWrite = c[3], plusRWrite = c[4],
                      plusRDlWrite = c[5];
        const uint8_t fallback[kCapabilityCount] = {dvdRamWrite, 0,          dvdRWrite,  plusRDlWrite, plusRwWrite,
                                                    0,           plusRwWrite, 0,         plusRWrite,   plusRDlWrite,
                                                    dvdRamRead,  dvdRomRead, dvdRRead,   plusRDl,      plusRw,
                                                    0,           plusRw,     0,          plusR,        plusRDl};
        std::memcpy(capabilities_, fallback, sizeof(capabilities_));
    }
    // A nonzero value in any of slots 2, 3, 4, 6, 8 or 9 counts as a write capability; without
    // one, Open fails with a warning.
    const uint8_t writeBytes[] = {2, 3, 4, 6, 8, 9};
    bool writes = false;
    for (uint8_t b : writeBytes)
        writes = writes || capabilities_[b];
    if (!writes)
        KALVO_THROW(KALVO_ERR_FAILED, "War: Device dont support write property", kSource);

    uint8_t w[4] = {};
    // When this call fails, writeAbilities_ stays zero, and Burn then fails to match every write
    // mode.
    if (Library([&](char* t, uint32_t n, uint32_t* s, ScsiFailureInfo* f) {
            return Quillon_CdvdBurnerGrabber_GetWriteCapabilities(burner_, t, n, s, f, &w[0], &w[1], &w[2], &w[3]);
        }) == 0)
        std::memcpy(writeAbilities_, w, sizeof(w));
}

void CWinDevicesInfo::ReadDisc()
{
    mediumClass_ = Quillon_CdvdBurnerGrabber_GetDiscStatus(burner_);
    // A disc that was just inserted may first report another class.
    for (int i = 0; i < 5 && mediumClass_ != 4 && !IsRecordableDvd(mediumClass_); ++i) {
        Quillon::GetClock().SleepMs(100);
        mediumClass_ = Quillon_CdvdBurnerGrabber_GetDiscStatus(burner_);
    }
    // With no medium, the fields stay as Clear left them: not blank, both sizes 0 and no speeds.
    if (mediumClass_ == kNoMedium || mediumClass_ == 0)
        return;
    // A disc just put in is seen before it is ready; its information read
    // then fails and a blank disc would pass for a used one. Wait for it as
    // a unit wait does (the sleeps go through the clock).
    for (int i = 0; i < kReadyTries && Library([&](char* t, uint32_t n, uint32_t* s, ScsiFailureInfo* f) {
                                           return Quillon_CdvdBurnerGrabber_TestUnitReady(burner_, t, n, s, f);
                                       }) != 0;
         ++i)
        Quillon::GetClock().SleepMs(100);

    QuillonDiscInformation disc;
    std::memset(&disc, 0, sizeof(disc));
    const bool haveDisc = Library([&](char* t, uint32_t n, uint32_t* s, ScsiFailureInfo* f) {
                              return Quillon_CdvdBurnerGrabber_GetDiscInformation(burner_, t, n, s, f, &disc);
                          }) == 0;
    QuillonTrackInformation track;
    std::memset(&track, 0, sizeof(track));
    const bool haveTrack = Library([&](char* t, uint32_t n, uint32_t* s, ScsiFailureInfo* f) {
                               return Quillon_CdvdBurnerGrabber_ProbeMedia(burner_, t, n, s, f, 255, &track);
                           }) == 0;
    const bool emptyTrack = haveTrack && track.nextWritableValid && track.nextWritable == 0;
    // The disc is blank when its status is 0, or when the track probe gives a valid next writable
    // address of 0.
    blank_ = (haveDisc && disc.discStatus == 0) || emptyTrack ? 1 : 0;

    if (!blank_) {
        char label[256] = {};
        if (Library([&](char* t, uint32_t n, uint32_t* s, ScsiFailureInfo* f) {
                return Quillon_CdvdBurnerGrabber_ReadVolumeLabel(burner_, t, n, s, f, label, sizeof(label));
            }) == 0)
            volumeLabel_ = label;
    }

    // Used size. The table of contents of a DVD holds one track covering the
    // recorded volume: its end is the used size.
    Quillon_SetTocReadFlag(1);
    QuillonToc toc;
    const bool haveToc = Library([&](char* t, uint32_t n, uint32_t* s, ScsiFailureInfo* f) {
                             return Quillon_CdvdBurnerGrabber_ReadTOC(burner_, t, n, s, f, &toc);
                         }) == 0 &&
                         toc.trackCount > 0;
    // On a DVD the used size is (lastLba + 1) × 2048; for example, lastLba 99 gives 204,800 bytes.
    auto tocUsed = [&]() -> double {
        if (toc.dvd)
            return (static_cast<double>(toc.tracks[0].lastLba) + 1) * 2048.0;
        // CD: the start of the last track (the one before it on the
        // classes that end in an open track), never below the first.
        int index = toc.trackCount - 1;
        if ((mediumClass_ == 5 || mediumClass_ == 13) && index > 0)
            --index;
        return static_cast<double>(toc.tracks[index].startLba) * 2048.0;
    };
    const uint8_t status = haveDisc ? disc.discStatus : 0;
    // Status 1 and classes 7 and 8 prefer an empty track, then the table of contents, then the
    // next writable address. Status 2 uses the table of contents only, and any other status leaves
    // the used size at 0.
    if (status == 1 || mediumClass_ == 7 || mediumClass_ == 8) {
        if (emptyTrack)
            usedSize_ = 0;
        else if (haveToc)
            usedSize_ = tocUsed();
        else if (haveTrack)
            usedSize_ = static_cast<double>(track.nextWritable) * 2048.0;
    } else if (status == 2 && haveToc) {
        usedSize_ = tocUsed();
    }

    // The free size is the probed free blocks × 2048, or 0 when the probe fails.
    freeSize_ = haveTrack ? static_cast<double>(track.freeBlocks) * 2048.0 : 0;
    const bool rewritable = mediumClass_ == 7 || mediumClass_ == 8 || mediumClass_ == 9;
    // The used and free sizes above need not add up to the medium: a
    // reserved track, an incremental track left open, an old volume on a
    // rewritable disc each make them miss or overlap, and the capacity is
    // what the burn task measures an image against. With the medium's own
    // capacity known, the free size of a rewritable disc is what its volume
    // leaves, and the used size of any other disc is what it cannot write.
    uint32_t blocks = 0;
    Library([&](char* t, uint32_t n, uint32_t* s, ScsiFailureInfo* f) {
        return Quillon_CdvdBurnerGrabber_GetMediumCapacity(burner_, t, n, s, f, &blocks);
    });
    const double capacity = static_cast<double>(blocks) * 2048.0;
    // For example, with a capacity of 1000 blocks (2,048,000 bytes), a rewritable disc reading
    // 3,000,000 bytes used is clamped to full with 0 free. A write-once disc with 500 free blocks
    // gets 1,024,000 bytes used.
    if (capacity > 0 && rewritable) {
        usedSize_ = std::min(usedSize_, capacity);
        freeSize_ = capacity - usedSize_;
    } else if (capacity > 0) {
        freeSize_ = std::min(freeSize_, capacity);
        usedSize_ = capacity - freeSize_;
    } else if (rewritable && !blank_ && freeSize_ == 0 && usedSize_ + freeSize_ < kSingleLayerBytes) {
        freeSize_ = kSingleLayerBytes - usedSize_;
    }

    ReadSpeeds();
    // Erase methods 0 and 1 are offered only on classes 7, 8 and 9.
    if (rewritable)
        eraseList_ = {0, 1};
}

// Runs only on DVD classes and only when a first speed query works. It sets each named rate in
// ascending order, reads back the drive's current write speed, and keeps each distinct speed that
// has a name.
void CWinDevicesInfo::ReadSpeeds()
{
    const bool dvd = (mediumClass_ >= 5 && mediumClass_ <= 9) || mediumClass_ == 13 || mediumClass_ == 15 ||
                     mediumClass_ == 16;
    uint32_t probe[4] = {};
    if (!dvd || Library([&](char* t, uint32_t n, uint32_t* s, ScsiFailureInfo* f) {
                    return Quillon_CdvdBurnerGrabber_GetSpeeds(burner_, t, n, s, f, &probe[0], &probe[1], &probe[2],
                                                               &probe[3]);
                }) != 0)
        return;
    uint32_t last = 0;
    for (const auto& entry : SpeedNames()) {
        const uint32_t rate = entry.first;
        if (rate <= last)
            continue;
        const uint32_t previous = last;
        if (Library([&](char* t, uint32_t n, uint32_t* s, ScsiFailureInfo* f) {
                return Quillon_CdvdBurnerGrabber_SetSpeeds(burner_, t, n, s, f, 0xFFFF, rate);
            }) != 0) {
            // A rate the drive refuses still becomes last, so later rates at or below it are
            // skipped.
            last = rate;
            continue;
        }
        uint32_t s[4] = {};
        uint32_t actual = rate;
        if (Library([&](char* t, uint32_t n, uint32_t* st, ScsiFailureInfo* f) {
                return Quillon_CdvdBurnerGrabber_GetSpeeds(burner_, t, n, st, f, &s[0], &s[1], &s[2], &s[3]);
            }) == 0 &&
            s[2] != 0)
            actual = s[2];
        // When the read-back speed equals the previous one, the drive did not change speed and the
        // entry is skipped.
        last = actual;
        if (actual == previous)
            continue;
        const char* name = SpeedName(actual);
        if (!name)
            continue;
        bool known = false;
        for (const auto& e : speedList_)
            known = known || e.first == actual;
        // A speed already listed, reached from another rate, is added only once.
        if (!known)
            speedList_.emplace_back(actual, name);
    }
}

// Creates its own burner object, ejects, and destroys the object before returning, so the held
// burner_ is not touched. The create result is judged only by the handle.
bool CWinDevicesInfo::Eject(const char* text)
{
    try {
        if (!text)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        QUILLON_HANDLE handle = nullptr;
        Library([&](char* t, uint32_t n, uint32_t* s, ScsiFailureInfo* f) {
            return Quillon_CdvdBurnerGrabber_Create(&handle, t, n, s, f, NoProgress, this, text, 1);
        });
        if (!handle)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        const uint32_t result = Library([&](char* t, uint32_t n, uint32_t* s, ScsiFailureInfo* f) {
            return Quillon_CdvdBurnerGrabber_Eject(handle, t, n, s, f);
        });
        Quillon_ObjectDestroy(&handle);
        return result == 0;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

} // namespace AVBased
