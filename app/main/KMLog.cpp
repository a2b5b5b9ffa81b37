#include "KMLog.h"

#include "ostra.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

void KMLog(int level, const char* sourceFile, unsigned line, const char* format, ...)
{
    // Log texts carry paths of any length: format into a buffer that grows.
    std::vector<char> buffer(1024);
    for (;;) {
        // A va_list that vsnprintf has used cannot be reused, so each pass starts it afresh.
        va_list args;
        va_start(args, format);
        const int needed = std::vsnprintf(buffer.data(), buffer.size(), format, args);
        va_end(args);
        if (needed < 0)
            return;
        if (static_cast<size_t>(needed) < buffer.size())
            break;
        // The count excludes the terminating null, hence the +1.
        buffer.resize(static_cast<size_t>(needed) + 1);
    }
    const std::string location = std::string(sourceFile ? sourceFile : "") + ":" + std::to_string(line);
    GetKalvoLogger()->Write(level, location.c_str(), buffer.data(), 0, 0);
}
