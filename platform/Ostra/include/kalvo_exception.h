// IKalvoException: the error-object interface shared by the base library and
// the Ostra exception service. Slots are declared in their fixed order so an
// error object and the service can copy each other through them.
#pragma once

#include <cstdint>

class IKalvoException {
public:
    virtual int32_t GetErrorCode() = 0;                                   // slot 0
    virtual const char* GetErrorMessage() = 0;                            // slot 1
    virtual const char* GetErrorSource(int32_t* line) = 0;                // slot 2
    virtual void SetError(int32_t code, const char* message,
                          int32_t line, const char* sourceFile) = 0;      // slot 3
    virtual void ClearError() = 0;                                        // slot 4
    virtual void CopyFrom(IKalvoException* other) = 0;                    // slot 5

protected:
    // Objects end through their concrete type; a virtual destructor would
    // shift the slot numbering.
    ~IKalvoException() = default;
};

// Error codes shared by the engine, the program and the stand-ins.
enum KalvoErrorCode : int32_t {
    KALVO_ERR_BAD_POINTER = 10021003,
    KALVO_ERR_NOT_FOUND = 10021005,
    KALVO_ERR_NO_MEMORY = 10021007,
    KALVO_ERR_FAILED = 10021008,
    KALVO_ERR_INVALID_ARG = 10021010,
    KALVO_ERR_WRITE = 10021013,
    KALVO_ERR_STD_EXCEPTION = 10021015,
    KALVO_ERR_EOF = 10021016,
    KALVO_ERR_BAD_FILE = 10021017,
    KALVO_ERR_PROCESS_STATE = 10021019,
    KALVO_ERR_FIND_NEXT = 10021020,
    // The file is of no kind the media libraries know (KALVO_ERR_BAD_FILE:
    // a known kind, damaged or cut short).
    KALVO_ERR_NOT_MEDIA = 10021021,
};
