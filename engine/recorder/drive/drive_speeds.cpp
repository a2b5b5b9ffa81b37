// Read and write speeds in kilobytes per second: SET CD SPEED on CD media,
// SET STREAMING on the others (MMC-5 §6.37, §6.39), read back from the
// capabilities page 2Ah and refined by GET PERFORMANCE (§6.8).
#include "drive/cquillon_cdvdburnergrabber.h"

#include "drive/quillon_try.h"
#include "mmc/mmc_bytes.h"
#include "mmc/mode_page.h"

#include <algorithm>
#include <vector>

using namespace Quillon;

namespace {

constexpr uint16_t kAnswerSize = 4096;
// The end of a single-layer DVD when the drive names none.
constexpr uint32_t kDefaultEndLba = 2298495;
constexpr uint32_t kDescriptorSize = 16;

struct PerformanceScan {
    uint32_t maxRead = 0;
    uint32_t maxWrite = 0;
};

// Descriptors of a GET PERFORMANCE answer: its 8-byte header says how many.
uint32_t DescriptorCount(const std::vector<uint8_t>& a)
{
    const uint32_t dataLength = GetBe32(a.data());
    const uint32_t bytes = dataLength > 4 ? dataLength - 4 : 0;
    return std::min<uint32_t>(bytes / kDescriptorSize, static_cast<uint32_t>((a.size() - 8) / kDescriptorSize));
}

} // namespace

void CQuillon_CdvdBurnerGrabber::SetSpeeds(uint32_t readKbps, uint32_t writeKbps)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (MediumClass() < QUILLON_MEDIUM_DVD_ROM) {
        device_->SetCdSpeed(static_cast<uint16_t>(std::min<uint32_t>(readKbps, 0xFFFF)),
                            static_cast<uint16_t>(std::min<uint32_t>(writeKbps, 0xFFFF)));
        return;
    }
    std::vector<uint8_t> a(8 + kDescriptorSize, 0);
    device_->GetPerformance(0, 0, 1, 3, a.data(), static_cast<uint32_t>(a.size()));
    uint32_t endLba = DescriptorCount(a) >= 1 ? GetBe32(a.data() + 8 + 4) : 0;
    if (endLba == 0)
        endLba = kDefaultEndLba;
    uint8_t d[28] = {};
    PutBe32(d + 8, endLba);
    PutBe32(d + 12, readKbps);
    PutBe32(d + 16, 1000);
    PutBe32(d + 20, writeKbps);
    PutBe32(d + 24, 1000);
    device_->SetStreaming(d, sizeof(d));
}

void CQuillon_CdvdBurnerGrabber::GetSpeeds(uint32_t* currentRead, uint32_t* maximumRead, uint32_t* currentWrite,
                                           uint32_t* maximumWrite)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    std::vector<uint8_t> a(kAnswerSize, 0);
    device_->ModeSense10(true, 0x2A, 0, a.data(), kAnswerSize);
    const uint8_t* page = ModePageOf(a);
    uint32_t curRead = GetBe16(page + 14);
    uint32_t maxRead = GetBe16(page + 8);
    uint32_t maxWrite = GetBe16(page + 18);
    uint32_t curWrite = GetBe16(page + 20);

    if (MediumClass() > QUILLON_MEDIUM_CD_RW) {
        const uint16_t most = 50;
        std::vector<uint8_t> p(8 + most * kDescriptorSize, 0);
        PerformanceScan nominal, descriptors;
        // Nominal performance: the largest end performance, reading and writing.
        for (uint8_t dataType : {uint8_t(0x10), uint8_t(0x14)}) {
            std::fill(p.begin(), p.end(), 0);
            if (!Quillon_Try([&] { device_->GetPerformance(dataType, 0, most, 0, p.data(), uint32_t(p.size())); }).Ok())
                continue;
            uint32_t& best = dataType == 0x10 ? nominal.maxRead : nominal.maxWrite;
            for (uint32_t i = 0; i < DescriptorCount(p); ++i)
                best = std::max(best, GetBe32(p.data() + 8 + i * kDescriptorSize + 12));
        }
        std::fill(p.begin(), p.end(), 0);
        if (Quillon_Try([&] { device_->GetPerformance(0, 0, most, 3, p.data(), uint32_t(p.size())); }).Ok())
            for (uint32_t i = 0; i < DescriptorCount(p); ++i) {
                const uint8_t* d = p.data() + 8 + i * kDescriptorSize;
                descriptors.maxRead = std::max(descriptors.maxRead, GetBe32(d + 8));
                descriptors.maxWrite = std::max(descriptors.maxWrite, GetBe32(d + 12));
            }
        if (nominal.maxRead)
            maxRead = nominal.maxRead;
        if (nominal.maxWrite)
            maxWrite = nominal.maxWrite;
        // Most drives report the page speeds of CD writing here; their
        // write-speed descriptors are the truth for DVD.
        if (!ModelKeepsPageSpeeds(Identity())) {
            if (descriptors.maxRead)
                curRead = maxRead = descriptors.maxRead;
            if (descriptors.maxWrite)
                curWrite = descriptors.maxWrite;
        }
        const uint32_t largestWrite = std::max(nominal.maxWrite, descriptors.maxWrite);
        if (largestWrite)
            maxWrite = largestWrite & 0xFFFF;
    }
    if (currentRead)
        *currentRead = curRead;
    if (maximumRead)
        *maximumRead = maxRead;
    if (currentWrite)
        *currentWrite = curWrite;
    if (maximumWrite)
        *maximumWrite = maxWrite;
}
