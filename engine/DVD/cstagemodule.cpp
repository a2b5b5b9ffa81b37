/*
 * Shared base of the stage modules: one lock, one worker thread and a status block that moves from
 * running to failed, finished or cancelling. StartWorker clears the old reason and marks the stage
 * running before the thread starts. The worker ends through FinishUnlessCancelled on success or
 * EndFailed on failure, and RequestCancelAndWait blocks until it has ended. The failure reason is
 * kept under lock_ and is handed out only while the state is failed.
 */
#include "cstagemodule.h"

#include "base_exception.h"

namespace AVBased {

CStageModule::CStageModule()
{
    lock_ = KalvoBased::mutex_init();
    if (!lock_)
        KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", "DVD\\CStageModule");
}

CStageModule::~CStageModule()
{
    worker_.reset();
    KalvoBased::mutex_destroy(lock_);
}

void CStageModule::Reset()
{
    // A stage already cancelling is not cancelled a second time; Clear runs either way.
    if (status_.state != MODULE_CANCELLING)
        Cancel();
    Clear();
}

std::string CStageModule::Reason() const
{
    KalvoBased::MutexLocker lock(lock_);
    return status_.state == MODULE_FAILED ? reason_ : std::string();
}

void CStageModule::MarkFailedLocked(uint32_t error, const std::string& reason)
{
    reason_ = reason;
    status_.error = error;
    status_.state = MODULE_FAILED;
}

void CStageModule::EndFailed(uint32_t error)
{
    // The pending message is read before the lock is taken.
    const char* pending = GetKalvoException()->GetMessage();
    std::string reason = pending ? pending : "";
    KalvoBased::MutexLocker lock(lock_);
    // Only a running stage becomes failed. A stage that is already failed keeps its error, and
    // gains this reason only if it had none.
    if (status_.state == MODULE_RUNNING)
        MarkFailedLocked(error, reason);
    else if (status_.state == MODULE_FAILED && reason_.empty())
        reason_ = reason;
}

void CStageModule::StartWorker(uint32_t kind)
{
    // The old worker is destroyed before the reason is cleared and a new one made.
    worker_.reset();
    {
        KalvoBased::MutexLocker lock(lock_);
        reason_.clear();
    }
    worker_ = std::make_unique<CWorkerThread>(this, kind);
    // Set before Start, so the thread's first look at the state finds it running.
    status_.state = MODULE_RUNNING;
    worker_->Start();
}

void CStageModule::RequestCancelAndWait(std::chrono::milliseconds step)
{
    {
        // A stage that has already ended keeps its end state, so the
        // creator can tell a finished stage from a cancelled one.
        KalvoBased::MutexLocker lock(lock_);
        if (status_.state != MODULE_FINISHED && status_.state != MODULE_FAILED)
            status_.state = MODULE_CANCELLING;
    }
    // There is no time limit: this returns only once the worker has ended.
    if (worker_) {
        while (!worker_->WaitFinished(step)) {
        }
    }
}

void CStageModule::FinishUnlessCancelled()
{
    KalvoBased::MutexLocker lock(lock_);
    // A cancel that came first turns the worker's success into a throw.
    if (status_.state == MODULE_CANCELLING)
        KALVO_THROW(KALVO_ERR_FAILED, "War: Cancel!", "DVD\\CStageModule");
    status_.progress = 100.0;
    status_.state = MODULE_FINISHED;
}

} // namespace AVBased
