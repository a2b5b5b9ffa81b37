// The per-thread pending error behind GetKalvoException.
#include "ostra.h"

#include <memory>
#include <string>

namespace {

// Holds one thread's error as copies of its texts, so the pointers passed to SetError need not
// outlive the call.
class PendingError final : public IKalvoExceptionService {
public:
    int32_t GetErrorCode() override { return code_; }
    const char* GetErrorMessage() override { return message_.c_str(); }
    const char* GetErrorSource(int32_t* line) override
    {
        if (line)
            *line = line_;
        return source_.c_str();
    }
    void SetError(int32_t code, const char* message, int32_t line, const char* source) override
    {
        code_ = code;
        line_ = line;
        message_ = message ? message : "";
        source_ = source ? source : "";
    }
    // Only the code and message are reset; the line and source keep their last values.
    void ClearError() override
    {
        code_ = 0;
        message_.clear();
    }
    void CopyFrom(IKalvoException* other) override
    {
        if (!other || other == this)
            return;
        int32_t line = 0;
        // The source is copied before SetError runs, so an object copying from one with shared
        // storage still reads intact text. A null source becomes empty.
        std::string source = other->GetErrorSource(&line) ? other->GetErrorSource(&line) : "";
        const char* message = other->GetErrorMessage();
        int32_t code = other->GetErrorCode();
        SetError(code, message, line, source.c_str());
    }

private:
    int32_t code_ = 0;
    int32_t line_ = 0;
    std::string message_;
    std::string source_;
};

// Freed at thread exit or by ReleaseKalvoException; after either, pointers returned earlier no
// longer point to a live object.
thread_local std::unique_ptr<PendingError> t_pending;

} // namespace

OSTRA_API IKalvoExceptionService* GetKalvoException()
{
    if (!t_pending)
        t_pending = std::make_unique<PendingError>();
    return t_pending.get();
}

OSTRA_API void ReleaseKalvoException()
{
    t_pending.reset();
}
