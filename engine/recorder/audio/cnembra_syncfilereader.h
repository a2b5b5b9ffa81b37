// CNembra_SyncFileReader: one open audio file of any kind the audio part
// reads, delivered as CD audio. The kinds are tried in order: uncompressed
// (WAV or ".RAW"), Ogg Vorbis, then MP3/ASF.
#pragma once

#include "audio/cnembra_ffmpegreader.h"
#include "audio/cnembra_vorbisfile.h"
#include "audio/cnembra_wavefile.h"

#include <cstdint>

class CNembra_SyncFileReader {
public:
    enum class Kind { kNone, kWave, kVorbis, kCompressed };

    CNembra_SyncFileReader() = default;
    ~CNembra_SyncFileReader() { CleanUp(); }
    CNembra_SyncFileReader(const CNembra_SyncFileReader&) = delete;
    CNembra_SyncFileReader& operator=(const CNembra_SyncFileReader&) = delete;

    uint32_t Open(const char* fileName);
    // Fills the buffer; past the end of a compressed stream the rest is
    // zero. A WAV file that ends before its data does is a failure.
    uint32_t Read(void* buffer, uint32_t size);
    uint32_t SeekToBegin();
    uint32_t GetUncompressedSizeInUCHARs(uint64_t* size);
    void CleanUp();
    Kind OpenKind() const { return kind_; }

private:
    uint32_t NotOpen(const char* function) const;

    Kind kind_ = Kind::kNone;
    CNembra_WaveFile wave_;
    CNembra_VorbisFile vorbis_;
    CNembra_FfmpegReader compressed_;
};

// The header check of Nembra_UncompressedFileSupportedIs, usable without a
// reader: 0 when the file is read uncompressed.
uint32_t Nembra_UncompressedSupported(const char* fileName);
