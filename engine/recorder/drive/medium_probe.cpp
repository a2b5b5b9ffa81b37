// Track state of the loaded medium (MMC-5 §6.27), by medium class: the
// sequential media are asked, DVD-RW answers are made incremental, and the
// overwritable media are answered from their formatted capacity and the
// volume found on them.
#include "drive/cquillon_cdvdburnergrabber.h"

#include "common/cquillon_exception.h"
#include "drive/quillon_try.h"
#include "mmc/mmc_bytes.h"

#include <cstring>
#include <vector>

using namespace Quillon;

namespace {

constexpr uint16_t kAnswerSize = 4096;
constexpr uint32_t kTrackAnswerSize = 36;

bool IsSequentialByNumber(uint32_t cls)
{
    switch (cls) {
    case QUILLON_MEDIUM_DVD_ROM: case QUILLON_MEDIUM_DVD_R: case QUILLON_MEDIUM_DVD_RW_RO:
    case QUILLON_MEDIUM_DVD_RW_SEQ: case QUILLON_MEDIUM_DVD_PLUS_R: case QUILLON_MEDIUM_DVD_PLUS_R_DL:
    case QUILLON_MEDIUM_DVD_R_DL: case QUILLON_MEDIUM_BD_R:
        return true;
    default:
        return false;
    }
}

bool IsOverwritable(uint32_t cls)
{
    return cls == QUILLON_MEDIUM_DVD_RAM || cls == QUILLON_MEDIUM_DVD_PLUS_RW || cls == QUILLON_MEDIUM_BD_RE;
}

} // namespace

uint32_t CQuillon_CdvdBurnerGrabber::FormatCapacity(bool* formatted)
{
    std::vector<uint8_t> a(kAnswerSize, 0);
    device_->ReadFormatCapacities(a.data(), kAnswerSize);
    // First the current/maximum descriptor; a list longer than one
    // descriptor names the formattable capacity second.
    const uint8_t listLength = a[3];
    const uint8_t* first = a.data() + 4;
    if (formatted)
        *formatted = (first[4] & 0x03) == 0x02;
    return listLength < 9 ? GetBe32(first) : GetBe32(first + 8);
}

uint32_t CQuillon_CdvdBurnerGrabber::MediumCapacity()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const uint32_t cls = MediumClass();
    const bool dvd = (cls >= QUILLON_MEDIUM_DVD_ROM && cls <= QUILLON_MEDIUM_DVD_PLUS_RW) ||
                     cls == QUILLON_MEDIUM_DVD_PLUS_R || cls == QUILLON_MEDIUM_DVD_PLUS_R_DL ||
                     cls == QUILLON_MEDIUM_DVD_R_DL;
    if (!dvd)
        return 0;
    uint32_t capacity = 0;
    Quillon_Try([&] {
        std::vector<uint8_t> a(kAnswerSize, 0);
        device_->ReadFormatCapacities(a.data(), kAnswerSize);
        // The current/maximum descriptor, unless it says no medium (11b).
        if (a[3] >= 8 && (a[4 + 4] & 0x03) != 0x03)
            capacity = GetBe32(a.data() + 4);
    });
    if (IsSequentialByNumber(cls)) {
        Quillon_Try([&] {
            std::vector<uint8_t> disc(kAnswerSize, 0);
            device_->ReadDiscInformation(disc.data(), kAnswerSize);
            uint8_t a[kTrackAnswerSize] = {};
            ReadRawTrackInformation(disc[6], a);
            const uint64_t end = static_cast<uint64_t>(GetBe32(a + 8)) + GetBe32(a + 24);
            if (end > capacity && end <= 0xFFFFFFFFull)
                capacity = static_cast<uint32_t>(end);
        });
    }
    return capacity;
}

void CQuillon_CdvdBurnerGrabber::ReadRawTrackInformation(uint32_t trackNumber, uint8_t* answer)
{
    device_->ReadTrackInformation(1, trackNumber, answer, kTrackAnswerSize);
}

