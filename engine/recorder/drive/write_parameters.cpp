// The write parameters mode page 05h (MMC-5 §7.5) and buffer-underrun
// protection (page 05h BUFE, or the vendor page 30h where a drive has it).
#include "drive/cquillon_cdvdburnergrabber.h"

#include "common/cquillon_exception.h"
#include "drive/quillon_try.h"
#include "mmc/mmc_bytes.h"
#include "mmc/mode_page.h"

#include <cstring>
#include <vector>

using namespace Quillon;

namespace {

constexpr uint16_t kAnswerSize = 4096;

// Moves the page of a MODE SENSE(10) answer right behind a zeroed header, as
// MODE SELECT(10) takes it, and returns it.
uint8_t* PageForSelect(std::vector<uint8_t>& a)
{
    const uint8_t* page = ModePageOf(a);
    const size_t descriptors = static_cast<size_t>(page - (a.data() + 8));
    if (descriptors)
        std::memmove(a.data() + 8, page, a.size() - 8 - descriptors);
    std::memset(a.data(), 0, 8);
    return a.data() + 8;
}

} // namespace

void CQuillon_CdvdBurnerGrabber::SetWriteParameters(uint8_t writeType, uint8_t dataBlockType, uint8_t trackMode,
                                                    bool testWrite, bool multisession, uint8_t sessionFormat,
                                                    const uint8_t subheader[4], bool linkSizeValid)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    std::vector<uint8_t> a(kAnswerSize, 0);
    device_->ModeSense10(true, 0x05, 0, a.data(), kAnswerSize);
    uint8_t* page = PageForSelect(a);
    page[0] = 0x05;
    const bool bufe = bup_ && !ModelClearsBufe(Identity());
    page[2] = static_cast<uint8_t>((writeType & 0x0F) | (testWrite ? 0x10 : 0) | (linkSizeValid ? 0x20 : 0) |
                                   (bufe ? 0x40 : 0));
    page[3] = static_cast<uint8_t>((trackMode & 0x0F) | (multisession ? 0xC0 : 0));
    page[4] = dataBlockType & 0x0F;
    page[5] = linkSizeValid ? 16 : 0;
    page[8] = sessionFormat;
    if (subheader)
        std::memcpy(page + 48, subheader, 4);
    device_->ModeSelect10(true, a.data(), static_cast<uint16_t>(page[1] + 10));
    device_->ModeSense10(true, 0x05, 0, a.data(), kAnswerSize);
}

void CQuillon_CdvdBurnerGrabber::RestoreDefaultWriteParameters()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    std::vector<uint8_t> a(kAnswerSize, 0);
    device_->ModeSense10(true, 0x05, 2, a.data(), kAnswerSize);
    uint8_t* page = PageForSelect(a);
    page[0] = 0x05;
    if ((page[2] & 0x0F) == 0 && ModelDefaultPacketToTao(Identity()) && MediumClass() < QUILLON_MEDIUM_DVD_ROM)
        page[2] = static_cast<uint8_t>((page[2] & 0xF0) | 0x01);
    SelectDefaultWritePage(a, page);
    device_->ModeSense10(true, 0x05, 0, a.data(), kAnswerSize);
}

void CQuillon_CdvdBurnerGrabber::SelectDefaultWritePage(std::vector<uint8_t>& answer, uint8_t* page)
{
    // A drive may refuse the write type of its own defaults for the medium
    // in it (track at once on DVD-R and DVD-RW, 5/26/00): the page then goes
    // in with incremental writing, which every such drive takes. Writers set
    // their own write type later.
    const uint16_t length = static_cast<uint16_t>(page[1] + 10);
    if (!Quillon_UnlessCheck(0x5, 0x26, [&] { device_->ModeSelect10(true, answer.data(), length); })) {
        page[2] = static_cast<uint8_t>(page[2] & ~0x0F);
        device_->ModeSelect10(true, answer.data(), length);
    }
}

void CQuillon_CdvdBurnerGrabber::GetBUP(uint8_t* enabled, uint8_t* supported)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    std::vector<uint8_t> a(kAnswerSize, 0);
    uint8_t isSupported = 0;
    uint8_t isEnabled = 0;
    // Most MMC drives have no page 30h: then pages 2Ah and 05h answer alone.
    const bool page30 = Quillon_UnlessAbsent([&] { device_->ModeSense10(true, 0x30, 2, a.data(), kAnswerSize); });
    if (page30)
        isSupported = PageForSelect(a)[2] & 0x01;
    if (!isSupported) {
        device_->ModeSense10(true, 0x2A, 2, a.data(), kAnswerSize);
        isSupported = (PageForSelect(a)[4] >> 7) & 1;
    }
    if (page30) {
        device_->ModeSense10(true, 0x30, 0, a.data(), kAnswerSize);
        isEnabled = PageForSelect(a)[3] & 0x01;
    }
    if (!isEnabled) {
        device_->ModeSense10(true, 0x05, 0, a.data(), kAnswerSize);
        isEnabled = (PageForSelect(a)[2] >> 6) & 1;
    }
    if (enabled)
        *enabled = isEnabled;
    if (supported)
        *supported = isSupported;
}

void CQuillon_CdvdBurnerGrabber::SetBUP(uint8_t enable)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    std::vector<uint8_t> a(kAnswerSize, 0);
    // Most MMC drives have no page 30h; then page 05h alone carries the switch.
    Quillon_UnlessAbsent([&] {
        device_->ModeSense10(true, 0x30, 2, a.data(), kAnswerSize);
        uint8_t* page = PageForSelect(a);
        page[0] = 0x30;
        page[2] |= 0x01;
        page[3] = static_cast<uint8_t>((page[3] & ~0x01) | (enable ? 0x01 : 0));
        device_->ModeSelect10(true, a.data(), static_cast<uint16_t>(page[1] + 10));
    });
    std::fill(a.begin(), a.end(), 0);
    device_->ModeSense10(true, 0x05, 2, a.data(), kAnswerSize);
    uint8_t* page = PageForSelect(a);
    page[0] = 0x05;
    const bool bufe = enable && !ModelClearsBufe(Identity());
    page[2] = static_cast<uint8_t>((page[2] & ~0x40) | (bufe ? 0x40 : 0));
    SelectDefaultWritePage(a, page);
    bup_ = enable != 0;
}
