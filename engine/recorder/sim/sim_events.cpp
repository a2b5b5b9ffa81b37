// The simulated drives' change events, offered to the engine's drive monitor.
#include "quillon_sim_events.h"

#include "sim/sim_drive.h"

extern "C" uint32_t Quillon_SetSimulatedDriveEvents(QuillonDriveEventSink sink, void* context)
{
    uint32_t routed = 0;
    for (const std::string& folder : QuillonSim::ListedSimDrives()) {
        std::string error;
        auto drive = QuillonSim::OpenSimDrive(folder, &error);
        if (!drive)
            continue;
        if (sink)
            drive->SetEventSink([sink, context, folder](int event) {
                sink(context, static_cast<uint32_t>(event), folder.c_str());
            });
        else
            drive->SetEventSink(nullptr);
        ++routed;
    }
    return routed;
}
