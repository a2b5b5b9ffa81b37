/*
 * Binds libvorbisfile at run time with dlopen and decodes one Ogg Vorbis file through it. Load
 * resolves the six entry points once for each object and keeps them until Unload. Open opens the C
 * file, hands it to ov_open_callbacks and accepts only 2-channel, 44,100 Hz streams. open_ records
 * that state_ must be cleared and file_ that the file must be closed; Close undoes both, while the
 * library stays loaded until destruction.
 */
#include "audio/cnembra_vorbisfile.h"

#include "nembra.h"
#include "quillon_debug.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <string>

namespace {

const char kDefaultLibrary[] = "libvorbisfile.so.3";

std::mutex g_nameLock;
std::string g_libraryName = kDefaultLibrary;

// Returns a copy taken under the lock, so a concurrent Nembra_SetVorbisLibraryName cannot change
// the string while dlopen is using it.
std::string LibraryName()
{
    std::lock_guard<std::mutex> guard(g_nameLock);
    return g_libraryName;
}

// The C file stays ours: the library reads, seeks and tells through it but
// never closes it, so a failed open and the clean-up close it once.
size_t ReadCallback(void* buffer, size_t size, size_t count, void* file)
{
    return fread(buffer, size, count, static_cast<FILE*>(file));
}

// The Ogg offset goes to fseeko as off_t, and its result of 0 or -1 is passed straight back to the
// library.
int SeekCallback(void* file, ogg_int64_t offset, int whence)
{
    return fseeko(static_cast<FILE*>(file), static_cast<off_t>(offset), whence);
}

long TellCallback(void* file)
{
    return static_cast<long>(ftello(static_cast<FILE*>(file)));
}

// Each symbol is looked up by name and cast to the pointer type declared from the vorbisfile
// header; a missing symbol is logged with the module handle and reported as false.
template <class T>
bool Resolve(void* module, const char* name, T* entry)
{
    *entry = reinterpret_cast<T>(dlsym(module, name));
    if (*entry)
        return true;
    Nembra_DebugPrint(0, "CNembra_SyncFileReader::Open", "(): GetProcAddress( 0x%08X, '%s' ) failed, status %d ( 0x%x )\n",
                      static_cast<unsigned>(reinterpret_cast<uintptr_t>(module)), name,
                      static_cast<int>(NEMBRA_STATUS_PROC_NOT_FOUND), NEMBRA_STATUS_PROC_NOT_FOUND);
    return false;
}

} // namespace

void Nembra_SetVorbisLibraryName(const char* name)
{
    std::lock_guard<std::mutex> guard(g_nameLock);
    g_libraryName = name ? name : kDefaultLibrary;
}

// Close comes before Unload because clear_ points into the loaded library.
CNembra_VorbisFile::~CNembra_VorbisFile()
{
    Close();
    Unload();
}

uint32_t CNembra_VorbisFile::Load()
{
    // The library is loaded once for each object: a later Open reuses the handle and ignores any
    // name set in between.
    if (module_)
        return NEMBRA_STATUS_OK;
    const std::string name = LibraryName();
    // RTLD_NOW resolves the library's own dependencies at once, so an incomplete install fails
    // here rather than during decoding.
    module_ = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module_) {
        const char* why = dlerror();
        Nembra_DebugPrint(0, "CNembra_SyncFileReader::Open", "(): dlopen( '%s' ) failed (%s), status %d ( 0x%x )\n",
                          name.c_str(), why ? why : "", static_cast<int>(NEMBRA_STATUS_MODULE_NOT_FOUND),
                          NEMBRA_STATUS_MODULE_NOT_FOUND);
        return NEMBRA_STATUS_MODULE_NOT_FOUND;
    }
    // The lookups stop at the first missing symbol. The library is then unloaded, so no partial
    // set of entry points is left behind.
    if (!Resolve(module_, "ov_open_callbacks", &openCallbacks_) || !Resolve(module_, "ov_clear", &clear_) ||
        !Resolve(module_, "ov_pcm_total", &pcmTotal_) || !Resolve(module_, "ov_raw_seek", &rawSeek_) ||
        !Resolve(module_, "ov_info", &info_) || !Resolve(module_, "ov_read", &read_)) {
        Unload();
        return NEMBRA_STATUS_PROC_NOT_FOUND;
    }
    return NEMBRA_STATUS_OK;
}

// Every entry pointer is reset along with the handle, so none of them can point into an unloaded
// library.
void CNembra_VorbisFile::Unload()
{
    if (module_)
        dlclose(module_);
    module_ = nullptr;
    openCallbacks_ = nullptr;
    clear_ = nullptr;
    pcmTotal_ = nullptr;
    rawSeek_ = nullptr;
    info_ = nullptr;
    read_ = nullptr;
}

