/*
 * Presents a compressed audio file as a disk file of decoded PCM bytes through a swappable table
 * of reader functions. The constructor creates a reader, asks for its decoded size, rewinds it,
 * and sets the file size to the decoded size but never below kMinimumSize. The destructor destroys
 * the reader. RealRead zero-fills and then decodes up to the decoded end. SeekToBeginUnsafe
 * rewinds the reader before the base position so that both agree. The table sits in an atomic
 * pointer that any thread may replace.
 */
#include "source/cquillon_nembrafile.h"

#include "common/cquillon_exception.h"
#include "source/nembra_reader.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

std::atomic<const NembraReaderApi*> g_api{nullptr};

} // namespace

const NembraReaderApi* Nembra_ReaderApi()
{
    const NembraReaderApi* api = g_api.load();
    // A null stored pointer means no table was set, so the default reader is used.
    return api ? api : Nembra_DefaultReaderApi();
}

void Nembra_SetReaderApi(const NembraReaderApi* api)
{
    g_api.store(api);
}

CQuillon_NembraFile::CQuillon_NembraFile(const char* fileName) : CQuillon_DiskFile(fileName)
{
    const NembraReaderApi* api = Nembra_ReaderApi();
    // When create fails no reader exists, so nothing is destroyed. Each later failure destroys the
    // reader itself, because a destructor does not run for a constructor that throws.
    uint32_t status = api->create(&reader_, fileName);
    if (status != 0)
        QUILLON_THROW(QUILLON_ERR_SYSTEM, status,
                      "CQuillon_NembraFile::CQuillon_NembraFile(): Nembra_CompressedFileReaderObjectCreate( 0x%p, '%s' ) failed, status %ld!!!",
                      static_cast<void*>(&reader_), fileName, static_cast<long>(status));
    status = api->uncompressedSizeGet(reader_, &decodedSize_);
    if (status != 0) {
        api->destroy(reader_);
        QUILLON_THROW(QUILLON_ERR_SYSTEM, status,
                      "CQuillon_NembraFile::CQuillon_NembraFile(): Nembra_CompressedFileReaderObjectUncompressedSizeGet( 0x%p, 0x%p ) failed, status %ld!!!",
                      reader_, static_cast<void*>(&decodedSize_), static_cast<long>(status));
    }
    status = api->beginSeek(reader_);
    if (status != 0) {
        api->destroy(reader_);
        QUILLON_THROW(QUILLON_ERR_SYSTEM, status,
                      "CQuillon_NembraFile::CQuillon_NembraFile(): Nembra_CompressedFileReaderObjectBeginSeek( 0x%p ) failed, status %ld!!!",
                      reader_, static_cast<long>(status));
    }
    // For example, 400,000 decoded bytes give a size of 705,600, and RealRead returns the last
    // 305,600 bytes as zeros.
    SetSize(std::max(decodedSize_, kMinimumSize));
}

CQuillon_NembraFile::~CQuillon_NembraFile()
{
    Nembra_ReaderApi()->destroy(reader_);
}

void CQuillon_NembraFile::RealRead(uint64_t count, void* destination)
{
    const uint64_t position = Position();
    // Zero first: the decoder may give fewer bytes at the end of its stream,
    // and the minimum track length pads with silence.
    memset(destination, 0, count);
    // A read that starts at or past the decoded end is all padding, so the reader is not asked.
    if (position >= decodedSize_)
        return;
    // Clamped to the decoded end. With decodedSize_ 1,000,000, position 990,000 and count 61,440,
    // wanted is 10,000 and the other 51,440 bytes stay zero.
    const uint32_t wanted = static_cast<uint32_t>(std::min(count, decodedSize_ - position));
    const uint32_t status = Nembra_ReaderApi()->read(reader_, destination, wanted);
    if (status != 0)
        QUILLON_THROW(QUILLON_ERR_SYSTEM, status,
                      "CQuillon_NembraFile::RealRead(): Nembra_CompressedFileReaderObjectRead( 0x%p, 0x%p, %d ) failed, status %ld!!!",
                      reader_, destination, static_cast<int>(wanted), static_cast<long>(status));
}

CQuillon_File* CQuillon_NembraFile::SeekToBeginUnsafe(uint32_t counter)
{
    const uint32_t status = Nembra_ReaderApi()->beginSeek(reader_);
    if (status != 0)
        QUILLON_THROW(QUILLON_ERR_SYSTEM, status,
                      "CQuillon_WaveDiskFile::SeekToBeginUnsafe(): Nembra_CompressedFileObjectBeginSeek( 0x%p ) failed, status %ld!!!",
                      reader_, static_cast<long>(status));
    // The reader is rewound first so that the next RealRead decodes from the start, matching the
    // base position reset.
    return CQuillon_File::SeekToBeginUnsafe(counter);
}
