/*
 * Picks one decoder for each file and forwards every call to it by kind_. Open tries the WAV or
 * raw reader first, then Vorbis, then the FFmpeg reader. It stops at the first reader that opens
 * the file, or at a failure that rules out the later readers. kind_ stays kNone until a reader
 * succeeds; after that, reads, seeks and size queries go to that reader only.
 */
#include "audio/cnembra_syncfilereader.h"

#include "audio/cnembra_wavefile.h"
#include "nembra.h"
#include "quillon_debug.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

uint32_t Nembra_UncompressedSupported(const char* fileName)
{
    // A raw name is accepted without opening the file. Any other file must yield a full 44-byte
    // header that Nembra_CheckWaveHeader approves, and a shorter file counts as a bad WAV header.
    if (Nembra_IsRawName(fileName)) {
        Nembra_DebugPrint(1, "Nembra_UncompressedFileSupportedIs",
                          "(): Uncompressed RAW stream detected for file '%s', status %d ( 0x%x )\n", fileName, 0, 0);
        return NEMBRA_STATUS_OK;
    }
    const int fd = open(fileName, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return NEMBRA_STATUS_FROM_ERRNO(errno);
    uint8_t header[44];
    const ssize_t got = pread(fd, header, sizeof(header), 0);
    close(fd);
    if (got != static_cast<ssize_t>(sizeof(header)))
        return NEMBRA_STATUS_WAVE_HEADER;
    return Nembra_CheckWaveHeader(header);
}

uint32_t CNembra_SyncFileReader::Open(const char* fileName)
{
    CleanUp();
    if (Nembra_UncompressedSupported(fileName) == NEMBRA_STATUS_OK) {
        const uint32_t status = wave_.Open(fileName);
        if (status == NEMBRA_STATUS_OK)
            kind_ = Kind::kWave;
        return status;
    }
    // A file recognised as a WAV without its format is refused here, so the compressed readers
    // never try to decode it.
    if (Nembra_IsBrokenWave(fileName)) {
        Nembra_DebugPrint(0, "CNembra_SyncFileReader::Open",
                          "(): '%s' is a WAV file without its format, status %d ( 0x%x )\n", fileName,
                          NEMBRA_STATUS_WAVE_HEADER, NEMBRA_STATUS_WAVE_HEADER);
        return NEMBRA_STATUS_WAVE_HEADER;
    }

    bool notVorbis = false;
    const uint32_t vorbisStatus = vorbis_.Open(fileName, &notVorbis);
    if (vorbisStatus == NEMBRA_STATUS_OK) {
        kind_ = Kind::kVorbis;
        return NEMBRA_STATUS_OK;
    }
    // The FFmpeg reader gets a turn only when the Vorbis reader disowns the file because it is not
    // Ogg or the library is missing. Any other Vorbis failure, such as a wrong sample rate, is
    // final.
    if (!notVorbis)
        return vorbisStatus; // a Vorbis file this reader cannot take

    bool notAccepted = false;
    const uint32_t status = compressed_.Open(fileName, &notAccepted);
    if (status == NEMBRA_STATUS_OK) {
        kind_ = Kind::kCompressed;
        return NEMBRA_STATUS_OK;
    }
    // Neither reader took the file. When vorbisfile could not even be
    // loaded, that is the likelier reason (an Ogg file on a system without
    // the library).
    const bool libraryMissing =
        vorbisStatus == NEMBRA_STATUS_MODULE_NOT_FOUND || vorbisStatus == NEMBRA_STATUS_PROC_NOT_FOUND;
    // For example, take an Ogg file on a system without vorbisfile: the FFmpeg reader refuses it
    // as not MP3 or ASF, so the library status is returned instead of FFmpeg's invalid-data code.
    return notAccepted && libraryMissing ? vorbisStatus : status;
}

uint32_t CNembra_SyncFileReader::NotOpen(const char* function) const
{
    Nembra_DebugPrint(0, function, "(): Sync file reader object was not created before, status %d ( 0x%x )\n",
                      static_cast<int>(NEMBRA_STATUS_FAIL), NEMBRA_STATUS_FAIL);
    return NEMBRA_STATUS_FAIL;
}

uint32_t CNembra_SyncFileReader::Read(void* buffer, uint32_t size)
{
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint32_t got = size;
    uint32_t status = NEMBRA_STATUS_OK;
    switch (kind_) {
    case Kind::kNone: return NotOpen("CNembra_SyncFileReader::Read");
    case Kind::kWave: return wave_.Read(out, size);
    case Kind::kVorbis: status = vorbis_.Read(out, size, &got); break;
    case Kind::kCompressed: status = compressed_.Read(out, size, &got); break;
    }
    // Compressed readers return 0 with a short count at the end of the stream, so the rest is
    // zero-filled. For example, 1,000 decoded bytes of a 4,096-byte request leave 3,096 zero
    // bytes. The WAV reader handles its own short reads.
    if (status == NEMBRA_STATUS_OK && got < size)
        memset(out + got, 0, size - got);
    return status;
}

uint32_t CNembra_SyncFileReader::SeekToBegin()
{
    switch (kind_) {
    case Kind::kNone: return NotOpen("CNembra_SyncFileReader::SeekToBegin");
    case Kind::kWave: return wave_.SeekToBegin();
    case Kind::kVorbis: return vorbis_.SeekToBegin();
    case Kind::kCompressed: return compressed_.SeekToBegin();
    }
    return NEMBRA_STATUS_FAIL;
}

uint32_t CNembra_SyncFileReader::GetUncompressedSizeInUCHARs(uint64_t* size)
{
    switch (kind_) {
    case Kind::kNone: return NotOpen("CNembra_SyncFileReader::GetUncompressedSizeInUCHARs");
    case Kind::kWave: *size = wave_.DataSize(); return NEMBRA_STATUS_OK;
    case Kind::kVorbis: return vorbis_.UncompressedSize(size);
    case Kind::kCompressed: return compressed_.UncompressedSize(size);
    }
    return NEMBRA_STATUS_FAIL;
}

// All three readers are closed whatever kind_ was, so no reader keeps a file open after a kind
// change.
void CNembra_SyncFileReader::CleanUp()
{
    compressed_.Close();
    vorbis_.Close();
    wave_.Close();
    kind_ = Kind::kNone;
}
