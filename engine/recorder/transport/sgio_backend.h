// SG_IO pass-through on a Linux SCSI generic or optical block device.
#pragma once

#include "transport/scsi_backend.h"

namespace Quillon {

class SgIoBackend : public IScsiBackend {
public:
    // Opens the node read-write, falling back to read-only; null with
    // *osError on failure.
    static std::unique_ptr<SgIoBackend> Open(const std::string& path, int32_t* osError);
    ~SgIoBackend() override;

    ScsiReply Issue(const uint8_t* cdb, uint8_t cdbLength, void* buffer, uint32_t length,
                    int32_t direction) override;
    const std::string& Name() const override { return path_; }

private:
    SgIoBackend(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    int fd_;
    std::string path_;
};

// Maps a drive name to its device node: "sr0" → "/dev/sr0", "sg1" → "/dev/sg1",
// a path starting with "/dev/" as it is; empty for any other name.
std::string DeviceNodeForName(const std::string& name);

} // namespace Quillon
