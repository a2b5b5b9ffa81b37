#include "cdevicelock.h"

#include <cerrno>
#include <ctime>

namespace AVBased {

CDeviceLock::CDeviceLock()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(&mutex_, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

CDeviceLock::~CDeviceLock()
{
    pthread_mutex_destroy(&mutex_);
}

bool CDeviceLock::Lock(uint32_t timeout)
{
    int result;
    if (timeout == 0xFFFFFFFFu) {
        result = pthread_mutex_lock(&mutex_);
    } else {
        struct timespec deadline;
        clock_gettime(CLOCK_REALTIME, &deadline);
        deadline.tv_sec += timeout / 1000;
        deadline.tv_nsec += static_cast<long>(timeout % 1000) * 1000000L;
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
        result = pthread_mutex_timedlock(&mutex_, &deadline);
    }
    if (result == EOWNERDEAD) {
        // The owner died holding it: make it usable again, but report the wait as failed.
        pthread_mutex_consistent(&mutex_);
        pthread_mutex_unlock(&mutex_);
        return false;
    }
    return result == 0;
}

bool CDeviceLock::Unlock()
{
    return pthread_mutex_unlock(&mutex_) == 0;
}

} // namespace AVBased
