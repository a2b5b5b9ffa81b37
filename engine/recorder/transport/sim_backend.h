// The simulated drive as a transport back end: each try is one call into the
// drive object that the process shares for the folder.
#pragma once

#include "sim/sim_drive.h"
#include "transport/scsi_backend.h"

namespace Quillon {

class SimBackend : public IScsiBackend {
public:
    SimBackend(std::shared_ptr<QuillonSim::CSimDrive> drive, std::string name)
        : drive_(std::move(drive)), name_(std::move(name))
    {
    }
    // What this process changed survives the handle: the next process sees
    // the same disc. A change another process made stays.
    ~SimBackend() override { drive_->SaveFolder(); }

    ScsiReply Issue(const uint8_t* cdb, uint8_t cdbLength, void* buffer, uint32_t length,
                    int32_t direction) override
    {
        return drive_->Execute(cdb, cdbLength, buffer, length, direction);
    }
    const std::string& Name() const override { return name_; }

private:
    std::shared_ptr<QuillonSim::CSimDrive> drive_;
    std::string name_;
};

} // namespace Quillon
