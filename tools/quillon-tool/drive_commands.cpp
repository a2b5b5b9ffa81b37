// quillon-tool sim-create DIR --media MEDIUM [--preset NAME]
// quillon-tool sim-insert DIR MEDIUM
// quillon-tool sim-eject DIR
//   make a simulated drive folder and change its disc.
// quillon-tool info DEVICE
//   what IDevice reports for a drive: "sr0", "/dev/sr0", or a simulated
//   drive folder.
#include "command_registry.h"
#include "sim_device.h"

#include "cdevices.h"
#include "cwindevicesinfo.h"
#include "ostra.h"
#include "sim/sim_drive.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Indexed by the value GetDiscType returns, so entry 0 stands for any CD or unknown disc; RunInfo
// checks the value against these ten entries and prints "?" for anything beyond them.
const char* const kDiscTypeNames[] = {"other (CD or unknown)", "none", "DVD-ROM", "DVD-RAM", "DVD-R",
                                      "DVD-RW", "DVD-R DL", "DVD+R", "DVD+RW", "DVD+R DL"};

// Joins every medium kind the simulator knows into one line, with ", " only between names, so that
// a failed sim-create can show the valid choices.
std::string KnownMedia()
{
    std::string list;
    for (const std::string& k : QuillonSim::SimMedium::KindNames())
        list += (list.empty() ? "" : ", ") + k;
    return list;
}

// Words come in any order: --media and --preset each take the next word, the first other word is
// the folder, and any further word is a usage error. An option given as the last word has no value
// and is handled like a path: "sim-create d --media" sets the folder to "d", then finds "--media"
// with the folder already set and returns kExitUsage.
int RunSimCreate(int argc, char** args)
{
    std::string folder, medium, preset = "default";
    for (int i = 0; i < argc; ++i) {
        if (!std::strcmp(args[i], "--media") && i + 1 < argc)
            medium = args[++i];
        else if (!std::strcmp(args[i], "--preset") && i + 1 < argc)
            preset = args[++i];
        else if (folder.empty())
            folder = args[i];
        else
            return kExitUsage;
    }
    // The folder and the medium are required; only the preset has a default.
    if (folder.empty() || medium.empty())
        return kExitUsage;
    std::string error;
    // Exit status 1 marks a drive that could not be made, apart from kExitUsage (64), which main
    // answers by printing the usage line.
    if (!QuillonSim::CSimDrive::CreateFolder(folder, medium, preset, &error)) {
        std::fprintf(stderr, "quillon-tool: %s (media: %s)\n", error.c_str(), KnownMedia().c_str());
        return 1;
    }
    return 0;
}

int RunSimInsert(int argc, char** args)
{
    if (argc != 2)
        return kExitUsage;
    // OpenSimDriveOrReport has already printed why the folder gives no drive, so only the status
    // is left to return.
    auto drive = OpenSimDriveOrReport(args[0]);
    if (!drive)
        return 1;
    std::string error;
    if (!drive->Insert(args[1], &error)) {
        std::fprintf(stderr, "quillon-tool: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int RunSimEject(int argc, char** args)
{
    if (argc != 1)
        return kExitUsage;
    auto drive = OpenSimDriveOrReport(args[0]);
    if (!drive)
        return 1;
    // Eject reports no error, so sim-eject succeeds as soon as the folder opens as a drive.
    drive->Eject();
    return 0;
}

// Prints the title and then the name of each code, or "?" for a code at or above limit; when count
// is zero or negative it prints " -" instead. For example, codes {1, 3} with recordNames print
// "record modes: disc-at-once session-at-once".
void PrintCodes(const char* title, const uint32_t* codes, int32_t count, const char* const* names, uint32_t limit)
{
    std::printf("%s:", title);
    if (count <= 0)
        std::printf(" -");
    for (int32_t i = 0; i < count; ++i)
        std::printf(" %s", codes[i] < limit ? names[codes[i]] : "?");
    std::printf("\n");
}

int RunInfo(int argc, char** args)
{
    if (argc != 1)
        return kExitUsage;
    // A folder named on the command line is offered as a simulated drive.
    std::string device = args[0];
    // This strips trailing slashes and ends the tool itself when the text names a folder that is
    // no simulated drive; a folder that is a drive is added to QUILLON_SIM_DRIVES before the
    // library opens it.
    ListSimulatedDevice(&device);
    // "sr0" is a drive name; a path names the drive itself.
    const uint8_t byName = device.find('/') == std::string::npos ? 1 : 0;
    AVBased::CWinDevicesInfo info;
    if (!info.Open(device.c_str(), byName)) {
        std::fprintf(stderr, "quillon-tool: cannot read %s: %s\n", device.c_str(), GetKalvoException()->GetMessage());
        // The library's own result is printed only when it is non-zero.
        if (info.LastResult())
            std::fprintf(stderr, "quillon-tool: library result %u: %s\n", info.LastResult(), info.LastText());
        return 1;
    }
    // The object is released at the end with Release; it is created only after Open has succeeded.
    AVBased::CDevices* d = new AVBased::CDevices(&info);
    const uint8_t type = d->GetDiscType();
    std::printf("device: %s\n", d->GetPath());
    std::printf("vendor: %s\n", info.Vendor());
    std::printf("product: %s\n", info.Product());
    std::printf("revision: %s\n", info.Revision());
    std::printf("medium class: %u\n", info.MediumClass());
    std::printf("disc type: %u (%s)\n", type, type < 10 ? kDiscTypeNames[type] : "?");
    std::printf("blank: %s\n", d->IsDiscBlank() ? "yes" : "no");
    std::printf("used: %.0f bytes\n", d->UsedSize());
    std::printf("free: %.0f bytes\n", d->FreeSize());
    std::printf("capacity: %.0f bytes\n", d->GetDiscCapacity());
    if (!info.VolumeLabel().empty())
        std::printf("volume: %s\n", info.VolumeLabel().c_str());
    int32_t n = 0;
    const uint32_t* codes = d->GetWriteSpeeds(&n);
    // Speed code n names the n-th rate of the engine's speed table.
    std::vector<const char*> speedNames{"?"};
    for (const auto& rate : AVBased::CWinDevicesInfo::SpeedNames())
        speedNames.push_back(rate.second);
    PrintCodes("write speeds", codes, n, speedNames.data(), static_cast<uint32_t>(speedNames.size()));
    static const char* const recordNames[] = {"?", "disc-at-once", "track-at-once", "session-at-once"};
    codes = d->GetRecordModes(&n);
    // The limit of 4 matches the four entries of recordNames, just as 3 matches eraseNames below.
    PrintCodes("record modes", codes, n, recordNames, 4);
    static const char* const eraseNames[] = {"?", "full", "quick"};
    codes = d->GetEraseModes(&n);
    PrintCodes("erase modes", codes, n, eraseNames, 3);
    // Supported disc types are printed as raw hexadecimal codes, without names.
    codes = d->GetSupportedDiscTypes(&n);
    std::printf("supported types:");
    for (int32_t i = 0; i < n; ++i)
        std::printf(" 0x%X", codes[i]);
    std::printf("\n");
    d->Release();
    return 0;
}

const QuillonToolRegistrar kSimCreate("sim-create", "sim-create DIR --media MEDIUM [--preset NAME]", RunSimCreate);
const QuillonToolRegistrar kSimInsert("sim-insert", "sim-insert DIR MEDIUM", RunSimInsert);
const QuillonToolRegistrar kSimEject("sim-eject", "sim-eject DIR", RunSimEject);
const QuillonToolRegistrar kInfo("info", "info DEVICE", RunInfo);

} // namespace
