// Writes an image file beside its final name and renames it into place only
// when every byte was written, so a failure never leaves a partial image
// where the caller looks for one (nor replaces a good one). SIGINT and
// SIGTERM during the write remove the temporary file before the tool ends.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// "quillon-tool: error N: TEXT", with the system's words for systemError
// in parentheses when it is not 0, on standard error.
void PrintLibraryError(uint32_t result, const char* text, uint32_t systemError);

class ImageOutput {
public:
    // Fills `buffer` with the next `count` bytes; returns 0 or an exception
    // number (the message in `error`).
    using Reader = std::function<uint32_t(uint32_t count, void* buffer, std::string* error)>;

    // Writes `size` bytes read through `reader` to `path`. Returns 0, the
    // reader's number, or 5 for a failed write (full disk and the like);
    // prints the message to standard error.
    static uint32_t Write(const std::string& path, uint64_t size, const Reader& reader);

    // Writes `path` through `writer`, which writes the whole file to the
    // descriptor it is given and returns 0 or an exception number (having
    // printed its message). The same temporary file, rename and clean-up.
    using FileWriter = std::function<uint32_t(int fd)>;
    static uint32_t WriteWith(const std::string& path, const FileWriter& writer);
};
