/*
 * Backs each mutex_handle with a heap std::recursive_mutex, so one thread may lock it again; every
 * call that takes a handle throws on null.
 */
#include "base_exception.h"
#include "sysutils.h"

#include <mutex>
#include <new>

namespace KalvoBased {

static const char* const kSource = "..\\dependency\\KalvoBased\\sysutils";

mutex_handle mutex_init()
{
    // nothrow new turns allocation failure into the library's exception instead of std::bad_alloc.
    auto* mutex = new (std::nothrow) std::recursive_mutex;
    if (!mutex)
        KALVO_THROW(KALVO_ERR_FAILED, "Unexpected error", kSource);
    return mutex;
}

void mutex_destroy(mutex_handle handle)
{
    if (!handle)
        KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
    delete static_cast<std::recursive_mutex*>(handle);
}

void mutex_lock(mutex_handle handle)
{
    if (!handle)
        KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
    try {
        // A failed lock throws std::system_error, rethrown here as the library's exception.
        static_cast<std::recursive_mutex*>(handle)->lock();
    } catch (const std::system_error&) {
        KALVO_THROW(KALVO_ERR_FAILED, "Unexpected error", kSource);
    }
}

void mutex_unlock(mutex_handle handle)
{
    if (!handle)
        KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
    static_cast<std::recursive_mutex*>(handle)->unlock();
}

} // namespace KalvoBased
