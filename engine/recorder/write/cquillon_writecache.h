// CQuillon_WriteCache: the burner's write cache. A cache thread reads the
// run's source into free buffers ahead of the drive and queues them; the
// writer (on the caller's thread) takes them in order. Two manual-reset
// events, "cache full" and "cache thread dead", and a stop counter tie the
// two together. Errors of the thread travel inside a buffer to the writer,
// which throws them on its own thread.
#pragma once

#include "write/cquillon_cacheobject.h"
#include "write/cquillon_writesource.h"

#include <atomic>
#include <functional>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

class CQuillon_WriteCache {
public:
    static constexpr uint32_t kBufferSize = 65536;

    // cacheBytes / the transport's largest transfer buffers of 64 KiB each;
    // throws number 4 with the shared set-up's text when they cannot be made.
    explicit CQuillon_WriteCache(uint64_t cacheBytes);
    ~CQuillon_WriteCache();
    CQuillon_WriteCache(const CQuillon_WriteCache&) = delete;
    CQuillon_WriteCache& operator=(const CQuillon_WriteCache&) = delete;

    // Resets the events and queues, then starts the thread over the source
    // in chunks of chunkBytes (a multiple of blockSize). The prefix names the
    // writer in failure texts ("CQuillon_CdvdBurnerGrabber::TrackAtOnce(): ").
    void Start(IQuillon_WriteSource* source, uint32_t blockSize, uint32_t chunkBytes, const char* prefix);
    // Waits for "cache full" (the cache is filled, or the source is read).
    void WaitFull();
    // The next filled buffer, waiting for the thread. Null once the buffer
    // with the last-block mark was taken, or when the thread died without
    // it (see Finished). A buffer carrying an error throws that error.
    CQuillon_CacheObject* Next(const std::function<void()>& idle);
    void Return(CQuillon_CacheObject* object) { manager_.Return(object); }
    // True when the last block was delivered.
    bool Finished() const { return lastTaken_; }
    // Raises the stop counter, waits at most 2000 ms for "cache thread dead",
    // and joins the thread. 0, or the system error of a failed wait.
    uint32_t Stop();

    // Asks the thread to stop with number 14 after its current read.
    void Cancel() { cancel_ = 1; }
    size_t BufferCount() const { return manager_.Count(); }

private:
    void Thread();
    void Signal(bool& flag);
    void PutError(CQuillon_CacheObject* object, CQuillon_Exception* error);

    CQuillon_CacheManager manager_;
    CQuillon_FilledQueue filled_;
    std::thread thread_;
    mutable std::mutex eventLock_;
    std::condition_variable eventChanged_;
    bool cacheFull_ = false;
    bool threadDead_ = false;
    std::atomic<int32_t> stop_{0};
    std::atomic<uint8_t> cancel_{0};
    bool lastTaken_ = false;

    IQuillon_WriteSource* source_ = nullptr;
    uint32_t blockSize_ = 2048;
    uint32_t chunkBytes_ = 32768;
    const char* prefix_ = "";
};
