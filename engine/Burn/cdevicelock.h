// CDeviceLock: the lock callers take around drive access. It is recursive
// like the mutex it stands for, and a lock whose owner died counts as a
// failed wait.
#pragma once

#include "burn.h"

#include <pthread.h>

namespace AVBased {

class CDeviceLock final : public IDeviceLock {
public:
    CDeviceLock();
    ~CDeviceLock();
    CDeviceLock(const CDeviceLock&) = delete;
    CDeviceLock& operator=(const CDeviceLock&) = delete;

    bool Lock(uint32_t timeout) override;
    bool Unlock() override;

private:
    pthread_mutex_t mutex_;
};

} // namespace AVBased
