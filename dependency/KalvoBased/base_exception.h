// CBaseException: the error object thrown inside the engine and the program,
// and the helpers every interface boundary uses to report it.
#pragma once

#include "kalvo_exception.h"
#include "ostra.h"

#include <cstdarg>
#include <exception>
#include <string>

class CBaseException : public IKalvoException {
public:
    CBaseException(int32_t code, const char* message, int32_t line, const char* sourceFile);
    CBaseException(int32_t code, const std::string& message, int32_t line, const char* sourceFile);
    CBaseException(const CBaseException& other);
    explicit CBaseException(IKalvoException* other);
    CBaseException& operator=(const CBaseException& other);
    virtual ~CBaseException() = default;

    int32_t GetErrorCode() override;
    const char* GetErrorMessage() override;
    const char* GetErrorSource(int32_t* line) override;
    void SetError(int32_t code, const char* message, int32_t line, const char* sourceFile) override;
    void ClearError() override;
    void CopyFrom(IKalvoException* other) override;

    int32_t code() const { return code_; }
    const std::string& message() const { return message_; }
    int32_t line() const { return line_; }
    const std::string& sourceFile() const { return sourceFile_; }

private:
    int32_t code_ = 0;
    std::string message_;
    int32_t line_ = 0;
    std::string sourceFile_;
};

namespace KalvoBased {

// printf-style formatting into a string of any length.
std::string StringFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string StringFormatV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// Hands the exception in flight to the calling thread's pending error, in the
// three branches every boundary uses; call it only inside a catch block.
void ReportCurrentException(int32_t line, const char* sourceFile);

// Throws the calling thread's pending error as a CBaseException.
[[noreturn]] void ThrowPendingError();

// After an outside call reported failure: throws the calling thread's pending
// error when one is pending, else the caller's own error.
[[noreturn]] void ThrowPendingOr(int32_t code, const std::string& message, int32_t line,
                                 const char* sourceFile);

// Keeps the calling thread's pending error across clean-up that clears it
// (file and folder tests clear the service).
class PendingErrorKeeper {
public:
    PendingErrorKeeper() : saved_(static_cast<IKalvoException*>(GetKalvoException())) {}
    ~PendingErrorKeeper() { GetKalvoException()->SetException(&saved_); }
    PendingErrorKeeper(const PendingErrorKeeper&) = delete;
    PendingErrorKeeper& operator=(const PendingErrorKeeper&) = delete;

private:
    CBaseException saved_;
};

} // namespace KalvoBased

#define KALVO_THROW(code, message, source) throw CBaseException((code), (message), __LINE__, (source))
#define KALVO_THROW_PENDING_OR(code, message, source) \
    KalvoBased::ThrowPendingOr((code), (message), __LINE__, (source))

// The boundary handler: catch everything, report it, and go on to the
// caller's failure value.
#define KALVO_CATCH_ALL(source) \
    catch (...) { KalvoBased::ReportCurrentException(__LINE__, (source)); }
