/*
 * Reads uncompressed audio through a file descriptor. A WAV file is checked against one fixed
 * CD-audio format and then searched chunk by chunk for its "data" chunk, while a name containing
 * ".RAW" is taken whole as samples. Open first closes any earlier file, then opens and stats the
 * new one and fills dataOffset_ and dataSize_, either directly or through FindData. It then calls
 * SeekToBegin so the descriptor sits on the first sample, and once open succeeds any later failure
 * ends in Close. Read consumes bytes in order and counts them in position_ so it never passes
 * dataSize_, and SeekToBegin rewinds both. Nembra_IsBrokenWave walks the chunks the same way on a
 * descriptor of its own.
 */
#include "audio/cnembra_wavefile.h"

#include "nembra.h"
#include "quillon_debug.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Little-endian 32-bit value from four bytes. The top byte is cast first so the shift by 24 is
// done unsigned. For example, bytes 44 AC 00 00 give 0xAC44 = 44100.
uint32_t U32(const uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Little-endian 16-bit value from two bytes.
uint16_t U16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Reads the four tag characters exactly as U32 reads file bytes, so a tag check is a single
// integer comparison.
uint32_t Tag(const char* text)
{
    return U32(reinterpret_cast<const uint8_t*>(text));
}

// Logs the mismatched field with both values and returns the header status, so each check in
// Nembra_CheckWaveHeader can return it in one expression.
uint32_t Fail(const char* field, uint32_t got, uint32_t expected)
{
    Nembra_DebugPrint(0, "Nembra_WaveFileHeaderVerify",
                      "(): %s == %u instead of %u, status %d ( 0x%x )\n", field, got, expected,
                      NEMBRA_STATUS_WAVE_HEADER, NEMBRA_STATUS_WAVE_HEADER);
    return NEMBRA_STATUS_WAVE_HEADER;
}

// Reads exactly count bytes at offset.
bool ReadAt(int fd, uint64_t offset, void* buffer, size_t count)
{
    uint8_t* out = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        // pread leaves the descriptor's file offset alone, so FindData's chunk walk does not move
        // the position that Read relies on. A short read advances the buffer and offset and asks
        // again for the rest.
        const ssize_t got = pread(fd, out, count, static_cast<off_t>(offset));
        // A signal interrupted the call before any byte arrived, so it is retried.
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means end of file before count bytes arrived, which fails just as an error does.
        if (got <= 0)
            return false;
        out += got;
        offset += static_cast<uint64_t>(got);
        count -= static_cast<size_t>(got);
    }
    return true;
}

} // namespace

// Checks fixed offsets of the 44-byte canonical layout: tags at 0 and 8, the format length at 16,
// format fields from 20 to 35, and the first chunk tag at 36. It returns on the first mismatch,
// and later fields are not looked at.
uint32_t Nembra_CheckWaveHeader(const uint8_t header[44])
{
    if (U32(header) != Tag("RIFF"))
        return Fail("m__ULONG__RiffTag", U32(header), Tag("RIFF"));
    if (U32(header + 8) != Tag("WAVE"))
        return Fail("m__ULONG__WaveTag", U32(header + 8), Tag("WAVE"));
    // Only a lower bound, because a longer format chunk is accepted.
    if (U32(header + 16) < 16)
        return Fail("m__ULONG__FormatLength", U32(header + 16), 16);
    if (U16(header + 20) != 1)
        return Fail("m__USHORT__FormatTag", U16(header + 20), 1);
    if (U16(header + 22) != 2)
        return Fail("m__USHORT__Channels", U16(header + 22), 2);
    if (U32(header + 24) != 44100)
        return Fail("m__ULONG__SamplesPerSec", U32(header + 24), 44100);
    if (U32(header + 28) != 176400)
        return Fail("m__ULONG__AvgBytesPerSec", U32(header + 28), 176400);
    if (U16(header + 32) != 4)
        return Fail("m__USHORT__BlockAlign", U16(header + 32), 4);
    if (U16(header + 34) != 16)
        return Fail("m__USHORT__BitsPerSample", U16(header + 34), 16);
    // Only a warning, because FindData finds the data chunk by walking chunks, not by assuming it
    // sits at 36.
    if (U32(header + 36) != Tag("data"))
        Nembra_DebugPrint(0, "Nembra_WaveFileHeaderVerify", "(): WARNING! m__ULONG__DataTag == %d instead of %d\n",
                          static_cast<int>(U32(header + 36)), static_cast<int>(Tag("data")));
    return NEMBRA_STATUS_OK;
}

