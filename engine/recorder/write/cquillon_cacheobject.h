// The write cache's buffers: CQuillon_CacheObject is one buffer with what the
// cache thread put in it (bytes, blocks, the last-block mark, or the error
// that ended reading); CQuillon_CacheManager keeps the free ones;
// CQuillon_FilledQueue carries the filled ones to the writer.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class CQuillon_Exception;

class CQuillon_CacheObject {
public:
    // Throws number 4 when the buffer cannot be allocated.
    CQuillon_CacheObject(uint32_t index, uint32_t bufferSize);
    virtual ~CQuillon_CacheObject();                 // slot 0
    virtual void Reset();                            // slot 1
    CQuillon_CacheObject(const CQuillon_CacheObject&) = delete;
    CQuillon_CacheObject& operator=(const CQuillon_CacheObject&) = delete;

    uint32_t index;
    bool lastBlock = false;
    bool error = false;
    CQuillon_Exception* errorObject = nullptr; // owned until thrown
    uint32_t bufferSize;
    uint32_t bytes = 0;
    uint32_t blocks = 0;
    uint8_t* buffer = nullptr;
};

class CQuillon_CacheManager {
public:
    // More than 4096 objects, or a negative count, becomes 4096. Throws
    // number 4 when an object cannot be made.
    CQuillon_CacheManager(int64_t count, uint32_t bufferSize);
    ~CQuillon_CacheManager();
    CQuillon_CacheManager(const CQuillon_CacheManager&) = delete;
    CQuillon_CacheManager& operator=(const CQuillon_CacheManager&) = delete;

    // A free object, or null when all are in use.
    CQuillon_CacheObject* TakeFree();
    void Return(CQuillon_CacheObject* object);
    size_t Count() const { return all_.size(); }

private:
    std::mutex lock_;
    std::vector<std::unique_ptr<CQuillon_CacheObject>> all_;
    std::deque<CQuillon_CacheObject*> free_;
};

// The filled buffers in reading order. The writer waits on it; the cache
// thread wakes it with every object and when it ends.
class CQuillon_FilledQueue {
public:
    void AddTail(CQuillon_CacheObject* object);
    void AddHead(CQuillon_CacheObject* object);
    // The head, or null when empty.
    CQuillon_CacheObject* RemoveHead();
    std::vector<CQuillon_CacheObject*> RemoveAll();
    // Waits up to ms for an object or for Wake.
    void WaitForObject(uint32_t ms);
    void Wake();

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<CQuillon_CacheObject*> queue_;
    uint64_t wakes_ = 0;
};
