// The C interface of the audio part: reader objects guarded at both ends,
// every call logged and every exception turned into a status.
#include "nembra.h"

#include "audio/cnembra_syncfilereader.h"
#include "audio/cnembra_wavefile.h"
#include "quillon_debug.h"
#include "source/nembra_reader.h"

#include <exception>
#include <new>

namespace {

// Fixed values put at both ends of every handle record. ReaderOf rejects a handle whose ends do
// not hold them.
constexpr uint32_t kHeaderGuard = 0x48435244;
constexpr uint32_t kTailerGuard = 0x54435244;

// The record behind a NEMBRA_READER. Create allocates it together with its reader, and Destroy
// deletes the reader first and the record second.
struct NEMBRA_COMPRESSED_FILE_READER_OBJECT {
    uint32_t header = kHeaderGuard;
    CNembra_SyncFileReader* reader = nullptr;
    uint32_t tailer = kTailerGuard;
};

// Logs and passes the status through, so each catch clause is one return.
uint32_t Caught(const char* function, uint32_t status)
{
    Nembra_DebugPrint(0, function, "(): Exception caught, status %d ( 0x%x )\n", static_cast<int>(status), status);
    return status;
}

// Runs a body, turning whatever it throws into a status.
template <class Body>
uint32_t Guarded(const char* function, Body body)
{
    // The body's own status is returned unchanged. std::bad_alloc maps to no-memory, and any other
    // exception, including non-standard ones, maps to the generic failure.
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return Caught(function, NEMBRA_STATUS_NO_MEMORY);
    } catch (...) {
        return Caught(function, NEMBRA_STATUS_FAIL);
    }
}

uint32_t BadPointer(const char* function)
{
    Nembra_DebugPrint(0, function, "(): bad pointer, status %d ( 0x%x )\n", static_cast<int>(NEMBRA_STATUS_BAD_POINTER),
                      NEMBRA_STATUS_BAD_POINTER);
    return NEMBRA_STATUS_BAD_POINTER;
}

// The reader behind a handle, or null (logged) when the guards are broken.
CNembra_SyncFileReader* ReaderOf(const char* function, NEMBRA_READER object, uint32_t* status)
{
    // Only the two guard words are checked. A record whose guards match has its reader pointer
    // returned as it is, and *status is set on every path.
    auto* record = static_cast<NEMBRA_COMPRESSED_FILE_READER_OBJECT*>(object);
    if (!record) {
        *status = BadPointer(function);
        return nullptr;
    }
    // The header is checked before the tailer, and only the first mismatch is logged.
    if (record->header != kHeaderGuard) {
        *status = NEMBRA_STATUS_INVALID_ARGUMENT;
        Nembra_DebugPrint(0, function, "(): Header is bad, got 0x%x instead of expected 0x%x, failed, status %d ( 0x%x )\n",
                          record->header, kHeaderGuard, static_cast<int>(*status), *status);
        return nullptr;
    }
    if (record->tailer != kTailerGuard) {
        *status = NEMBRA_STATUS_INVALID_ARGUMENT;
        Nembra_DebugPrint(0, function, "(): Tailer is bad, got 0x%x instead of expected 0x%x, failed, status %d ( 0x%x )\n",
                          record->tailer, kTailerGuard, static_cast<int>(*status), *status);
        return nullptr;
    }
    *status = NEMBRA_STATUS_OK;
    return record->reader;
}

// The file sources read audio through this table.
uint32_t ApiCreate(void** reader, const char* fileName)
{
    // These adapters give the C entry points the void* signatures the table needs.
    return Nembra_CompressedFileReaderObjectCreate(reader, fileName);
}

uint32_t ApiSize(void* reader, uint64_t* size)
{
    // On failure the getter leaves size32 at its initial 0, so *size becomes 0. On success the
    // 32-bit value is widened.
    uint32_t size32 = 0;
    const uint32_t status = Nembra_CompressedFileReaderObjectUncompressedSizeGet(reader, &size32);
    *size = size32;
    return status;
}

uint32_t ApiSeek(void* reader)
{
    return Nembra_CompressedFileReaderObjectBeginSeek(reader);
}

uint32_t ApiRead(void* reader, void* buffer, uint32_t count)
{
    return Nembra_CompressedFileReaderObjectRead(reader, buffer, count);
}

