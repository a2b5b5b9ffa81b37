// The simulated drives' change events, offered to the engine's drive monitor.
#include "quillon_sim_events.h"

#include "quillon_clock.h"
#include "sim/sim_drive.h"

#include <cstdlib>
#include <cstring>

namespace {

// Installed once, when asked for and no other clock is in place.
void UseVirtualClockWhenAsked()
{
    static Quillon::VirtualClock clock;
    const char* choice = std::getenv("QUILLON_SIM_CLOCK");
    if (choice && std::strcmp(choice, "virtual") == 0 && dynamic_cast<Quillon::RealClock*>(&Quillon::GetClock()))
        Quillon::SetClock(&clock);
}

} // namespace

extern "C" uint32_t Quillon_SetSimulatedDriveEvents(QuillonDriveEventSink sink, void* context)
{
    uint32_t routed = 0;
    if (sink)
        UseVirtualClockWhenAsked();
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
