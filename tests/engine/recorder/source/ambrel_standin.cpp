// A stand-in for the outside stream library Ambrel: handle N is a stream
// of N * 1000 bytes whose byte i is (i * 7 + N) mod 256; handle 0 cannot
// be sized. Frees are counted for the test.
#include <cstdint>
#include <map>

namespace {
std::map<uintptr_t, uint64_t> g_positions;
int g_frees = 0;
} // namespace

extern "C" __attribute__((visibility("default"))) uint32_t AmbrelGetSize(uintptr_t handle, uint64_t* size)
{
    if (handle == 0)
        return 6;
    *size = handle * 1000;
    return 0;
}

extern "C" __attribute__((visibility("default"))) uint32_t AmbrelRead(uintptr_t handle, void* buffer, uint32_t count)
{
    uint64_t& position = g_positions[handle];
    if (position + count > handle * 1000)
        return 38; // reading past the stream's end
    auto* out = static_cast<uint8_t*>(buffer);
    for (uint32_t i = 0; i < count; ++i, ++position)
        out[i] = static_cast<uint8_t>(position * 7 + handle);
    return 0;
}

extern "C" __attribute__((visibility("default"))) uint32_t AmbrelSeekToBegin(uintptr_t handle)
{
    g_positions[handle] = 0;
    return 0;
}

extern "C" __attribute__((visibility("default"))) uint32_t AmbrelFree(uintptr_t handle)
{
    g_positions.erase(handle);
    ++g_frees;
    return 0;
}

extern "C" __attribute__((visibility("default"))) int AmbrelStandInFrees()
{
    return g_frees;
}