bool Nembra_IsRawName(const char* fileName)
{
    // A null name becomes empty and gives false. Upper-casing a copy lets ".raw" or ".Raw" match,
    // and the match may sit anywhere in the name, not only at its end.
    std::string upper(fileName ? fileName : "");
    for (char& c : upper)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return upper.find(".RAW") != std::string::npos;
}

bool Nembra_IsBrokenWave(const char* fileName)
{
    const int fd = open(fileName, O_RDONLY | O_CLOEXEC);
    // A file that cannot be opened, is under 12 bytes long, or does not start with RIFF and WAVE
    // is reported as not broken.
    if (fd < 0)
        return false;
    uint8_t riff[12];
    bool broken = ReadAt(fd, 0, riff, sizeof(riff)) && U32(riff) == Tag("RIFF") && U32(riff + 8) == Tag("WAVE");
    struct stat info;
    // If fstat fails, fileSize stays 0 and the loop never runs, so such a file is reported broken.
    const uint64_t fileSize = broken && fstat(fd, &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
    uint8_t chunk[8];
    // Stops on "fmt " (broken becomes false), when fewer than 8 bytes remain for a chunk header,
    // or on a failed read.
    for (uint64_t offset = 12; broken && offset + 8 <= fileSize && ReadAt(fd, offset, chunk, sizeof(chunk));) {
        if (U32(chunk) == Tag("fmt "))
            broken = false;
        const uint64_t length = U32(chunk + 4);
        // Chunks are padded to even length. A 7-byte chunk at 12 puts the next header at 12 + 8 +
        // 7 + 1 = 28.
        offset += 8 + length + (length & 1);
    }
    close(fd);
    return broken;
}

uint32_t CNembra_WaveFile::Open(const char* fileName)
{
    Close();
    fd_ = open(fileName, O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        // errno is captured before the log call can change it.
        const uint32_t status = NEMBRA_STATUS_FROM_ERRNO(errno);
        Nembra_DebugPrint(0, "CNembra_WaveFile::Open", "(): open( '%s' ) failed, status %d ( 0x%x )\n", fileName,
                          static_cast<int>(status), status);
        return status;
    }
    struct stat info;
    if (fstat(fd_, &info) != 0) {
        const uint32_t status = NEMBRA_STATUS_FROM_ERRNO(errno);
        // Closes so fd_ does not stay open on a failed Open.
        Close();
        return status;
    }
    const uint64_t fileSize = static_cast<uint64_t>(info.st_size);
    uint32_t status = NEMBRA_STATUS_OK;
    // The decision is by name alone, and the contents are not inspected.
    if (Nembra_IsRawName(fileName)) {
        // Headerless PCM: every byte is a sample.
        dataOffset_ = 0;
        dataSize_ = fileSize;
    } else {
        status = FindData(fileName, fileSize);
    }
    // Seeks only when the data was located. SeekToBegin also resets position_.
    if (status == NEMBRA_STATUS_OK)
        status = SeekToBegin();
    if (status != NEMBRA_STATUS_OK) {
        Close();
        return status;
    }
    Nembra_DebugPrint(1, "CNembra_SyncFileReader::Open", "(): '%s' is recognized as WAV file...\n", fileName);
    return NEMBRA_STATUS_OK;
}

// The samples are the "data" chunk, wherever it stands: writers put LIST
// and other chunks before it, and some put chunks after it.
uint32_t CNembra_WaveFile::FindData(const char* fileName, uint64_t fileSize)
{
    uint8_t header[44];
    if (!ReadAt(fd_, 0, header, sizeof(header))) {
        Nembra_DebugPrint(0, "CNembra_WaveFile::Open", "(): '%s' is shorter than a WAV header, status %d ( 0x%x )\n",
                          fileName, NEMBRA_STATUS_WAVE_HEADER, NEMBRA_STATUS_WAVE_HEADER);
        return NEMBRA_STATUS_WAVE_HEADER;
    }
    const uint32_t status = Nembra_CheckWaveHeader(header);
    if (status != NEMBRA_STATUS_OK)
        return status;
    uint64_t offset = 12;
    uint8_t chunk[8];
    // Ends with the no-data status when fewer than 8 bytes remain or a read fails.
    while (offset + 8 <= fileSize && ReadAt(fd_, offset, chunk, sizeof(chunk))) {
        const uint64_t length = U32(chunk + 4);
        if (U32(chunk) == Tag("data")) {
            dataOffset_ = offset + 8;
            // A streamed WAV leaves the length open; the file ends it.
            dataSize_ = std::min(length, fileSize - dataOffset_) & ~uint64_t(3);
            return NEMBRA_STATUS_OK;
        }
        offset += 8 + length + (length & 1);
    }
    Nembra_DebugPrint(0, "CNembra_WaveFile::Open", "(): '%s' has no data chunk, status %d ( 0x%x )\n", fileName,
                      NEMBRA_STATUS_WAVE_HEADER, NEMBRA_STATUS_WAVE_HEADER);
    return NEMBRA_STATUS_WAVE_HEADER;
}

uint32_t CNembra_WaveFile::Read(uint8_t* buffer, uint32_t size)
{
    // position_ never exceeds dataSize_, because it grows only by bytes read within wanted.
    const uint64_t left = dataSize_ - position_;
    // Clamping to what is left keeps Read out of any chunks after the data.
    const uint32_t wanted = static_cast<uint32_t>(std::min<uint64_t>(size, left));
    uint32_t got = 0;
    while (got < wanted) {
        const ssize_t n = read(fd_, buffer + got, wanted - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<uint32_t>(n);
    }
    position_ += got;
    // The check is against size, not wanted. A request running past the end of the data stores and
    // counts the bytes up to the end, yet still returns end-of-file.
    if (got < size) {
        const uint32_t status = NEMBRA_STATUS_END_OF_FILE;
        Nembra_DebugPrint(0, "CNembra_SyncFileReader::Read",
                          "(): ReadFile( 0x%x, 0x%p, %d, 0x%p, NULL ) failed, read only %d instead of %d UCHARs, status %d ( 0x%x )\n",
                          static_cast<unsigned>(fd_), static_cast<void*>(buffer), static_cast<int>(size),
                          static_cast<void*>(&got), static_cast<int>(got), static_cast<int>(size),
                          static_cast<int>(status), status);
        return status;
    }
    return NEMBRA_STATUS_OK;
}

uint32_t CNembra_WaveFile::SeekToBegin()
{
    const off_t at = lseek(fd_, static_cast<off_t>(dataOffset_), SEEK_SET);
    // A negative or different result returns the seek status and leaves position_ unchanged.
    if (at < 0 || static_cast<uint64_t>(at) != dataOffset_)
        return NEMBRA_STATUS_SEEK;
    position_ = 0;
    return NEMBRA_STATUS_OK;
}

void CNembra_WaveFile::Close()
{
    // A second call finds fd_ at -1 and only resets the fields.
    if (fd_ >= 0) {
        close(fd_);
        Nembra_DebugPrint(1, "CNembra_SyncFileReader::CleanUp", "(): Just closed WAV file handle\n");
    }
    fd_ = -1;
    // After Close, DataSize is 0 and any nonzero Read returns end-of-file.
    dataOffset_ = dataSize_ = position_ = 0;
}
