/*
 * Runs a background thread that reads a write source into fixed 64 KiB buffers ahead of the
 * writer. The thread takes free buffers from manager_, fills them in whole blocks, and queues them
 * on filled_; Next hands them out in order on the caller's thread, and the caller gives each back
 * with Return. The flags cacheFull_ and threadDead_ are guarded by eventLock_ and stay set until
 * Start clears them. Failures inside the thread are stored in a buffer and thrown by Next. Start
 * must come before WaitFull or Next, and Stop runs again at destruction.
 */
#include "write/cquillon_writecache.h"

#include "common/cquillon_exception.h"
#include "transport/cquillon_scsitransportspti.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <system_error>

namespace {

constexpr uint32_t kStopWaitMs = 2000;
constexpr uint32_t kIdleWaitMs = 4;

int64_t BufferCountFor(uint64_t cacheBytes)
{
    // Integer division, so a cacheBytes smaller than one largest transfer gives zero buffers.
    return static_cast<int64_t>(cacheBytes / CQuillon_ScsiTransportSPTI::kMaxTransferLength);
}

} // namespace

// The function-try-block catches a failure from manager_'s constructor, deletes that exception and
// throws a new no-memory one in its place.
CQuillon_WriteCache::CQuillon_WriteCache(uint64_t cacheBytes) try : manager_(BufferCountFor(cacheBytes), kBufferSize) {
} catch (CQuillon_Exception* e) {
    delete e;
    QUILLON_THROW(QUILLON_ERR_NO_MEMORY, 0,
                  "CQuillon_CdvdBurnerGrabber::CQuillon_CdvdBurnerGrabber_SharedConstructor(): Failed to create cache "
                  "manager");
}

CQuillon_WriteCache::~CQuillon_WriteCache()
{
    // Stop comes first so the thread is joined before the queued buffers go back to the manager.
    Stop();
    for (CQuillon_CacheObject* object : filled_.RemoveAll())
        manager_.Return(object);
}

// Sets the flag under eventLock_ so WaitFull, Stop and Next see it consistently. It also wakes
// filled_, so a writer in WaitForObject notices the change at once instead of after its 4 ms
// timeout.
void CQuillon_WriteCache::Signal(bool& flag)
{
    {
        std::lock_guard<std::mutex> guard(eventLock_);
        flag = true;
    }
    eventChanged_.notify_all();
    filled_.Wake();
}

void CQuillon_WriteCache::Start(IQuillon_WriteSource* source, uint32_t blockSize, uint32_t chunkBytes,
                                const char* prefix)
{
    // A previous thread must have ended before the flags are cleared and the queue is drained, or
    // it could set them again or keep queueing buffers.
    Stop();
    {
        std::lock_guard<std::mutex> guard(eventLock_);
        cacheFull_ = false;
        threadDead_ = false;
    }
    for (CQuillon_CacheObject* object : filled_.RemoveAll())
        manager_.Return(object);
    stop_ = 0;
    cancel_ = 0;
    lastTaken_ = false;
    source_ = source;
    blockSize_ = blockSize ? blockSize : 2048;
    // Rounds the chunk down to whole blocks and never below one block. For example, blockSize 2352
    // and chunkBytes 65536 give 65536 / 2352 = 27 blocks, which is 63504 bytes. A chunkBytes of
    // 1000 with blockSize 2048 rounds to 0, so the max raises it to 2048.
    chunkBytes_ = std::max(blockSize_, std::min(chunkBytes, kBufferSize) / blockSize_ * blockSize_);
    prefix_ = prefix ? prefix : "";
    try {
        thread_ = std::thread(&CQuillon_WriteCache::Thread, this);
    } catch (const std::system_error& e) {
        QUILLON_THROW(QUILLON_ERR_SYSTEM, static_cast<uint32_t>(e.code().value()), "%sCreateThread() failed, status %ld",
                      prefix_, static_cast<long>(e.code().value()));
    }
}

void CQuillon_WriteCache::WaitFull()
{
    std::unique_lock<std::mutex> guard(eventLock_);
    // Returns once the first chunk pass found no free buffer or the thread has ended, whichever
    // comes first.
    eventChanged_.wait(guard, [this] { return cacheFull_ || threadDead_; });
}

void CQuillon_WriteCache::PutError(CQuillon_CacheObject* object, CQuillon_Exception* error)
{
    object->errorObject = error;
    object->error = true;
    // The error goes to the head of the queue, so the writer meets it before any filled buffer
    // still waiting.
    filled_.AddHead(object);
}

