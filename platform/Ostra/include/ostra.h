// Ostra: the per-thread pending-error service, the process-wide logger and
// the process-wide table of held files.
#pragma once

#include "kalvo_exception.h"

#if defined(OSTRA_BUILD)
#define OSTRA_API extern "C" __attribute__((visibility("default")))
#else
#define OSTRA_API extern "C"
#endif

// The pending error of one thread. The six virtual slots are those of
// IKalvoException; the other names used across the code base are aliases.
class IKalvoExceptionService : public IKalvoException {
public:
    int32_t GetCode() { return GetErrorCode(); }
    const char* GetMessage() { return GetErrorMessage(); }
    const char* GetSource(int32_t* line) { return GetErrorSource(line); }
    void Report(int32_t code, const char* message, int32_t line, const char* file)
    {
        SetError(code, message, line, file);
    }
    void Clear() { ClearError(); }
    void SetException(IKalvoException* e) { CopyFrom(e); }

protected:
    ~IKalvoExceptionService() = default;
};

enum KalvoLogLevel : int32_t {
    KALVO_LOG_ERROR = 0,
    KALVO_LOG_INFO = 1,
    KALVO_LOG_WARNING = 2,
    KALVO_LOG_DEBUG = 3,
};

class IKalvoLogger {
public:
    // Opens (creating file and folder) the log for appending; later lines go there.
    virtual bool Open(const char* path, int32_t mode) = 0;               // slot 0
    // Full path of the current log file; its folder is the engine's log folder.
    virtual const char* GetLogPath() = 0;                                 // slot 1
    virtual int32_t Reserved2() = 0;                                      // slot 2
    virtual int32_t Reserved3() = 0;                                      // slot 3
    // Option 0: flush after every line (value non-zero turns it on).
    virtual void SetOption(int32_t option, int32_t value) = 0;            // slot 4
    virtual int32_t Reserved5() = 0;                                      // slot 5
    virtual int32_t Reserved6() = 0;                                      // slot 6
    // Appends one whole line: time, level, location ("file:line"), message.
    virtual void Write(int32_t level, const char* location, const char* message,
                       intptr_t reserved1, intptr_t reserved2) = 0;       // slot 7

protected:
    ~IKalvoLogger() = default;
};

// The calling thread's pending error; created on first use, never null.
OSTRA_API IKalvoExceptionService* GetKalvoException();
// Frees the calling thread's pending error; the next GetKalvoException makes a new one.
OSTRA_API void ReleaseKalvoException();
// The process-wide logger; never null.
OSTRA_API IKalvoLogger* GetKalvoLogger();

// Files held open for a piece of work (KalvoBased::CHeldFiles): one table for
// the whole process, whichever library holds them and whichever reads them.
OSTRA_API void AddHeldFile(const char* path, int32_t fd);
OSTRA_API void RemoveHeldFile(int32_t fd);
// The descriptor that holds `path` (its first holder's), or -1.
OSTRA_API int32_t FindHeldFile(const char* path);
// How the held file `path` changed since it was held: 0 not at all (or not
// held), 1 cut short, 2 changed otherwise (its size or time of change); its
// size then and now in the two numbers, when asked.
OSTRA_API int32_t HeldFileChange(const char* path, int64_t* heldSize, int64_t* nowSize);
// The first held file that changed, as HeldFileChange says, its path copied
// into `path` (cut at `capacity`); 0 when none did.
OSTRA_API int32_t ChangedHeldFile(char* path, int32_t capacity, int64_t* heldSize, int64_t* nowSize);
