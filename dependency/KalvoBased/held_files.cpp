/*
 * Keeps files open for the length of a job, and answers by path which name to read a file by and
 * whether it changed. CHeldFiles opens each path and registers the descriptor with AddHeldFile.
 * When destroyed, it unregisters and closes each descriptor. HeldPath and the change checks look a
 * path up in that registry, and the ThrowIf functions turn a change line into a thrown
 * KALVO_ERR_BAD_FILE.
 */
#include "held_files.h"

#include "base_exception.h"
#include "ostra.h"
#include "regular_file.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KalvoBased {

CHeldFiles::~CHeldFiles()
{
    // Each descriptor is taken out of the registry before it is closed, so the registry never
    // holds a number that is already closed.
    for (int fd : descriptors_) {
        RemoveHeldFile(fd);
        close(fd);
    }
}

void AllowEveryDescriptor()
{
    struct rlimit limit {};
    // Only the soft limit is raised, and only when it is below the hard limit; a failure of either
    // call is ignored.
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

std::vector<std::string> CHeldFiles::Hold(const std::vector<std::string>& paths)
{
    AllowEveryDescriptor();
    std::vector<std::string> refused;
    for (const std::string& path : paths) {
        std::string why;
        const int fd = OpenRegularFile(path, &why);
        // A refused path is listed with its reason, as "path: reason", and the remaining paths are
        // still held.
        if (fd < 0) {
            refused.push_back(path + ": " + why);
            continue;
        }
        descriptors_.push_back(fd);
        AddHeldFile(path.c_str(), fd);
    }
    return refused;
}

std::string HeldPath(const std::string& path)
{
    const int fd = FindHeldFile(path.c_str());
    if (fd < 0)
        return path;
    // The file still at its place is read by its name, as any other.
    struct stat named {}, held {};
    // A matching device and inode mean the path still names the held file. After a rename or
    // replacement, the descriptor's /proc name is returned instead, for example /proc/self/fd/17.
    if (stat(path.c_str(), &named) == 0 && fstat(fd, &held) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
        return path;
    return "/proc/self/fd/" + std::to_string(fd);
}

namespace {

std::string ChangeLine(const std::string& path, int32_t change, int64_t heldSize, int64_t nowSize)
{
    // Change 1 is a file cut short and change 2 any other change. Every other value, including the
    // unchanged and not-held cases, gives an empty line.
    if (change == 1)
        return "Err: The file '" + path + "' was cut short while the disc was being made: it held " +
               std::to_string(heldSize) + " bytes when it was checked and holds " + std::to_string(nowSize) +
               " now";
    if (change == 2)
        return "Err: The file '" + path + "' was changed while the disc was being made: its size or time of " +
               "change is not the one it had when it was checked";
    return std::string();
}

} // namespace

std::string HeldFileChangeLine(const std::string& path)
{
    int64_t heldSize = 0, nowSize = 0;
    const int32_t change = HeldFileChange(path.c_str(), &heldSize, &nowSize);
    return ChangeLine(path, change, heldSize, nowSize);
}

std::string ChangedHeldFileLine()
{
    char path[4096] = {};
    int64_t heldSize = 0, nowSize = 0;
    const int32_t change = ChangedHeldFile(path, sizeof path, &heldSize, &nowSize);
    return ChangeLine(path, change, heldSize, nowSize);
}

void ThrowIfHeldFileChanged(const std::string& path, const char* source)
{
    const std::string line = HeldFileChangeLine(path);
    if (!line.empty())
        KALVO_THROW(KALVO_ERR_BAD_FILE, line, source);
}

void ThrowIfAnyHeldFileChanged(const char* source)
{
    const std::string line = ChangedHeldFileLine();
    if (!line.empty())
        KALVO_THROW(KALVO_ERR_BAD_FILE, line, source);
}

} // namespace KalvoBased
