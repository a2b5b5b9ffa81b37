// CKalvoBasedThread: a thread made suspended with its object, started by its
// owner, and always joined when the object is destroyed. POSIX cannot create
// a thread suspended, so the thread waits at a start gate instead.
#pragma once

#include "base_exception.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace KalvoBased {

class CKalvoBasedThread {
public:
    CKalvoBasedThread(); // throws 10021008 "Unexpected error" when no thread can be made
    virtual ~CKalvoBasedThread();
    CKalvoBasedThread(const CKalvoBasedThread&) = delete;
    CKalvoBasedThread& operator=(const CKalvoBasedThread&) = delete;

    // Lets the suspended thread run `run` once.
    void Start();
    // True once the thread body has ended; waits up to `timeout` for it.
    bool WaitFinished(std::chrono::milliseconds timeout);
    bool IsFinished();
    int32_t ExitCode();
    // The pending error the body left behind (code 0 when none).
    CBaseException& LastError() { return lastError_; }

protected:
    virtual int32_t run() = 0;
    // Derived destructors must call this before their members go away, so
    // that `run` never sees a half-destroyed object. Throws 10021008 when
    // called on the thread itself (an object destroyed from its own body
    // therefore ends the program instead of being freed under it).
    void Join();

private:
    void Procedure();

    CBaseException lastError_{0, "", 0, ""};
    bool notStarted_ = true;
    std::mutex gateMutex_;
    std::condition_variable gate_;
    bool gateOpen_ = false;
    bool finished_ = false;
    int32_t exitCode_ = -1;
    std::thread thread_;
};

} // namespace KalvoBased
