#include "kalvo_log.h"

#include "base_exception.h"

#include <cstdarg>
#include <cstring>
#include <string>

namespace KalvoBased {

void LogLine(int32_t level, const char* sourceFile, int32_t line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = StringFormatV(format, args);
    va_end(args);

    const char* file = sourceFile ? sourceFile : "";
    if (const char* slash = strrchr(file, '/'))
        file = slash + 1;
    std::string location = std::string(file) + ":" + std::to_string(line);
    GetKalvoLogger()->Write(level, location.c_str(), text.c_str(), 0, 0);
}

} // namespace KalvoBased
