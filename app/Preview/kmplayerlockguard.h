// Holds a player's output lock for a scope; the GUI thread and the decoding
// thread take it alike.
#pragma once

#include "x_mutex.h"

#include <cstdint>

const uint32_t kWaitForever = 0xFFFFFFFFu;

class KMPlayerLockGuard {
public:
    explicit KMPlayerLockGuard(KalvoBased::CXMutex* lock) : lock_(lock) { lock_->Lock(kWaitForever); }
    ~KMPlayerLockGuard() { lock_->Unlock(); }
    KMPlayerLockGuard(const KMPlayerLockGuard&) = delete;
    KMPlayerLockGuard& operator=(const KMPlayerLockGuard&) = delete;

private:
    KalvoBased::CXMutex* lock_;
};
