// The simulated drives' change events, offered to the engine's drive monitor.
#include "quillon_sim_events.h"

#include "quillon_clock.h"
#include "sim/sim_drive.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>

namespace {

// Installed once, when asked for and no other clock is in place.
void UseVirtualClockWhenAsked()
{
    static Quillon::VirtualClock clock;
    const char* choice = std::getenv("QUILLON_SIM_CLOCK");
    if (choice && std::strcmp(choice, "virtual") == 0 && dynamic_cast<Quillon::RealClock*>(&Quillon::GetClock()))
        Quillon::SetClock(&clock);
}

// Every drive that holds a sink now. Un-routing works from this set, not
// from the list in the environment: a drive taken off the list after it was
// routed would otherwise keep calling a sink whose owner is gone.
std::mutex routedMutex;
std::set<std::shared_ptr<QuillonSim::CSimDrive>> routed;

} // namespace

extern "C" uint32_t Quillon_SetSimulatedDriveEvents(QuillonDriveEventSink sink, void* context)
{
    std::lock_guard<std::mutex> lock(routedMutex);
    std::set<std::shared_ptr<QuillonSim::CSimDrive>> listed;
    if (sink) {
        UseVirtualClockWhenAsked();
        for (const std::string& folder : QuillonSim::ListedSimDrives()) {
            std::string error;
            auto drive = QuillonSim::OpenSimDriveFolder(folder, &error);
            if (!drive)
                continue;
            drive->SetEventSink([sink, context, folder](int event) {
                sink(context, static_cast<uint32_t>(event), folder.c_str());
            });
            listed.insert(drive);
        }
    }
    // Drives no longer listed (all of them when stopping) drop the sink.
    uint32_t unrouted = 0;
    for (const auto& drive : routed)
        if (!listed.count(drive)) {
            drive->SetEventSink(nullptr);
            ++unrouted;
        }
    routed.swap(listed);
    return sink ? static_cast<uint32_t>(routed.size()) : unrouted;
}

extern "C" void Quillon_SyncSimulatedDrives(void)
{
    std::set<std::shared_ptr<QuillonSim::CSimDrive>> drives;
    {
        std::lock_guard<std::mutex> lock(routedMutex);
        drives = routed;
    }
    // Outside the routing lock: the sinks may route again.
    for (const auto& drive : drives)
        drive->SyncWithFolder();
}
