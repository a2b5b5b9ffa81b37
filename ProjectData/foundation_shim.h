// Text and file checks the program's utility functions will offer; kept
// here until they are there.
#pragma once

#include <cstdint>
#include <string>

namespace shim {
std::string MakeFontMarkup(int size, uint8_t a, uint8_t r, uint8_t g, uint8_t b, const std::string& face, bool italic,
                           bool bold, bool underline, bool strike, const std::string& text);
bool IsScrambledVob(const char* path);
} // namespace shim
