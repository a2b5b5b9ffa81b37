// The audio part's compressed-file reader as the file sources see it: a
// table of functions, each returning 0 or a status. By default the table is
// the audio part's own reader; tests of the sources may put another in.
#pragma once

#include <cstdint>

struct NembraReaderApi {
    // Opens a reader over the named file; a non-zero status when the file is
    // not an audio file the reader can decode.
    uint32_t (*create)(void** reader, const char* fileName);
    uint32_t (*uncompressedSizeGet)(void* reader, uint64_t* size);
    uint32_t (*beginSeek)(void* reader);
    // Fills the buffer with count bytes of 16-bit stereo PCM at 44100 Hz
    // (fewer at the end of the stream: the caller zero-fills).
    uint32_t (*read)(void* reader, void* buffer, uint32_t count);
    void (*destroy)(void* reader);
};

// The table in use (never null).
const NembraReaderApi* Nembra_ReaderApi();
// Replaces the table; null restores the audio part's reader.
void Nembra_SetReaderApi(const NembraReaderApi* api);
// The audio part's reader (audio/nembra_api.cpp).
const NembraReaderApi* Nembra_DefaultReaderApi();
