/*
 * Runs an owner's work loop on a thread for one worker kind, and joins that thread on destruction.
 */
#include "cworkerthread.h"

namespace AVBased {

CWorkerThread::CWorkerThread(IWorkerOwner* owner, uint32_t kind) : owner_(owner), kind_(kind) {}

CWorkerThread::~CWorkerThread()
{
    Join();
}

int32_t CWorkerThread::run()
{
    // A null owner or a kind above WORKER_RECORDER ends the thread at once, returning 0.
    if (!owner_ || kind_ > WORKER_RECORDER)
        return 0;
    return owner_->WorkLoop(kind_);
}

} // namespace AVBased
