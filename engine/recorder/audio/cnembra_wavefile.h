// CNembra_WaveFile: an uncompressed audio file read directly, a WAV file
// from its "data" chunk on, or headerless PCM (".RAW") from its first
// byte.
#pragma once

#include <cstdint>

// The header check of a WAV file holding CD audio: "RIFF", "WAVE", a
// format chunk of at least 16 bytes, PCM, 2 channels, 44,100 Hz, 176,400
// bytes a second, 4-byte blocks, 16 bits. Returns 0 or 87 (logged with the
// field and its expected value); a data tag other than "data" only warns.
uint32_t Nembra_CheckWaveHeader(const uint8_t header[44]);

// True when the upper-cased name contains ".RAW".
bool Nembra_IsRawName(const char* fileName);
// True for a file that begins as a WAV file (RIFF, WAVE) but holds no
// format chunk: a broken WAV file, which no other reader should take.
bool Nembra_IsBrokenWave(const char* fileName);

class CNembra_WaveFile {
public:
    CNembra_WaveFile() = default;
    ~CNembra_WaveFile() { Close(); }
    CNembra_WaveFile(const CNembra_WaveFile&) = delete;
    CNembra_WaveFile& operator=(const CNembra_WaveFile&) = delete;

    // Opens the file and moves to its first sample.
    uint32_t Open(const char* fileName);
    // Reads exactly size bytes; fewer is a failure.
    uint32_t Read(uint8_t* buffer, uint32_t size);
    uint32_t SeekToBegin();
    uint64_t DataSize() const { return dataSize_; }
    void Close();

private:
    uint32_t FindData(const char* fileName, uint64_t fileSize);

    int fd_ = -1;
    uint64_t dataOffset_ = 0;
    uint64_t dataSize_ = 0;
    uint64_t position_ = 0;
};