void CQuillon_WriteCache::Thread()
{
    bool signalledFull = false;
    try {
        const uint64_t total = source_->Size();
        // Whole blocks: a source that ends inside a block is padded with zeros.
        const uint64_t padded = (total + blockSize_ - 1) / blockSize_ * blockSize_;
        uint64_t done = 0;
        while (done < padded) {
            // Both operands are multiples of blockSize_, so every chunk holds whole blocks.
            const uint64_t chunk = std::min<uint64_t>(chunkBytes_, padded - done);
            CQuillon_CacheObject* object = manager_.TakeFree();
            while (!object) {
                if (stop_ > 0)
                    break;
                // Signals "cache full" only once per run: the first time every buffer is in use.
                if (!signalledFull) {
                    Signal(cacheFull_);
                    signalledFull = true;
                }
                // Polls for a buffer that the writer returns. stop_ is checked on each pass, so
                // Stop can end this wait.
                std::this_thread::sleep_for(std::chrono::milliseconds(kIdleWaitMs));
                object = manager_.TakeFree();
            }
            if (!object || stop_ > 0) {
                manager_.Return(object);
                break;
            }
            // The source bytes in this chunk. It is zero for a chunk made only of padding. In the
            // 5000-byte example real is 5000 and the chunk is 6144, so 1144 zero bytes follow.
            const uint64_t real = done < total ? std::min<uint64_t>(chunk, total - done) : 0;
            try {
                if (real < chunk)
                    std::memset(object->buffer + real, 0, chunk - real);
                if (real)
                    source_->Read(real, object->buffer);
            } catch (CQuillon_Exception* e) {
                PutError(object, e);
                break;
            } catch (const std::bad_alloc&) {
                PutError(object, CQuillon_Exception::Create(QUILLON_ERR_NO_MEMORY, 0, "%sout of memory", prefix_));
                break;
            }
            done += chunk;
            // Cancel is checked after the read, so the chunk just read is not delivered; its
            // buffer carries the cancel error instead.
            if (cancel_ == 1) {
                PutError(object, CQuillon_Exception::Create(
                                     QUILLON_ERR_CANCELLED, 0,
                                     "CQuillon_CdvdBurnerGrabber::WriteCacheThread(): Cancel set at offset %lld\n",
                                     static_cast<long long>(done)));
                break;
            }
            object->blocks = static_cast<uint32_t>(chunk / blockSize_);
            object->bytes = object->blocks * blockSize_;
            // padded - done is zero only after the final chunk, so only the last buffer gets the
            // mark.
            object->lastBlock = padded - done < blockSize_;
            filled_.AddTail(object);
        }
        if (padded == 0) {
            // Nothing to read: an empty last buffer ends the writer's loop.
            if (CQuillon_CacheObject* object = manager_.TakeFree()) {
                object->lastBlock = true;
                filled_.AddTail(object);
            }
        }
    } catch (CQuillon_Exception* e) {
        if (CQuillon_CacheObject* object = manager_.TakeFree())
            PutError(object, e);
        else
            delete e;
    }
    // Both flags are raised at the end, so WaitFull returns even when the cache never filled.
    Signal(cacheFull_);
    Signal(threadDead_);
}

CQuillon_CacheObject* CQuillon_WriteCache::Next(const std::function<void()>& idle)
{
    for (;;) {
        // After the buffer with the last-block mark has been handed out, later calls return null
        // without touching the queue.
        if (lastTaken_)
            return nullptr;
        CQuillon_CacheObject* object = filled_.RemoveHead();
        if (object) {
            if (object->error) {
                CQuillon_Exception* error = object->errorObject;
                // The error fields are cleared before the buffer goes back, so it returns to the
                // pool clean. The exception now belongs to whoever catches the throw.
                object->errorObject = nullptr;
                object->error = false;
                manager_.Return(object);
                throw error;
            }
            lastTaken_ = object->lastBlock;
            return object;
        }
        bool dead;
        {
            std::lock_guard<std::mutex> guard(eventLock_);
            dead = threadDead_;
        }
        // The thread may have queued its last buffer just before it died.
        if (dead && !(object = filled_.RemoveHead()))
            return nullptr;
        if (object) {
            // A buffer found after the thread died goes back to the head, and the loop runs again
            // so it passes the error check above.
            filled_.AddHead(object);
            continue;
        }
        // The idle callback runs once per wait of about 4 ms while no buffer is ready.
        if (idle)
            idle();
        filled_.WaitForObject(kIdleWaitMs);
    }
}

uint32_t CQuillon_WriteCache::Stop()
{
    if (!thread_.joinable())
        return 0;
    // The thread reads stop_ only while it waits for a free buffer or right after it takes one, so
    // a read already in progress runs to its end.
    ++stop_;
    uint32_t result = 0;
    {
        std::unique_lock<std::mutex> guard(eventLock_);
        if (!eventChanged_.wait_for(guard, std::chrono::milliseconds(kStopWaitMs), [this] { return threadDead_; }))
            result = 110; // ETIMEDOUT: the thread is still inside a read
    }
    // The source and the buffers outlive the thread in every case.
    thread_.join();
    return result;
}
