// The table behind AddHeldFile and FindHeldFile. Each library of the program
// carries its own copy of the helpers that hold and read files; the table
// they share lives here, once in the process.
#include "ostra.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include <sys/stat.h>

namespace {

std::mutex& Lock()
{
    static std::mutex lock;
    return lock;
}

// A held file as it was when it was held: the output checked it then, and
// reads it whole as it was or not at all.
struct Held {
    int32_t fd = -1;
    int64_t size = -1;
    int64_t modifiedNs = 0;
};

std::multimap<std::string, Held>& Table()
{
    static auto* table = new std::multimap<std::string, Held>; // outlives static destructors
    return *table;
}

int64_t ModifiedNs(const struct stat& st)
{
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// 0: as held; 1: cut short; 2: changed otherwise (grown, rewritten, touched).
int32_t ChangeOf(const Held& held, int64_t* heldSize, int64_t* nowSize)
{
    struct stat now {};
    if (fstat(held.fd, &now) != 0)
        return 0;
    if (heldSize)
        *heldSize = held.size;
    if (nowSize)
        *nowSize = now.st_size;
    if (now.st_size < held.size)
        return 1;
    return now.st_size != held.size || ModifiedNs(now) != held.modifiedNs ? 2 : 0;
}

} // namespace

OSTRA_API void AddHeldFile(const char* path, int32_t fd)
{
    if (!path || fd < 0)
        return;
    Held held;
    held.fd = fd;
    struct stat st {};
    if (fstat(fd, &st) == 0) {
        held.size = st.st_size;
        held.modifiedNs = ModifiedNs(st);
    }
    std::lock_guard<std::mutex> guard(Lock());
    Table().insert({path, held});
}

OSTRA_API void RemoveHeldFile(int32_t fd)
{
    std::lock_guard<std::mutex> guard(Lock());
    for (auto it = Table().begin(); it != Table().end(); ++it)
        if (it->second.fd == fd) {
            Table().erase(it);
            return;
        }
}

OSTRA_API int32_t FindHeldFile(const char* path)
{
    if (!path)
        return -1;
    std::lock_guard<std::mutex> guard(Lock());
    const auto found = Table().find(path);
    return found == Table().end() ? -1 : found->second.fd;
}

OSTRA_API int32_t HeldFileChange(const char* path, int64_t* heldSize, int64_t* nowSize)
{
    if (!path)
        return 0;
    std::lock_guard<std::mutex> guard(Lock());
    const auto found = Table().find(path);
    return found == Table().end() || found->second.size < 0 ? 0 : ChangeOf(found->second, heldSize, nowSize);
}

OSTRA_API int32_t ChangedHeldFile(char* path, int32_t capacity, int64_t* heldSize, int64_t* nowSize)
{
    std::lock_guard<std::mutex> guard(Lock());
    for (const auto& [name, held] : Table()) {
        if (held.size < 0)
            continue;
        const int32_t change = ChangeOf(held, heldSize, nowSize);
        if (change == 0)
            continue;
        if (path && capacity > 0) {
            std::strncpy(path, name.c_str(), static_cast<size_t>(capacity) - 1);
            path[capacity - 1] = 0;
        }
        return change;
    }
    return 0;
}
