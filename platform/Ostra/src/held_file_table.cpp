// The table behind AddHeldFile and FindHeldFile. Each library of the program
// carries its own copy of the helpers that hold and read files; the table
// they share lives here, once in the process.
#include "ostra.h"

#include <map>
#include <mutex>
#include <string>

namespace {

std::mutex& Lock()
{
    static std::mutex lock;
    return lock;
}

std::multimap<std::string, int32_t>& Table()
{
    static auto* table = new std::multimap<std::string, int32_t>; // outlives static destructors
    return *table;
}

} // namespace

OSTRA_API void AddHeldFile(const char* path, int32_t fd)
{
    if (!path || fd < 0)
        return;
    std::lock_guard<std::mutex> guard(Lock());
    Table().insert({path, fd});
}

OSTRA_API void RemoveHeldFile(int32_t fd)
{
    std::lock_guard<std::mutex> guard(Lock());
    for (auto it = Table().begin(); it != Table().end(); ++it)
        if (it->second == fd) {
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
    return found == Table().end() ? -1 : found->second;
}
