// quillon-tool burn SOURCE DEVICE [--speed CODE] [--erase] [--label TEXT]
//   burns an ISO image file or a DVD-Video folder through the engine's burn
//   job, printing the speed it chose and its progress. A used rewritable
//   disc is erased first only with --erase. CODE is a speed code 1..10
//   (1.0x 2.0x 2.4x 3.0x 4.0x 5.0x 6.0x 8.0x 12.0x 16.0x); a code the drive
//   does not offer becomes the first one it offers.
// quillon-tool erase DEVICE [--full]
//   erases a rewritable disc (quick unless --full).
// DEVICE is a drive name ("sr0"), its node ("/dev/sr0"), or a simulated
// drive folder; a simulated drive runs on virtual time. Exit status 0 only
// when the job finished.
#include "command_registry.h"
#include "sim_device.h"

#include "burn.h"
#include "cdiscburnmgr.h"
#include "cdiscburnner.h"
#include "cwindevicesinfo.h"
#include "idevice.h"
#include "ostra.h"
#include "quillon_clock.h"
#include "quillon_drive.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace {

const char* const kStepNames[] = {"", "image", "", "erase", "burn"};
// The speeds of the codes 1..10, for the usage and the errors.
#define SPEED_CODES "1.0x 2.0x 2.4x 3.0x 4.0x 5.0x 6.0x 8.0x 12.0x 16.0x"

struct Target {
    std::string path;
    bool simulated = false;
};

// The drive path the engine lists for a device text; a simulated drive
// folder is listed as QUILLON_SIM_DRIVES would list it.
Target Resolve(std::string device)
{
    Target t;
    if (ListSimulatedDevice(&device)) {
        t.path = device;
        t.simulated = true;
        return t;
    }
    char node[1024] = {};
    t.path = device.find('/') == std::string::npos && Quillon_GetDeviceNameFromDrive(device.c_str(), node) == 0
                 ? std::string(node)
                 : device;
    return t;
}

