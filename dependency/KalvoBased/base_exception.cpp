/*
 * Implements the error object the engine throws and the helpers that move errors across interface
 * boundaries. A CBaseException owns its code, message, line and source file as strings, so it
 * stays valid after the pending error it was copied from changes. ReportCurrentException turns
 * whatever is in flight into the calling thread's pending error. ThrowPendingError and
 * ThrowPendingOr turn that pending error back into a thrown CBaseException, so an error can cross
 * boundaries in both directions.
 */
#include "base_exception.h"

#include <cstdio>
#include <vector>

CBaseException::CBaseException(int32_t code, const char* message, int32_t line, const char* sourceFile)
{
    SetError(code, message, line, sourceFile);
}

CBaseException::CBaseException(int32_t code, const std::string& message, int32_t line,
                               const char* sourceFile)
{
    SetError(code, message.c_str(), line, sourceFile);
}

CBaseException::CBaseException(const CBaseException& other)
    : IKalvoException()
    , code_(other.code_)
    , message_(other.message_)
    , line_(other.line_)
    , sourceFile_(other.sourceFile_)
{
}

// A null source leaves code 0 and empty strings. The source text is copied before the message is
// asked for, as CopyFrom also does.
CBaseException::CBaseException(IKalvoException* other)
{
    if (!other)
        return;
    int32_t line = 0;
    const char* source = other->GetErrorSource(&line);
    std::string sourceCopy = source ? source : "";
    const char* message = other->GetErrorMessage();
    SetError(other->GetErrorCode(), message, line, sourceCopy.c_str());
}

CBaseException& CBaseException::operator=(const CBaseException& other)
{
    code_ = other.code_;
    message_ = other.message_;
    line_ = other.line_;
    sourceFile_ = other.sourceFile_;
    return *this;
}

int32_t CBaseException::GetErrorCode() { return code_; }

const char* CBaseException::GetErrorMessage() { return message_.c_str(); }

const char* CBaseException::GetErrorSource(int32_t* line)
{
    if (line)
        *line = line_;
    return sourceFile_.c_str();
}

void CBaseException::SetError(int32_t code, const char* message, int32_t line, const char* sourceFile)
{
    code_ = code;
    line_ = line;
    message_ = message ? message : "";
    sourceFile_ = sourceFile ? sourceFile : "";
}

// Only the code and message are reset; the line and source file keep their last values.
void CBaseException::ClearError()
{
    code_ = 0;
    message_.clear();
}

void CBaseException::CopyFrom(IKalvoException* other)
{
    if (!other || other == this)
        return;
    int32_t line = 0;
    const char* source = other->GetErrorSource(&line);
    std::string sourceCopy = source ? source : ""; // before the message is asked for
    const char* message = other->GetErrorMessage();
    int32_t code = other->GetErrorCode();
    std::string messageCopy = message ? message : "";
    SetError(code, messageCopy.c_str(), line, sourceCopy.c_str());
}

namespace KalvoBased {

// A va_list is used up by one vsnprintf, so the length is measured on a copy first. For example,
// "%d" with 42 measures 2, allocates 3 bytes for the terminator and keeps 2. A zero or negative
// length gives an empty string.
std::string StringFormatV(const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    int length = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string result;
    if (length > 0) {
        std::vector<char> buffer(static_cast<size_t>(length) + 1);
        vsnprintf(buffer.data(), buffer.size(), format, args);
        result.assign(buffer.data(), static_cast<size_t>(length));
    }
    return result;
}

std::string StringFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = StringFormatV(format, args);
    va_end(args);
    return result;
}

void ReportCurrentException(int32_t line, const char* sourceFile)
{
    // Rethrows what is in flight so it can be sorted: a CBaseException is passed on whole, a
    // std::exception by its what() text, and anything else as an unknown failure with the given
    // line and source.
    try {
        throw;
    } catch (CBaseException& e) {
        GetKalvoException()->SetException(&e);
    } catch (std::exception& e) {
        GetKalvoException()->Report(KALVO_ERR_STD_EXCEPTION, e.what(), line, sourceFile);
    } catch (...) {
        GetKalvoException()->Report(KALVO_ERR_FAILED, "Unknown exception", line, sourceFile);
    }
}

void ThrowPendingError()
{
    throw CBaseException(static_cast<IKalvoException*>(GetKalvoException()));
}

// A nonzero pending code wins over the caller's own error, so the outside call's reason is what
// gets thrown.
void ThrowPendingOr(int32_t code, const std::string& message, int32_t line, const char* sourceFile)
{
    if (GetKalvoException()->GetErrorCode() != 0)
        ThrowPendingError();
    throw CBaseException(code, message, line, sourceFile);
}

} // namespace KalvoBased
