/* Nembra, the audio part of the recording library: audio files read as CD
 * audio (44,100 Hz, 16-bit, 2 channels, little-endian PCM).
 *
 * Uncompressed WAV files and files whose name contains ".RAW" (headerless
 * PCM) are read directly; Ogg Vorbis through libvorbisfile, loaded at run
 * time when present; MP3 and ASF (WMA/WMV) through FFmpeg. Nothing else is
 * taken for audio: a DVD image or a video file is refused.
 *
 * Every function returns a status: 0 for success, else an HRESULT-style
 * code (below), NEMBRA_STATUS_WAVE_HEADER for a WAV header that does not
 * describe CD audio, or the negative code of the decoding library. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define NEMBRA_VERSION_TEXT "7.2.20"
#define NEMBRA_VERSION_NUMBER ((7u << 16) | (2u << 8) | 20u)

enum {
    NEMBRA_STATUS_OK = 0,
    NEMBRA_STATUS_WAVE_HEADER = 87,              /* invalid parameter */
    NEMBRA_STATUS_NOT_IMPLEMENTED = 0x80004001u,
    NEMBRA_STATUS_BAD_POINTER = 0x80004003u,
    NEMBRA_STATUS_FAIL = 0x80004005u,            /* reader used before it was opened */
    NEMBRA_STATUS_NO_MEMORY = 0x8007000Eu,
    NEMBRA_STATUS_SEEK = 0x80070019u,
    NEMBRA_STATUS_END_OF_FILE = 0x80070026u,     /* a WAV file ended early */
    NEMBRA_STATUS_INVALID_ARGUMENT = 0x80070057u,/* a reader object whose guards are broken */
    NEMBRA_STATUS_MODULE_NOT_FOUND = 0x8007007Eu,
    NEMBRA_STATUS_PROC_NOT_FOUND = 0x8007007Fu,
    NEMBRA_STATUS_BAD_FORMAT = 0x800700A0u,      /* not 2 channels at 44,100 Hz */
    NEMBRA_STATUS_OVERFLOW = 0x80070216u         /* decoded size past 4 GiB */
};
/* A system error (errno) e becomes 0x80070000 | e. */
#define NEMBRA_STATUS_FROM_ERRNO(e) (0x80070000u | ((uint32_t)(e) & 0xFFFFu))

typedef void* NEMBRA_READER;

/* Logs the banner with the version and prepares the calling thread. */
uint32_t Nembra_UpStart(void);
/* Prepares the calling thread for the readers (nothing to do on Linux). */
uint32_t Nembra_CoInitialize(void);

/* 0 when the upper-cased name contains ".RAW" or the file's first 44 bytes
 * pass the WAV header check. */
uint32_t Nembra_UncompressedFileSupportedIs(const char* fileName);
/* 0 when a reader object can be made for the file. */
uint32_t Nembra_CompressedFileSupportedIs(const char* fileName);

uint32_t Nembra_CompressedFileReaderObjectCreate(NEMBRA_READER* object, const char* fileName);
/* Frees the object and clears the caller's pointer. */
uint32_t Nembra_CompressedFileReaderObjectDestroy(NEMBRA_READER* object);
/* Fills the buffer with the next size bytes of PCM; past the end of the
 * stream the rest of the buffer is zero. */
uint32_t Nembra_CompressedFileReaderObjectRead(NEMBRA_READER object, void* buffer, uint32_t size);
uint32_t Nembra_CompressedFileReaderObjectBeginSeek(NEMBRA_READER object);
/* The number of PCM bytes the whole file decodes to. */
uint32_t Nembra_CompressedFileReaderObjectUncompressedSizeGet(NEMBRA_READER object, uint32_t* size);

/* Checks a 44-byte WAV header for CD audio. */
uint32_t Nembra_WaveFileHeaderVerify(const void* header);

#ifdef __cplusplus
} /* extern "C" */
#endif
