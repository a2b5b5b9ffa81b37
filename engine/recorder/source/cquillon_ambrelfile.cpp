/*
 * Reads a stream through four functions looked up in a dynamically loaded library, addressed by an
 * opaque handle. The constructor loads them and takes the stream's size as both the declared size
 * and the data size; PadTo may then raise the declared size. RealRead pulls bytes in order from
 * the stream, so the stream's own position must keep pace with Position(). SeekToBeginUnsafe
 * restores that by rewinding both together, and the destructor frees the handle and closes the
 * library.
 */
#include "source/cquillon_ambrelfile.h"

#include "common/cquillon_exception.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <string>

namespace {

// The name lives in a function-local static, and the library is loaded in the constructor, so
// SetLibraryName affects only sources made afterwards.
std::string& LibraryName()
{
    static std::string name = CQuillon_AmbrelFile::kLibraryName;
    return name;
}

template <class Fn>
Fn Lookup(void* library, const char* name)
{
    return reinterpret_cast<Fn>(dlsym(library, name));
}

} // namespace

CQuillon_AmbrelFile::CQuillon_AmbrelFile(uintptr_t handle) : CQuillon_File(0), handle_(handle)
{
    LoadAmbrelsLibrary();
    uint64_t size = 0;
    const uint32_t status = size_(handle_, &size);
    if (status != 0) {
        // A constructor that throws never reaches the destructor, so the library is closed here
        // before throwing.
        Unload();
        QUILLON_THROW(QUILLON_ERR_SYSTEM, status,
                      "CQuillon_AmbrelFile::CQuillon_AmbrelFile(): AmbrelGetSize() failed, status %ld!!!",
                      static_cast<long>(status));
    }
    SetSize(size);
    dataSize_ = size;
    opened_ = true;
}

CQuillon_AmbrelFile::~CQuillon_AmbrelFile()
{
    if (free_)
        free_(handle_);
    Unload();
}

// Every pointer is nulled after closing, so a second call does nothing.
void CQuillon_AmbrelFile::Unload()
{
    if (library_)
        dlclose(library_);
    library_ = nullptr;
    read_ = nullptr;
    seek_ = nullptr;
    size_ = nullptr;
    free_ = nullptr;
}

void CQuillon_AmbrelFile::SetLibraryName(const char* name)
{
    LibraryName() = name ? name : kLibraryName;
}

void CQuillon_AmbrelFile::LoadAmbrelsLibrary()
{
    const std::string name = LibraryName();
    // RTLD_NOW binds the library's references at load, so unresolved ones fail here rather than
    // mid-read.
    library_ = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library_)
        QUILLON_THROW(QUILLON_ERR_SYSTEM, ENOENT,
                      "CQuillon_AmbrelFile::LoadAmbrelsLibrary(): LoadLibrary( '%s' ) failed, status %d ( 0x%x )",
                      name.c_str(), ENOENT, ENOENT);
    read_ = Lookup<ReadFn>(library_, "AmbrelRead");
    seek_ = Lookup<SeekFn>(library_, "AmbrelSeekToBegin");
    size_ = Lookup<SizeFn>(library_, "AmbrelGetSize");
    free_ = Lookup<FreeFn>(library_, "AmbrelFree");
    // Names the first absent export, in lookup order.
    const char* missing = !read_ ? "AmbrelRead" : !seek_ ? "AmbrelSeekToBegin"
                        : !size_ ? "AmbrelGetSize" : !free_ ? "AmbrelFree" : nullptr;
    if (missing) {
        Unload();
        QUILLON_THROW(QUILLON_ERR_SYSTEM, ENOENT,
                      "CQuillon_AmbrelFile::LoadAmbrelsLibrary(): GetProcAddress( '%s' ) failed, status %d ( 0x%x )",
                      missing, ENOENT, ENOENT);
    }
}

// Example: a 3000-byte stream padded to 4096 yields its 3000 bytes, then 1096 zeros.
void CQuillon_AmbrelFile::PadTo(uint64_t size)
{
    if (size > dataSize_)
        SetSize(size);
}

void CQuillon_AmbrelFile::RealRead(uint64_t count, void* destination)
{
    const uint64_t position = Position();
    const uint64_t have = position >= dataSize_ ? 0 : std::min(count, dataSize_ - position);
    auto* out = static_cast<uint8_t*>(destination);
    memset(out + have, 0, count - have); // sector padding
    count = have;
    while (count > 0) {
        // Each call is capped at 1 GiB so the count fits the uint32_t parameter; status 0 is taken
        // as the whole chunk delivered.
        const uint32_t chunk = static_cast<uint32_t>(std::min<uint64_t>(count, 1u << 30));
        const uint32_t status = read_(handle_, out, chunk);
        if (status != 0)
            QUILLON_THROW(QUILLON_ERR_SYSTEM, status,
                          "CQuillon_AmbrelFile::RealRead(): AmbrelRead() failed, status %ld!!!",
                          static_cast<long>(status));
        out += chunk;
        count -= chunk;
    }
}

CQuillon_File* CQuillon_AmbrelFile::SeekToBeginUnsafe(uint32_t counter)
{
    // The stream is rewound before the base resets Position(), so a failed rewind throws with the
    // position unchanged.
    const uint32_t status = seek_(handle_);
    if (status != 0)
        QUILLON_THROW(QUILLON_ERR_SYSTEM, status,
                      "CQuillon_AmbrelFile::SeekToBeginUnsafe(): AmbrelSeekToBegin() failed, status %ld!!!",
                      static_cast<long>(status));
    return CQuillon_File::SeekToBeginUnsafe(counter);
}
