/*
 * Gives each cache object one malloc'd buffer. The manager creates up to 4096 objects and hands
 * them out through a free list. The filled queue passes objects between the filling side and the
 * writing side under a mutex, with a condition variable to wake waiters. A returned object is
 * reset and put at the front of the free list.
 */
#include "write/cquillon_cacheobject.h"

#include "common/cquillon_exception.h"

#include <chrono>
#include <cstdlib>
#include <new>

CQuillon_CacheObject::CQuillon_CacheObject(uint32_t index_, uint32_t bufferSize_)
    : index(index_), bufferSize(bufferSize_)
{
    // Pages are committed when first filled, so an idle cache costs little.
    buffer = static_cast<uint8_t*>(std::malloc(bufferSize));
    // This exception is thrown as a pointer, which the manager's first handler catches by pointer
    // and deletes.
    if (!buffer)
        QUILLON_THROW(QUILLON_ERR_NO_MEMORY, 0, "CQuillon_CacheObject::CQuillon_CacheObject(): Failed to allocate memory");
}

CQuillon_CacheObject::~CQuillon_CacheObject()
{
    // The object owns its error object, as Reset also shows by deleting it.
    delete errorObject;
    std::free(buffer);
}

void CQuillon_CacheObject::Reset()
{
    lastBlock = false;
    error = false;
    delete errorObject;
    errorObject = nullptr;
    bytes = 0;
    blocks = 0;
}

CQuillon_CacheManager::CQuillon_CacheManager(int64_t count, uint32_t bufferSize)
{
    // A negative count or one above 4096 becomes 4096; a count of 0 makes no objects, so TakeFree
    // always returns null.
    if (count > 4096 || count < 0)
        count = 4096;
    for (int64_t i = 0; i < count; ++i) {
        try {
            all_.emplace_back(new CQuillon_CacheObject(static_cast<uint32_t>(i), bufferSize));
        } catch (CQuillon_Exception* e) {
            delete e;
            // Clears every object made so far, so a failed construction leaves no buffers behind
            // before it throws.
            all_.clear();
            QUILLON_THROW(QUILLON_ERR_NO_MEMORY, 0,
                          "CQuillon_CacheManager::CQuillon_CacheManager(): Failed to create cache object %ld",
                          static_cast<long>(i));
        } catch (const std::bad_alloc&) {
            all_.clear();
            QUILLON_THROW(QUILLON_ERR_NO_MEMORY, 0,
                          "CQuillon_CacheManager::CQuillon_CacheManager(): Failed to create cache object %ld",
                          static_cast<long>(i));
        }
    }
    // The free list starts in index order, object 0 first.
    for (auto& object : all_)
        free_.push_back(object.get());
}

CQuillon_CacheManager::~CQuillon_CacheManager() = default;

CQuillon_CacheObject* CQuillon_CacheManager::TakeFree()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (free_.empty())
        return nullptr;
    CQuillon_CacheObject* object = free_.front();
    free_.pop_front();
    return object;
}

void CQuillon_CacheManager::Return(CQuillon_CacheObject* object)
{
    if (!object)
        return;
    // Resetting happens outside the lock, since only this caller holds the object.
    object->Reset();
    // The buffer returned last is taken first: it is still in the processor's cache.
    std::lock_guard<std::mutex> guard(lock_);
    free_.push_front(object);
}

void CQuillon_FilledQueue::AddTail(CQuillon_CacheObject* object)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        queue_.push_back(object);
    }
    // Waiters are notified after the lock is released, so a woken waiter does not block on it at
    // once.
    changed_.notify_all();
}

// Puts an object back ahead of every one already queued, so it is the next one RemoveHead returns.
void CQuillon_FilledQueue::AddHead(CQuillon_CacheObject* object)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        queue_.push_front(object);
    }
    changed_.notify_all();
}

CQuillon_CacheObject* CQuillon_FilledQueue::RemoveHead()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (queue_.empty())
        return nullptr;
    CQuillon_CacheObject* object = queue_.front();
    queue_.pop_front();
    return object;
}

std::vector<CQuillon_CacheObject*> CQuillon_FilledQueue::RemoveAll()
{
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<CQuillon_CacheObject*> all(queue_.begin(), queue_.end());
    queue_.clear();
    return all;
}

// Returns on timeout, when the queue holds an object, or after a Wake that comes during the wait.
// A Wake before the call is not counted, because the counter is sampled on entry.
void CQuillon_FilledQueue::WaitForObject(uint32_t ms)
{
    std::unique_lock<std::mutex> guard(lock_);
    const uint64_t seen = wakes_;
    changed_.wait_for(guard, std::chrono::milliseconds(ms), [this, seen] { return !queue_.empty() || wakes_ != seen; });
}

void CQuillon_FilledQueue::Wake()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        ++wakes_;
    }
    changed_.notify_all();
}