void CQuillon_CdvdBurnerGrabber::BuildOverwritableTrack(uint32_t trackNumber, uint8_t* a)
{
    std::memset(a, 0, kTrackAnswerSize);
    bool formatted = false;
    std::vector<uint8_t> caps(kAnswerSize, 0);
    device_->ReadFormatCapacities(caps.data(), kAnswerSize);
    const uint8_t* first = caps.data() + 4;
    formatted = (first[4] & 0x03) == 0x02;
    const uint32_t capacity = formatted ? GetBe32(first) : 0;
    auto answer = [a](uint32_t track, uint32_t nwa, uint32_t freeBlocks) {
        a[2] = static_cast<uint8_t>(track);
        a[3] = static_cast<uint8_t>(track);
        a[6] = 0x40; // blank
        a[7] = 0x01; // next writable address valid
        PutBe32(a + 8, nwa);
        PutBe32(a + 12, nwa);
        PutBe32(a + 16, freeBlocks);
    };
    if (capacity) {
        std::vector<uint8_t> block(2048, 0);
        device_->Read10(true, 16, 1, block.data(), 2048);
        if (std::memcmp(block.data() + 1, "CD001", 5) == 0) {
            // A volume is there: the session grows in place behind it.
            const uint32_t volume = block[80] | (block[81] << 8) | (block[82] << 16) | (uint32_t(block[83]) << 24);
            if (trackNumber == 2 || trackNumber == 255) {
                answer(2, volume, capacity > volume ? capacity - volume : 0);
                return;
            }
        } else if (trackNumber == 1 || trackNumber == 255) {
            answer(1, 0, capacity);
            return;
        }
    } else if (trackNumber == 1 || trackNumber == 255) {
        answer(1, 0, GetBe32(first));
        return;
    }
    QUILLON_THROW(QUILLON_ERR_BAD_TRACK, 0,
                  "CQuillon_CdvdBurnerGrabber::ReadTrackInformationForDVDPLUSRWOrDVDRAMOrBDRE(): EXITing with "
                  "failure, track number %d is bad",
                  static_cast<int>(trackNumber));
}

void CQuillon_CdvdBurnerGrabber::ReadTrackInformation(uint32_t trackNumber, QuillonTrackInformation* track)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // Some drives report the next writable address only for the write type
    // in force, so track at once is set first. Others refuse that write type
    // on DVD-R and DVD-RW (5/26/00): incremental then, and when that is
    // refused too, the type in force; the track is read in any case.
    const uint8_t subheader[4] = {};
    if (!Quillon_Try([&] { SetWriteParameters(1, 8, 4, false, false, 0, subheader, false); }).Ok())
        Quillon_Try([&] { SetWriteParameters(0, 8, 4, false, false, 0, subheader, false); });
    const uint32_t cls = MediumClass();
    uint8_t a[kTrackAnswerSize] = {};
    if (IsSequentialByNumber(cls)) {
        if (trackNumber == 255) {
            std::vector<uint8_t> disc(kAnswerSize, 0);
            device_->ReadDiscInformation(disc.data(), kAnswerSize);
            trackNumber = disc[6];
            currentTrack_ = trackNumber;
        }
        ReadRawTrackInformation(trackNumber, a);
    } else if (IsOverwritable(cls)) {
        BuildOverwritableTrack(trackNumber, a);
    } else {
        ReadRawTrackInformation(trackNumber, a);
    }
    if ((cls == QUILLON_MEDIUM_DVD_RW_RO || cls == QUILLON_MEDIUM_DVD_RW_SEQ) && (a[6] & 0x20) &&
        !(a[6] & 0x40) && GetBe32(a + 20) >= 1) {
        // A fixed-packet DVD-RW is written like an incremental track.
        const uint32_t capacity = FormatCapacity(nullptr);
        const uint32_t nwa = GetBe32(a + 20);
        a[6] = static_cast<uint8_t>((a[6] & ~0x20) | 0x40);
        a[7] |= 0x01;
        PutBe32(a + 12, nwa);
        PutBe32(a + 16, capacity > nwa ? capacity - nwa : 0);
        PutBe32(a + 20, 0);
        PutBe32(a + 24, capacity);
    }
    std::memset(track, 0, sizeof(*track));
    track->valid = 1;
    track->trackNumber = a[2];
    track->sessionNumber = a[3];
    track->trackMode = a[5] & 0x0F;
    track->copy = (a[5] >> 4) & 1;
    track->damage = (a[5] >> 5) & 1;
    track->dataMode = a[6] & 0x0F;
    track->fixedPacket = (a[6] >> 4) & 1;
    track->packet = (a[6] >> 5) & 1;
    track->blank = (a[6] >> 6) & 1;
    track->reservedTrack = (a[6] >> 7) & 1;
    track->nextWritableValid = a[7] & 0x01;
    track->trackStart = GetBe32(a + 8);
    track->nextWritable = GetBe32(a + 12);
    track->freeBlocks = GetBe32(a + 16);
    track->fixedPacketSize = GetBe32(a + 20);
}
