// CWorkerThread: the one thread each engine module owns; its body calls the
// owner's work loop for the thread's kind.
#pragma once

#include "kalvo_based_thread.h"

#include <cstdint>

namespace AVBased {

enum WorkerKind : uint32_t {
    WORKER_CREATOR = 0,
    WORKER_VIDEO_CONVERTER = 1,
    WORKER_SPUMUX = 2,
    WORKER_AUTHOR = 3,
    WORKER_DISC_BURN = 4,
    WORKER_RECORDER = 5,
};

// A module whose work loop runs on a CWorkerThread.
class IWorkerOwner {
public:
    virtual int32_t WorkLoop(uint32_t kind) = 0;

protected:
    ~IWorkerOwner() = default;
};

class CWorkerThread : public KalvoBased::CKalvoBasedThread {
public:
    CWorkerThread(IWorkerOwner* owner, uint32_t kind);
    ~CWorkerThread() override;

protected:
    int32_t run() override;

private:
    IWorkerOwner* owner_;
    uint32_t kind_;
};

} // namespace AVBased
