// CNembra_VorbisFile: an Ogg Vorbis file decoded through libvorbisfile,
// which is loaded at run time so that the library stays optional.
#pragma once

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <cstdint>
#include <cstdio>

// The library loaded by every reader opened afterwards; null restores
// "libvorbisfile.so.3". Tests point it at a library that does not exist.
void Nembra_SetVorbisLibraryName(const char* name);

class CNembra_VorbisFile {
public:
    CNembra_VorbisFile() = default;
    ~CNembra_VorbisFile();
    CNembra_VorbisFile(const CNembra_VorbisFile&) = delete;
    CNembra_VorbisFile& operator=(const CNembra_VorbisFile&) = delete;

    // Loads the library if it is not yet loaded; 0 or the failing status.
    uint32_t Load();
    // Opens the file. 0 when it is a Vorbis stream of 2 channels at 44,100
    // Hz; *notVorbis is set when the library does not take the file at all
    // (another reader may then try).
    uint32_t Open(const char* fileName, bool* notVorbis);
    // Decodes into the buffer until it is full or the stream ends; *got
    // receives the bytes delivered.
    uint32_t Read(uint8_t* buffer, uint32_t size, uint32_t* got);
    uint32_t SeekToBegin();
    uint32_t UncompressedSize(uint64_t* size);
    void Close();

private:
    void Unload();

    void* module_ = nullptr;
    decltype(&::ov_open_callbacks) openCallbacks_ = nullptr;
    decltype(&::ov_clear) clear_ = nullptr;
    decltype(&::ov_pcm_total) pcmTotal_ = nullptr;
    decltype(&::ov_raw_seek) rawSeek_ = nullptr;
    decltype(&::ov_info) info_ = nullptr;
    decltype(&::ov_read) read_ = nullptr;
    OggVorbis_File state_{};
    bool open_ = false;
    FILE* file_ = nullptr;
};