void ApiDestroy(void* reader)
{
    // Destroy receives the address of this parameter copy, so the copy is nulled and the caller's
    // pointer is not.
    Nembra_CompressedFileReaderObjectDestroy(&reader);
}

// Aggregate initialisation is positional, so this order must follow the member order of
// NembraReaderApi.
const NembraReaderApi kReaderApi = {ApiCreate, ApiSize, ApiSeek, ApiRead, ApiDestroy};

} // namespace

const NembraReaderApi* Nembra_DefaultReaderApi()
{
    // Returns the same static table on every call.
    return &kReaderApi;
}

extern "C" {

// Only logs and returns OK. The operations below call it before working, and most ignore its
// result.
uint32_t Nembra_CoInitialize(void)
{
    // Nothing to prepare per thread on this platform.
    Nembra_DebugPrint(2, "Nembra_CoInitialize", "(): CoInitialize( NULL ) successful, status %d ( 0x%x )\n", 0, 0);
    return NEMBRA_STATUS_OK;
}

uint32_t Nembra_UpStart(void)
{
    Nembra_DebugPrint(1, "Nembra_UpStart", "(): Nembra audio reader version %s ( 0x%08x )\n", NEMBRA_VERSION_TEXT,
                      NEMBRA_VERSION_NUMBER);
    const uint32_t status = Nembra_CoInitialize();
    if (status != NEMBRA_STATUS_OK)
        Nembra_DebugPrint(0, "Nembra_UpStart", "(): Nembra_CoInitialize() failed, status %d ( 0x%x )\n",
                          static_cast<int>(status), status);
    return status;
}

// Only null is checked here. Nembra_CheckWaveHeader reads 44 bytes, so the caller must provide
// that many.
uint32_t Nembra_WaveFileHeaderVerify(const void* header)
{
    if (!header)
        return BadPointer("Nembra_WaveFileHeaderVerify");
    return Nembra_CheckWaveHeader(static_cast<const uint8_t*>(header));
}

uint32_t Nembra_UncompressedFileSupportedIs(const char* fileName)
{
    Nembra_DebugPrint(1, "Nembra_UncompressedFileSupportedIs", "(): >>> ENTERed\n");
    if (!fileName)
        return BadPointer("Nembra_UncompressedFileSupportedIs");
    // Exceptions from the support check are turned into statuses.
    return Guarded("Nembra_UncompressedFileSupportedIs", [&] { return Nembra_UncompressedSupported(fileName); });
}

uint32_t Nembra_CompressedFileSupportedIs(const char* fileName)
{
    Nembra_DebugPrint(1, "Nembra_CompressedFileSupportedIs", "(): >>> ENTERed\n");
    NEMBRA_READER object = nullptr;
    // Support is tested by fully opening a reader and destroying it at once, and the create status
    // is the answer. A null name is rejected inside create.
    const uint32_t status = Nembra_CompressedFileReaderObjectCreate(&object, fileName);
    if (status == NEMBRA_STATUS_OK)
        Nembra_CompressedFileReaderObjectDestroy(&object);
    return status;
}

uint32_t Nembra_CompressedFileReaderObjectCreate(NEMBRA_READER* object, const char* fileName)
{
    const char* function = "Nembra_CompressedFileReaderObjectCreate";
    Nembra_DebugPrint(1, function, "(): >>> ENTERed\n");
    if (!object || !fileName)
        return BadPointer(function);
    *object = nullptr;
    Nembra_CoInitialize();
    return Guarded(function, [&]() -> uint32_t {
        // nothrow new returns null instead of throwing, so running out of memory is handled by the
        // explicit checks. Guarded covers what Open throws.
        auto* record = new (std::nothrow) NEMBRA_COMPRESSED_FILE_READER_OBJECT;
        if (!record) {
            Nembra_DebugPrint(0, function, "(): new NEMBRA_COMPRESSED_FILE_READER_OBJECT failed, status %d ( 0x%x )\n",
                              static_cast<int>(NEMBRA_STATUS_NO_MEMORY), NEMBRA_STATUS_NO_MEMORY);
            return NEMBRA_STATUS_NO_MEMORY;
        }
        record->reader = new (std::nothrow) CNembra_SyncFileReader;
        if (!record->reader) {
            delete record;
            Nembra_DebugPrint(0, function, "(): new CNembra_SyncFileReader() failed, status %d ( 0x%x )\n",
                              static_cast<int>(NEMBRA_STATUS_NO_MEMORY), NEMBRA_STATUS_NO_MEMORY);
            return NEMBRA_STATUS_NO_MEMORY;
        }
        // A handle is handed out only for an opened reader. Otherwise both allocations are deleted
        // and *object stays null.
        const uint32_t status = record->reader->Open(fileName);
        if (status != NEMBRA_STATUS_OK) {
            delete record->reader;
            delete record;
            return status;
        }
        *object = record;
        return NEMBRA_STATUS_OK;
    });
}

uint32_t Nembra_CompressedFileReaderObjectDestroy(NEMBRA_READER* object)
{
    const char* function = "Nembra_CompressedFileReaderObjectDestroy";
    Nembra_DebugPrint(1, function, "(): >>> ENTERed\n");
    if (!object)
        return BadPointer(function);
    uint32_t status = NEMBRA_STATUS_OK;
    // The guards are checked before anything is freed. A handle that fails them is neither deleted
    // nor nulled.
    CNembra_SyncFileReader* reader = ReaderOf(function, *object, &status);
    if (status != NEMBRA_STATUS_OK)
        return status;
    auto* record = static_cast<NEMBRA_COMPRESSED_FILE_READER_OBJECT*>(*object);
    // The reader's deletion is guarded, so the record is still freed and *object nulled even if
    // that deletion throws.
    status = Guarded(function, [&] {
        delete reader;
        return NEMBRA_STATUS_OK;
    });
    delete record;
    *object = nullptr;
    return status;
}

uint32_t Nembra_CompressedFileReaderObjectRead(NEMBRA_READER object, void* buffer, uint32_t size)
{
    const char* function = "Nembra_CompressedFileReaderObjectRead";
    Nembra_DebugPrint(2, function, "(): object 0x%p, buffer 0x%p, size %u\n", object, buffer, size);
    uint32_t status = NEMBRA_STATUS_OK;
    CNembra_SyncFileReader* reader = ReaderOf(function, object, &status);
    if (status != NEMBRA_STATUS_OK)
        return status;
    // A null buffer is allowed only together with size 0.
    if (!buffer && size > 0)
        return BadPointer(function);
    Nembra_CoInitialize();
    return Guarded(function, [&] { return reader->Read(buffer, size); });
}

uint32_t Nembra_CompressedFileReaderObjectBeginSeek(NEMBRA_READER object)
{
    const char* function = "Nembra_CompressedFileReaderObjectBeginSeek";
    Nembra_DebugPrint(1, function, "(): >>> ENTERed\n");
    uint32_t status = NEMBRA_STATUS_OK;
    CNembra_SyncFileReader* reader = ReaderOf(function, object, &status);
    if (status != NEMBRA_STATUS_OK)
        return status;
    Nembra_CoInitialize();
    return Guarded(function, [&] { return reader->SeekToBegin(); });
}

uint32_t Nembra_CompressedFileReaderObjectUncompressedSizeGet(NEMBRA_READER object, uint32_t* size)
{
    const char* function = "Nembra_CompressedFileReaderObjectUncompressedSizeGet";
    Nembra_DebugPrint(1, function, "(): >>> ENTERed\n");
    uint32_t status = NEMBRA_STATUS_OK;
    CNembra_SyncFileReader* reader = ReaderOf(function, object, &status);
    if (status != NEMBRA_STATUS_OK)
        return status;
    if (!size)
        return BadPointer(function);
    Nembra_CoInitialize();
    return Guarded(function, [&]() -> uint32_t {
        uint64_t bytes = 0;
        const uint32_t result = reader->GetUncompressedSizeInUCHARs(&bytes);
        if (result != NEMBRA_STATUS_OK)
            return result;
        // Data sizes of 2^32 bytes or more do not fit the 32-bit out-parameter. They return
        // overflow and leave *size untouched.
        if (bytes > UINT32_MAX)
            return NEMBRA_STATUS_OVERFLOW;
        *size = static_cast<uint32_t>(bytes);
        return NEMBRA_STATUS_OK;
    });
}

} // extern "C"
