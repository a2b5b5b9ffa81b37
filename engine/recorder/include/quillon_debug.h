/* Debug settings and debug output of the recording library and of its audio
 * part Nembra.
 *
 * The settings come from an INI file: the system-wide
 * /etc/dvdstudio/recorder.ini, overridden value by value by
 * $XDG_CONFIG_HOME/Corvane Software/recorder.ini. Section [Quillon] holds
 * DebugFacility and DebugFileName; section [Nembra] holds DebugLevel,
 * DebugFacility and DebugFileName. Missing files or values keep the
 * defaults (facility 0, level 0, log files Quillon.log and Nembra.log in
 * the program's log folder, $XDG_STATE_HOME/dvdstudio/log/).
 *
 * "The debugger" is a sink: by default standard error; the engine may route
 * it elsewhere with Quillon_SetDebugSink. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Reads the [Quillon] values. Returns 0. */
uint32_t Quillon_InitDebugSettings(void);
/* Formats a text (at most 4095 bytes) and sends it to the debug sink; with a
 * non-zero DebugFacility it is also appended to the library's log file. The
 * library's texts begin with "\nQuillon:" and the function's name. */
void Quillon_DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

/* Reads the [Nembra] values. Returns 0. */
uint32_t Nembra_InitDebugSettings(void);
/* Texts of a level up to DebugLevel go to the sink ("%s%s" of function and
 * text, at most 1023 bytes of text); DebugFacility >= 1 also appends them to
 * the Nembra log file, >= 2 also writes them to standard output. Levels: 0
 * failures and notable events, 1 entry and exit, 2 argument dumps. */
void Nembra_DebugPrint(uint32_t level, const char* function, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void Nembra_SetDebugLevel(uint32_t level);
void Nembra_SetDebugFacility(uint32_t facility);
/* A non-empty name replaces the current log file name; an empty or null one
 * is ignored. */
void Nembra_SetDebugFileName(const char* fileName);

/* Where "the debugger" texts go; null restores standard error. */
typedef void (*QuillonDebugSink)(const char* text, void* context);
void Quillon_SetDebugSink(QuillonDebugSink sink, void* context);

#ifdef __cplusplus
} /* extern "C" */
#endif
