// One line of the program's log through the logger of Ostra.
#pragma once

// Formats printf-style; the location is "<sourceFile>:<line>".
void KMLog(int level, const char* sourceFile, unsigned line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
