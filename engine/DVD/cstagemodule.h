// CStageModule: what the creator's stage modules share: the lock, the one
// worker thread and the status block the creator polls without the lock.
#pragma once

#include "cworkerthread.h"
#include "module_status.h"
#include "sysutils.h"

#include <chrono>
#include <memory>
#include <string>

namespace AVBased {

class CStageModule : public IWorkerOwner {
public:
    const ModuleStatus& Status() const { return status_; }
    // Why the stage failed, in its own words (the tool's "ERR:" lines and
    // the like); empty unless the state is MODULE_FAILED.
    std::string Reason() const;

    // Stops the worker (unless a cancel has already ended it) and forgets the job.
    virtual bool Cancel() = 0;
    virtual void Clear() = 0;
    void Reset();

protected:
    CStageModule();  // throws "Bad pointer" when no lock can be made
    ~CStageModule(); // the derived module has ended its worker by then

    // Replaces the worker by a new one of `kind`, marks the stage running
    // before the thread starts, and starts it.
    void StartWorker(uint32_t kind);
    // Marks a running stage cancelled and waits, `step` at a time, until the
    // worker has ended; the worker's loop sees the state and stops.
    void RequestCancelAndWait(std::chrono::milliseconds step);
    // The worker's last word on success: the stage is finished unless a
    // cancel came first, in which case it throws and the worker's failure
    // path undoes the stage's output.
    void FinishUnlessCancelled();
    // Under lock_: records the reason first, then the error and the failed
    // state, so a poller that sees the state finds the reason too.
    void MarkFailedLocked(uint32_t error, const std::string& reason);
    // The worker's failure path: a stage still marked running fails with
    // `error` and the calling thread's pending reason.
    void EndFailed(uint32_t error);

    KalvoBased::mutex_handle lock_ = nullptr;
    std::unique_ptr<CWorkerThread> worker_;
    ModuleStatus status_{};

private:
    std::string reason_;
};

} // namespace AVBased