uint32_t CNembra_VorbisFile::Open(const char* fileName, bool* notVorbis)
{
    Close();
    *notVorbis = false;
    // A library that cannot be loaded sets *notVorbis, which lets the caller try another reader; a
    // file that cannot be opened does not set it.
    uint32_t status = Load();
    if (status != NEMBRA_STATUS_OK) {
        *notVorbis = true;
        return status;
    }
    file_ = fopen(fileName, "rbe");
    if (!file_) {
        status = NEMBRA_STATUS_FROM_ERRNO(errno);
        Nembra_DebugPrint(0, "CNembra_SyncFileReader::Open", "(): fopen( '%s' ) failed, status %d ( 0x%x )\n",
                          fileName, static_cast<int>(status), status);
        return status;
    }
    // With a null close callback, ov_clear never closes file_, so the failure branch below and
    // Close close it themselves.
    const ov_callbacks callbacks = {ReadCallback, SeekCallback, nullptr, TellCallback};
    memset(&state_, 0, sizeof(state_));
    const int opened = openCallbacks_(file_, &state_, nullptr, 0, callbacks);
    if (opened != 0) {
        Nembra_DebugPrint(1, "CNembra_SyncFileReader::Open", "(): [ dynamic ] '%s' is not an OGG file, status %d\n",
                          fileName, opened);
        fclose(file_);
        file_ = nullptr;
        *notVorbis = true;
        return static_cast<uint32_t>(opened);
    }
    // This is set before the format check, so the Close on a rejected format also clears state_.
    open_ = true;
    const vorbis_info* info = info_(&state_, -1);
    // Channels and rate must match CD audio exactly because the samples pass on without
    // resampling. *notVorbis stays false here, so no other reader is tried.
    if (!info || info->channels != 2 || info->rate != 44100) {
        status = NEMBRA_STATUS_BAD_FORMAT;
        Nembra_DebugPrint(0, "CNembra_SyncFileReader::Open",
                          "(): [ dynamic ], Either number of channels ( %d ) or sample rate ( %d ) are not accepted, status %d ( 0x%x )\n",
                          info ? info->channels : 0, info ? static_cast<int>(info->rate) : 0,
                          static_cast<int>(status), status);
        Close();
        return status;
    }
    Nembra_DebugPrint(2, "CNembra_SyncFileReader::Open",
                      "(): [ dynamic ] version %d, channels %d, rate %ld, bitrate upper %ld nominal %ld lower %ld\n",
                      info->version, info->channels, info->rate, info->bitrate_upper, info->bitrate_nominal,
                      info->bitrate_lower);
    Nembra_DebugPrint(1, "CNembra_SyncFileReader::Open", "(): [ dynamic ] '%s' is recognized as OGG file...\n",
                      fileName);
    return NEMBRA_STATUS_OK;
}

uint32_t CNembra_VorbisFile::Read(uint8_t* buffer, uint32_t size, uint32_t* got)
{
    *got = 0;
    // ov_read is called until the buffer fills or it returns 0 at the end. A negative code is
    // returned as the status, and bytes already read stay in the buffer.
    while (*got < size) {
        int section = 0;
        const long n = read_(&state_, reinterpret_cast<char*>(buffer + *got), static_cast<int>(size - *got),
                             0 /* little-endian */, 2 /* 16 bits */, 1 /* signed */, &section);
        if (n < 0) {
            Nembra_DebugPrint(0, "CNembra_SyncFileReader::Read", "(): ov_read() failed, status %ld ( 0x%lx )\n", n,
                              static_cast<unsigned long>(n));
            return static_cast<uint32_t>(n);
        }
        if (n == 0)
            break; // end of stream
        *got += static_cast<uint32_t>(n);
    }
    return NEMBRA_STATUS_OK;
}

uint32_t CNembra_VorbisFile::SeekToBegin()
{
    // Seeks to byte 0 of the stream; a non-zero result from the library is passed through as the
    // status.
    const int result = rawSeek_(&state_, 0);
    return result == 0 ? NEMBRA_STATUS_OK : static_cast<uint32_t>(result);
}

uint32_t CNembra_VorbisFile::UncompressedSize(uint64_t* size)
{
    // With -1, the samples of the whole stream are counted at four bytes each; for example, 44,100
    // samples give 176,400 bytes, which is one second.
    const ogg_int64_t samples = pcmTotal_(&state_, -1);
    if (samples < 0)
        return static_cast<uint32_t>(samples);
    *size = static_cast<uint64_t>(samples) * 4;
    return NEMBRA_STATUS_OK;
}

void CNembra_VorbisFile::Close()
{
    // state_ is cleared before file_ is closed, and each step runs only while its flag or pointer
    // says it is pending, so Close may be called any number of times.
    if (open_) {
        Nembra_DebugPrint(1, "CNembra_SyncFileReader::CleanUp", "(): About to clear OGG stuff thru OGG API\n");
        clear_(&state_);
        Nembra_DebugPrint(1, "CNembra_SyncFileReader::CleanUp", "(): Just cleared all OGG related stuff\n");
        open_ = false;
    }
    if (file_) {
        fclose(file_);
        file_ = nullptr;
        Nembra_DebugPrint(1, "CNembra_SyncFileReader::CleanUp", "(): Just released OGG buffer\n");
    }
}
