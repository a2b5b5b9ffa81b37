#include "kalvo_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace KalvoBased {

void LogLine(int32_t level, const char* sourceFile, int32_t line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int length = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::vector<char> text(length > 0 ? static_cast<size_t>(length) + 1 : 1, '\0');
    if (length > 0)
        vsnprintf(text.data(), text.size(), format, args);
    va_end(args);

    const char* file = sourceFile ? sourceFile : "";
    if (const char* slash = strrchr(file, '/'))
        file = slash + 1;
    std::string location = std::string(file) + ":" + std::to_string(line);
    GetKalvoLogger()->Write(level, location.c_str(), text.data(), 0, 0);
}

} // namespace KalvoBased
