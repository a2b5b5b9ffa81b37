// CQuillon_ScsiTransportSPTI: opens an optical drive and executes command
// descriptor blocks on it with the library's retry rules for a drive that is
// not ready or busy. The pass-through itself is a back end (SG_IO or the
// simulated drive); every sleep goes through the library clock.
#pragma once

#include "transport/scsi_backend.h"

#include <cstdint>
#include <memory>
#include <mutex>

class CQuillon_ScsiTransportSPTI {
public:
    static constexpr uint32_t kMaxTransferLength = 61440;
    static constexpr uint32_t kDeviceNameSize = 2048;

    // Opens the device by name and reads its device type with INQUIRY.
    // Throws number 15 for a name that does not fit, 5 when it cannot be
    // opened, and what INQUIRY throws.
    explicit CQuillon_ScsiTransportSPTI(const char* deviceName);
    virtual ~CQuillon_ScsiTransportSPTI();
    CQuillon_ScsiTransportSPTI(const CQuillon_ScsiTransportSPTI&) = delete;
    CQuillon_ScsiTransportSPTI& operator=(const CQuillon_ScsiTransportSPTI&) = delete;

    // Slot 1: the two further arguments are ignored.
    virtual void ExecuteCDB(const uint8_t* cdb, uint8_t cdbLength, void* buffer, uint32_t length,
                            int32_t direction, uint32_t unused1, uint32_t unused2);
    // Slot 2: returns on GOOD status, throws 5, 7 or 8 otherwise.
    virtual void ExecuteCDB(const uint8_t* cdb, uint8_t cdbLength, void* buffer, uint32_t length,
                            int32_t direction);

    uint8_t DeviceType() const { return deviceType_; }
    uint8_t LogicalUnit() const { return lun_; }
    uint32_t MaxTransferLength() const { return maxTransferLength_; }
    const char* DeviceName() const { return deviceName_; }

private:
    uint8_t port_ = 0xFF;
    uint8_t pathId_ = 0xFF;
    uint8_t targetId_ = 0xFF;
    uint8_t lun_ = 0;
    uint8_t deviceType_ = 127;
    uint32_t maxTransferLength_ = 0;
    std::unique_ptr<Quillon::IScsiBackend> backend_;
    std::recursive_mutex lock_;
    char deviceName_[kDeviceNameSize] = {};
};
