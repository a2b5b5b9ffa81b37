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
    if (status_.state != MODULE_CANCELLING)
        Cancel();
    Clear();
}

void CStageModule::StartWorker(uint32_t kind)
{
    worker_.reset();
    worker_ = std::make_unique<CWorkerThread>(this, kind);
    status_.state = MODULE_RUNNING;
    worker_->Start();
}

void CStageModule::RequestCancelAndWait(std::chrono::milliseconds step)
{
    {
        KalvoBased::MutexLocker lock(lock_);
        status_.state = MODULE_CANCELLING;
    }
    if (worker_) {
        while (!worker_->WaitFinished(step)) {
        }
    }
}

} // namespace AVBased
