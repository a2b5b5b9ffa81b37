// Files for the fuzz entries: a private folder per process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Made at first use; removed when the process ends normally.
const std::string& ScratchFolder();
// Writes `size` bytes to ScratchFolder()/name; the path.
std::string WriteScratch(const std::string& name, const void* data, size_t size);
std::string ReadScratch(const std::string& path);
// Reports a broken promise of a reader and aborts, so that both the replay
// and libFuzzer stop on it.
[[noreturn]] void Broken(const char* target, const std::string& why);

} // namespace fuzz
