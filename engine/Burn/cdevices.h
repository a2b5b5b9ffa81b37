// CDevices: IDevice over a snapshot of one drive's information; it holds no
// handle to the drive.
#pragma once

#include "idevice.h"

#include <cstdint>
#include <string>
#include <vector>

namespace AVBased {

class CWinDevicesInfo;

class CDevices final : public IDevice {
public:
    // Fills from the drive information; a null one throws "Bad pointer".
    explicit CDevices(CWinDevicesInfo* info);
    CDevices(const CDevices& other) = default;
    CDevices& operator=(const CDevices&) = delete;

    void Fill(CWinDevicesInfo* info);

    IDevice* Clone() override;
    const char* GetName() override { return name_.c_str(); }
    const char* GetPath() override { return path_.c_str(); }
    const uint32_t* GetSupportedDiscTypes(int32_t* count) override { return Array(supportedTypes_, count); }
    uint8_t GetDiscType() override { return discType_; }
    uint8_t IsDiscBlank() override { return blank_; }
    double GetDiscCapacity() override { return freeSize_ + usedSize_; }
    const uint32_t* GetWriteSpeeds(int32_t* count) override { return Array(writeSpeeds_, count); }
    const uint32_t* GetRecordModes(int32_t* count) override { return Array(recordModes_, count); }
    const uint32_t* GetEraseModes(int32_t* count) override { return Array(eraseModes_, count); }
    bool Eject() override;
    void Release() override { delete this; }

    double FreeSize() const { return freeSize_; }
    double UsedSize() const { return usedSize_; }

    // The disc type of a library medium class, and the speed code of a rate.
    static uint8_t DiscTypeOfClass(uint32_t mediumClass);
    static uint32_t SpeedCode(uint32_t kbps);

private:
    ~CDevices() = default;
    static const uint32_t* Array(const std::vector<uint32_t>& v, int32_t* count)
    {
        if (count)
            *count = static_cast<int32_t>(v.size());
        return v.empty() ? nullptr : v.data();
    }

    std::string name_;
    std::string path_;
    uint8_t discType_ = kDiscNone;
    uint8_t blank_ = 0;
    double freeSize_ = 0;
    double usedSize_ = 0;
    std::vector<uint32_t> supportedTypes_;
    std::vector<uint32_t> writeSpeeds_;
    std::vector<uint32_t> eraseModes_;
    std::vector<uint32_t> recordModes_;
};

} // namespace AVBased
