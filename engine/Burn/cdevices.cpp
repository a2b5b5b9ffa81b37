#include "cdevices.h"

#include "base_exception.h"
#include "cwindevicesinfo.h"

#include <new>

namespace AVBased {

namespace {

const char kSource[] = "Burn\\CDevices";

// The flag each capability byte stands for, in byte order.
const uint32_t kTypeFlags[CWinDevicesInfo::kCapabilityCount] = {
    0x800, 0x400, 0x1000, 0x4000, 0x2000, 0x40000, 0x10000, 0x80000, 0x8000, 0x20000,
    0x2,   0x1,   0x4,    0x10,   0x8,    0x100,   0x40,    0x200,   0x20,   0x80};

} // namespace

CDevices::CDevices(CWinDevicesInfo* info)
{
    Fill(info);
}

uint8_t CDevices::DiscTypeOfClass(uint32_t mediumClass)
{
    switch (mediumClass) {
    case 14: return kDiscNone;
    case 4: return kDiscDvdRom;
    case 6: return kDiscDvdRam;
    case 5: return kDiscDvdR;
    case 7: case 8: return kDiscDvdRw;
    case 16: return kDiscDvdRDl;
    case 13: return kDiscDvdPlusR;
    case 9: return kDiscDvdPlusRw;
    case 15: return kDiscDvdPlusRDl;
    default: return kDiscOther;
    }
}

uint32_t CDevices::SpeedCode(uint32_t kbps)
{
    // Code n: at most the n-th rate of the speed table.
    const auto& rates = CWinDevicesInfo::SpeedNames();
    for (uint32_t i = 0; i < rates.size(); ++i)
        if (kbps <= rates[i].first)
            return i + 1;
    return 0;
}

void CDevices::Fill(CWinDevicesInfo* info)
{
    supportedTypes_.clear();
    writeSpeeds_.clear();
    eraseModes_.clear();
    recordModes_.clear();
    name_.clear();
    blank_ = 0;
    freeSize_ = usedSize_ = 0;
    discType_ = kDiscNone;
    if (!info)
        KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);

    // A drive keeps its path: it is written only the first time, so that a
    // caller may read it while the drive is read again.
    if (path_ != info->DriveText())
        path_ = info->DriveText();
    name_ = path_ + info->Vendor() + info->Product();
    for (size_t i = 0; i < CWinDevicesInfo::kCapabilityCount; ++i)
        if (info->Capabilities()[i])
            supportedTypes_.push_back(kTypeFlags[i]);

    discType_ = DiscTypeOfClass(info->MediumClass());
    if (discType_ >= kDiscDvdRom && discType_ <= kDiscDvdPlusRDl) {
        blank_ = info->Blank();
        freeSize_ = info->FreeSize();
        usedSize_ = info->UsedSize();
    }
    if (discType_ == kDiscDvdRw || discType_ == kDiscDvdPlusRw)
        for (uint32_t mode : info->EraseList())
            eraseModes_.push_back(mode == 0 ? 1 : mode == 1 ? 2 : 0);

    // Disc at once (both kinds), session at once, track at once.
    const uint8_t* w = info->WriteAbilities();
    if (w[2])
        recordModes_.push_back(1);
    if (w[3])
        recordModes_.push_back(1);
    if (w[1])
        recordModes_.push_back(3);
    if (w[0])
        recordModes_.push_back(2);

    for (const auto& speed : info->SpeedList())
        writeSpeeds_.push_back(SpeedCode(speed.first));
}

IDevice* CDevices::Clone()
{
    try {
        CDevices* copy = new (std::nothrow) CDevices(*this);
        if (!copy)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        return copy;
    }
    KALVO_CATCH_ALL(kSource)
    return nullptr;
}

bool CDevices::Eject()
{
    CWinDevicesInfo info;
    return info.Eject(path_.c_str());
}

} // namespace AVBased
