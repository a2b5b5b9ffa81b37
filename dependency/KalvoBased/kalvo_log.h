// The log-line helper: level, source file, line and a printf-style text,
// built into one line and handed to the Ostra logger.
#pragma once

#include "ostra.h"

namespace KalvoBased {
void LogLine(int32_t level, const char* sourceFile, int32_t line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
}

#define KALVO_LOG(level, ...) KalvoBased::LogLine((level), __FILE__, __LINE__, __VA_ARGS__)
