// How the subcommands take a simulated drive folder named on the command
// line.
#pragma once

#include <memory>
#include <string>

namespace QuillonSim {
class CSimDrive;
}

// Drops the device text's trailing slashes; when it names a simulated drive
// folder, lists the folder for the library as if QUILLON_SIM_DRIVES listed
// it and returns true. A folder that is no simulated drive ends the tool
// with exit status 1 after saying so.
bool ListSimulatedDevice(std::string* device);

// The simulated drive of a folder; null after printing why there is none.
std::shared_ptr<QuillonSim::CSimDrive> OpenSimDriveOrReport(const char* folder);
