#include "held_files.h"

#include "ostra.h"
#include "regular_file.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KalvoBased {

CHeldFiles::~CHeldFiles()
{
    for (int fd : descriptors_) {
        RemoveHeldFile(fd);
        close(fd);
    }
}

void AllowEveryDescriptor()
{
    struct rlimit limit {};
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
    if (stat(path.c_str(), &named) == 0 && fstat(fd, &held) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
        return path;
    return "/proc/self/fd/" + std::to_string(fd);
}

} // namespace KalvoBased
