/*
 * Picks a back end for a drive name: a listed simulated drive first, otherwise a device node
 * opened through SG_IO.
 */
#include "transport/scsi_backend.h"
#include "transport/sgio_backend.h"
#include "transport/sim_backend.h"

#include <cerrno>

namespace Quillon {

std::unique_ptr<IScsiBackend> OpenScsiBackend(const std::string& name, int32_t* osError)
{
    // Cleared so that a success leaves 0.
    if (osError)
        *osError = 0;
    // Empty when the name is not listed as a simulated drive.
    const std::string folder = QuillonSim::ListedSimDrive(name);
    if (!folder.empty()) {
        std::string error;
        auto drive = QuillonSim::OpenSimDriveFolder(folder, &error);
        // A drive that was unplugged is gone, as its device node would be.
        if (!drive || drive->Unplugged()) {
            if (osError)
                *osError = drive ? ENODEV : ENOENT;
            return nullptr;
        }
        return std::make_unique<SimBackend>(drive, folder);
    }
    const std::string node = DeviceNodeForName(name);
    if (node.empty()) {
        if (osError)
            *osError = ENOENT;
        return nullptr;
    }
    return SgIoBackend::Open(node, osError);
}

} // namespace Quillon
