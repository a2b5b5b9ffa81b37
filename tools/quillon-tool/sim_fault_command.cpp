// quillon-tool sim-fault DIR FAULT [--op HEX] [--lba N] [--skip N] [--times N]
// quillon-tool sim-fault DIR clear
//   arms a fault on a simulated drive: the drive answers the next matching
//   command with it. The fault is kept in the drive's folder, so that any
//   program using the drive (the burn page, quillon-tool burn) meets it.
//   FAULT is one of
//     write-error      3/0C/00 MEDIUM ERROR, write error, on WRITE(10)
//     flush-error      3/0C/00 on SYNCHRONIZE CACHE
//     sense:K/ASC/ASCQ that sense (hexadecimal), on any command
//     busy, host-timeout, os-error[:ERRNO], power-loss, medium-removed
//   --op limits it to one opcode (hexadecimal), --lba to reads and writes
//   reaching that block, --skip lets matching commands through first,
//   --times fires it that often (-1: for ever; 1 by default).
#include "command_registry.h"
#include "sim_device.h"

#include "mmc/mmc_opcodes.h"
#include "sim/sim_drive.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using QuillonSim::SimFault;

bool Number(const char* text, int base, long long* out)
{
    char* end = nullptr;
    errno = 0;
    *out = std::strtoll(text, &end, base);
    return errno == 0 && end != text && *end == '\0';
}

// The fault a FAULT word names; false when it names none.
bool FaultOfName(const std::string& name, SimFault* f)
{
    f->label = name;
    if (name == "write-error" || name == "flush-error") {
        f->kind = SimFault::kSense;
        f->key = 0x3;
        f->asc = 0x0C;
        f->opcode = name == "write-error" ? Quillon::kOpWrite10 : Quillon::kOpSynchronizeCache;
        return true;
    }
    if (name.compare(0, 6, "sense:") == 0) {
        unsigned key = 0, asc = 0, ascq = 0;
        char tail = 0;
        if (std::sscanf(name.c_str() + 6, "%x/%x/%x%c", &key, &asc, &ascq, &tail) != 3 || key > 0xF || asc > 0xFF ||
            ascq > 0xFF)
            return false;
        f->kind = SimFault::kSense;
        f->key = static_cast<uint8_t>(key);
        f->asc = static_cast<uint8_t>(asc);
        f->ascq = static_cast<uint8_t>(ascq);
        return true;
    }
    if (name == "os-error" || name.compare(0, 9, "os-error:") == 0) {
        long long error = EIO;
        if (name.size() > 8 && (!Number(name.c_str() + 9, 10, &error) || error <= 0 || error > 4095))
            return false;
        f->kind = SimFault::kOsError;
        f->osError = static_cast<int32_t>(error);
        return true;
    }
    static const struct {
        const char* name;
        SimFault::Kind kind;
    } kPlain[] = {{"busy", SimFault::kBusy},
                  {"host-timeout", SimFault::kHostTimeout},
                  {"power-loss", SimFault::kPowerLoss},
                  {"medium-removed", SimFault::kMediumRemoved}};
    for (const auto& p : kPlain)
        if (name == p.name) {
            f->kind = p.kind;
            return true;
        }
    return false;
}

int RunSimFault(int argc, char** args)
{
    if (argc < 2)
        return kExitUsage;
    const std::string name = args[1];
    SimFault fault;
    const bool clear = name == "clear";
    if (!clear && !FaultOfName(name, &fault)) {
        std::fprintf(stderr, "quillon-tool: unknown fault '%s'\n", name.c_str());
        return kExitUsage;
    }
    for (int i = 2; i < argc; ++i) {
        long long value = 0;
        const bool hasValue = i + 1 < argc && !clear;
        const char* option = args[i];
        if (!hasValue)
            return kExitUsage;
        const bool hex = !std::strcmp(option, "--op");
        if (!Number(args[++i], hex ? 16 : 10, &value))
            return kExitUsage;
        if (hex && value >= 0 && value <= 0xFF)
            fault.opcode = static_cast<int32_t>(value);
        else if (!std::strcmp(option, "--lba") && value >= 0 && value <= 0xFFFFFFFFLL)
            fault.lbaFrom = value;
        else if (!std::strcmp(option, "--skip") && value >= 0 && value <= 0x7FFFFFFF)
            fault.skip = static_cast<int32_t>(value);
        else if (!std::strcmp(option, "--times") && (value == -1 || (value >= 1 && value <= 0x7FFFFFFF)))
            fault.times = static_cast<int32_t>(value);
        else
            return kExitUsage;
    }
    auto drive = OpenSimDriveOrReport(args[0]);
    if (!drive)
        return 1;
    if (clear)
        drive->ClearFaults();
    else
        drive->InjectFault(fault);
    return 0;
}

const QuillonToolRegistrar kSimFault("sim-fault",
                                     "sim-fault DIR FAULT [--op HEX] [--lba N] [--skip N] [--times N]\n"
                                     "      FAULT: write-error, flush-error, sense:K/ASC/ASCQ, busy, host-timeout,\n"
                                     "      os-error[:ERRNO], power-loss, medium-removed; or: sim-fault DIR clear",
                                     RunSimFault);

} // namespace
