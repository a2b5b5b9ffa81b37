/*
 * The constructor starts the thread at once, but Procedure holds it at a gate on gateMutex_ and
 * gate_. Start opens the gate with notStarted_ cleared, so `run` executes once; Join opens it
 * without clearing, so an unstarted body skips `run`. The body then copies its pending error,
 * stores the exit code and sets finished_ under the same mutex, waking WaitFinished through the
 * same gate_.
 */
#include "kalvo_based_thread.h"

#include "kalvo_log.h"

#include <system_error>

namespace KalvoBased {

static const char* const kSource = "..\\dependency\\KalvoBased\\kalvo_based_thread";

CKalvoBasedThread::CKalvoBasedThread()
{
    try {
        // Derived construction can finish safely because the new thread blocks in Procedure until
        // Start or Join.
        thread_ = std::thread(&CKalvoBasedThread::Procedure, this);
    } catch (const std::system_error&) {
        KALVO_THROW(KALVO_ERR_FAILED, "Unexpected error", kSource);
    }
}

CKalvoBasedThread::~CKalvoBasedThread()
{
    // Returns at once when a derived destructor already joined, since the thread is then no longer
    // joinable.
    Join();
}

void CKalvoBasedThread::Start()
{
    std::lock_guard<std::mutex> lock(gateMutex_);
    // Set before the gate opens and under the lock, so Procedure always sees it.
    notStarted_ = false;
    gateOpen_ = true;
    gate_.notify_all();
}

void CKalvoBasedThread::Join()
{
    if (!thread_.joinable())
        return;
    // Joining from the body would wait for itself, and detaching instead
    // lets the owner free the object while the body still writes to it.
    if (thread_.get_id() == std::this_thread::get_id()) {
        KALVO_LOG(KALVO_LOG_ERROR, "Err: A thread cannot join itself");
        KALVO_THROW(KALVO_ERR_FAILED, "Err: A thread cannot join itself", kSource);
    }
    {
        // A never-started thread is let through; it skips `run` and ends at once.
        std::lock_guard<std::mutex> lock(gateMutex_);
        gateOpen_ = true;
        gate_.notify_all();
    }
    thread_.join();
}

bool CKalvoBasedThread::WaitFinished(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(gateMutex_);
    // The predicate filters out the gate-opening notifications that share gate_.
    return gate_.wait_for(lock, timeout, [this] { return finished_; });
}

bool CKalvoBasedThread::IsFinished()
{
    std::lock_guard<std::mutex> lock(gateMutex_);
    return finished_;
}

int32_t CKalvoBasedThread::ExitCode()
{
    std::lock_guard<std::mutex> lock(gateMutex_);
    return exitCode_;
}

void CKalvoBasedThread::Procedure()
{
    bool runIt;
    {
        std::unique_lock<std::mutex> lock(gateMutex_);
        gate_.wait(lock, [this] { return gateOpen_; });
        runIt = !notStarted_;
    }
    // Stays -1 when `run` is skipped or throws.
    int32_t result = -1;
    if (runIt) {
        try {
            result = run();
        }
        KALVO_CATCH_ALL(kSource)
    }
    // The pending error belongs to this thread, so it must be copied here before it is released.
    lastError_.CopyFrom(GetKalvoException());
    ReleaseKalvoException();
    std::lock_guard<std::mutex> lock(gateMutex_);
    // Set together under the lock, so a waiter never sees finished_ with a stale exit code.
    exitCode_ = result;
    finished_ = true;
    gate_.notify_all();
}

} // namespace KalvoBased