bool IsFolder(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

uint32_t FirstListed(const uint32_t* list, int32_t count, uint32_t wanted)
{
    for (int32_t i = 0; list && i < count; ++i)
        if (list[i] == wanted)
            return wanted;
    return list && count > 0 ? list[0] : 0;
}

// Why the disc cannot take a burn as it is; null when it can.
const char* Unwritable(AVBased::IDevice* drive, bool erase)
{
    const uint8_t type = drive->GetDiscType();
    if (type == AVBased::kDiscNone)
        return "no disc in the drive";
    if (drive->IsDiscBlank())
        return nullptr;
    if (type != AVBased::kDiscDvdRw && type != AVBased::kDiscDvdPlusRw)
        return "the disc is closed and cannot be written";
    return erase ? nullptr : "the disc is not blank (--erase erases it first)";
}

void PrintSpeed(uint32_t asked, uint32_t chosen)
{
    const uint32_t rate = AVBased::CDiscBurnner::RateOfSpeedCode(chosen);
    const char* name = AVBased::CWinDevicesInfo::SpeedName(rate);
    if (asked && asked != chosen)
        std::printf("speed code %u is not offered by the drive; using ", asked);
    else
        std::printf("speed: ");
    std::printf("code %u, %s (%u kB/s)\n", chosen, name ? name : "?", rate);
}

// Runs one job to its end, printing each change of step or whole percent.
int RunJob(AVBased::CDiscBurnMgr& manager, const Target& target, AVBased::BurnTaskParam task)
{
    AVBased::IBurnner* job = manager.CreateBurnner(target.path.c_str());
    if (!job) {
        std::fprintf(stderr, "quillon-tool: no drive %s\n", target.path.c_str());
        return 1;
    }
    struct Releaser {
        AVBased::IBurnner* job;
        ~Releaser() { job->Release(); }
    } releaser{job};
    if (!job->SetTask(&task) || !job->Start()) {
        std::fprintf(stderr, "quillon-tool: the job was refused: %s\n", GetKalvoException()->GetMessage());
        return 1;
    }
    int lastStep = -1, lastPercent = -1;
    for (;;) {
        const AVBased::BurnnerStatus status = AVBased::BurnStatusOf(job->GetStatus());
        const uint8_t state = status.state;
        const int step = status.step;
        const int percent = static_cast<int>(status.progress);
        if (step != lastStep || percent != lastPercent) {
            std::printf("%s %d%%\n", step >= 0 && step <= 4 ? kStepNames[step] : "?", percent);
            std::fflush(stdout);
            lastStep = step;
            lastPercent = percent;
        }
        if (state == 5) {
            std::printf("done\n");
            return 0;
        }
        if (state == 3 || state == 4) {
            std::fprintf(stderr, "quillon-tool: the job ended in state %u, step %u, error %u\n", state, status.step,
                         status.error);
            if (state == 4 && *job->GetReason())
                std::fprintf(stderr, "%s\n", job->GetReason());
            return 1;
        }
        // Often enough that the end of a fast burn is not held back by the poll.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int RunBurn(int argc, char** args)
{
    std::string source, device, label = "DVD_VIDEO";
    uint32_t speed = 0;
    bool erase = false;
    for (int i = 0; i < argc; ++i) {
        if (!std::strcmp(args[i], "--speed") && i + 1 < argc) {
            char* end = nullptr;
            const unsigned long code = std::strtoul(args[++i], &end, 10);
            if (*end || code < 1 || code > 10) {
                std::fprintf(stderr, "quillon-tool: --speed takes a speed code 1..10 (" SPEED_CODES ")\n");
                return kExitUsage;
            }
            speed = static_cast<uint32_t>(code);
        } else if (!std::strcmp(args[i], "--label") && i + 1 < argc)
            label = args[++i];
        else if (!std::strcmp(args[i], "--erase"))
            erase = true;
        else if (source.empty())
            source = args[i];
        else if (device.empty())
            device = args[i];
        else
            return kExitUsage;
    }
    if (source.empty() || device.empty())
        return kExitUsage;
    const Target target = Resolve(device);
    Quillon::VirtualClock virtualClock;
    Quillon::ScopedClock clock(target.simulated ? &virtualClock : nullptr);
    AVBased::CDiscBurnMgr manager;
    AVBased::IDevice* drive = manager.GetDeviceByPath(target.path.c_str());
    if (!drive) {
        std::fprintf(stderr, "quillon-tool: no writable drive %s\n", target.path.c_str());
        return 1;
    }
    if (const char* why = Unwritable(drive, erase)) {
        std::fprintf(stderr, "quillon-tool: %s: %s\n", target.path.c_str(), why);
        return 1;
    }
    AVBased::BurnTaskParam task{};
    const bool folder = IsFolder(source);
    task.type = folder ? AVBased::BURN_FOLDER : AVBased::BURN_IMAGE;
    task.folder = folder ? source.c_str() : "";
    task.image = folder ? "" : source.c_str();
    task.label = label.c_str();
    task.eraseMode = 2;
    int32_t n = 0;
    const uint32_t* modes = drive->GetRecordModes(&n);
    task.recordMode = FirstListed(modes, n, 2);
    const uint32_t* speeds = drive->GetWriteSpeeds(&n);
    task.writeSpeed = FirstListed(speeds, n, speed);
    if (task.writeSpeed)
        PrintSpeed(speed, task.writeSpeed);
    return RunJob(manager, target, task);
}

int RunErase(int argc, char** args)
{
    std::string device;
    bool full = false;
    for (int i = 0; i < argc; ++i) {
        if (!std::strcmp(args[i], "--full"))
            full = true;
        else if (device.empty())
            device = args[i];
        else
            return kExitUsage;
    }
    if (device.empty())
        return kExitUsage;
    const Target target = Resolve(device);
    Quillon::VirtualClock virtualClock;
    Quillon::ScopedClock clock(target.simulated ? &virtualClock : nullptr);
    AVBased::CDiscBurnMgr manager;
    AVBased::BurnTaskParam task{};
    task.type = AVBased::BURN_ERASE;
    task.eraseMode = full ? 1 : 2;
    return RunJob(manager, target, task);
}

const QuillonToolRegistrar kBurn("burn",
                                 "burn SOURCE DEVICE [--speed CODE] [--erase] [--label TEXT]\n"
                                 "      CODE 1..10: " SPEED_CODES ";\n"
                                 "      a code the drive does not offer becomes the first one it offers",
                                 RunBurn);
const QuillonToolRegistrar kErase("erase", "erase DEVICE [--full]", RunErase);

} // namespace
