// One try of one SCSI command on a device: the layer below the transport's
// retry rules. Two back ends implement it: SG_IO on Linux optical devices and
// the simulated drive.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Quillon {

enum : uint8_t {
    kScsiStatusGood = 0x00,
    kScsiStatusCheckCondition = 0x02,
    kScsiStatusBusy = 0x08,
};

// Data direction of a command: 1 sends data to the drive, anything else reads.
constexpr int32_t kDirectionOut = 1;
constexpr int32_t kDirectionIn = 2;

struct ScsiReply {
    int32_t osError = 0;      // errno of a failed system call, 0 when it went through
    bool hostTimeout = false; // the host adapter timed out or was busy: worth a retry
    uint8_t status = kScsiStatusGood;
    uint8_t sense[32] = {};
    uint8_t senseLength = 0;
    uint32_t residual = 0; // bytes of the buffer that the command did not fill
};

class IScsiBackend {
public:
    virtual ~IScsiBackend() = default;
    virtual ScsiReply Issue(const uint8_t* cdb, uint8_t cdbLength, void* buffer,
                            uint32_t length, int32_t direction) = 0;
    // The name the device was opened by.
    virtual const std::string& Name() const = 0;
};

// Opens the back end for a device name: a simulated drive folder listed in
// QUILLON_SIM_DRIVES, "srN" (or "sgN") for /dev/srN, or a device path.
// Null with *osError set (ENOENT for an unknown name) when it cannot be opened.
std::unique_ptr<IScsiBackend> OpenScsiBackend(const std::string& name, int32_t* osError);

} // namespace Quillon
