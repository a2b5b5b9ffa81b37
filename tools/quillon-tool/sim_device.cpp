/*
 * Lets the tools take a simulated drive folder: a folder holding drive.conf is appended to
 * QUILLON_SIM_DRIVES for the library, and OpenSimDriveOrReport opens one, printing why it cannot.
 */
#include "sim_device.h"

#include "sim/sim_drive.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

bool ListSimulatedDevice(std::string* device)
{
    while (device->size() > 1 && device->back() == '/')
        device->pop_back();
    struct stat st;
    // "sr0" has no drive.conf and is no folder, so it returns false unchanged.
    if (::stat((*device + "/drive.conf").c_str(), &st) != 0) {
        // A folder is no drive name: the drive lookup would only say that
        // no such device opens.
        if (::stat(device->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            std::fprintf(stderr, "quillon-tool: %s\n", QuillonSim::NotADriveText(*device).c_str());
            std::exit(1);
        }
        return false;
    }
    const char* list = std::getenv("QUILLON_SIM_DRIVES");
    // New entries are appended after any existing ones with ':': a list "a" with device "/tmp/d"
    // becomes "a:/tmp/d".
    const std::string joined = list && *list ? std::string(list) + ":" + *device : *device;
    ::setenv("QUILLON_SIM_DRIVES", joined.c_str(), 1);
    return true;
}

std::shared_ptr<QuillonSim::CSimDrive> OpenSimDriveOrReport(const char* folder)
{
    std::string error;
    auto drive = QuillonSim::OpenSimDriveFolder(folder, &error);
    if (!drive)
        std::fprintf(stderr, "quillon-tool: %s\n", error.c_str());
    return drive;
}
