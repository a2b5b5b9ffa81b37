#include "cdiscburnmgr.h"

#include "base_exception.h"

using KalvoBased::StringFormat;

namespace AVBased {

namespace {
const char* const kSource = "Burn\\CDiscBurn";
}

// No drive is listed and no burn job can be made yet: every lookup finds
// nothing and says so.

bool CDiscBurnMgr::SetMonitor(IDeviceMonitoring* monitor)
{
    monitor_ = monitor;
    return true;
}

int32_t CDiscBurnMgr::GetDeviceCount()
{
    return 0;
}

IDevice* CDiscBurnMgr::GetDeviceByIndex(uint32_t)
{
    return nullptr;
}

IDevice* CDiscBurnMgr::GetDeviceByPath(const char* path)
{
    try {
        if (!path)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
    }
    KALVO_CATCH_ALL(kSource)
    return nullptr;
}

IDevice* CDiscBurnMgr::RefreshDevice(const char* path)
{
    try {
        if (!path)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        KALVO_THROW(KALVO_ERR_FAILED, StringFormat("War: specify device path=%s not exist", path), kSource);
    }
    KALVO_CATCH_ALL(kSource)
    return nullptr;
}

IBurnner* CDiscBurnMgr::CreateBurnner(const char* path)
{
    try {
        KALVO_THROW(KALVO_ERR_FAILED, StringFormat("War: Create path=%s device not exist", path ? path : ""),
                    kSource);
    }
    KALVO_CATCH_ALL(kSource)
    return nullptr;
}

} // namespace AVBased
