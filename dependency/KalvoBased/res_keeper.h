// CResKeeper: owns one C-heap buffer and frees it.
#pragma once

#include <cstdint>

namespace KalvoBased {

class CResKeeper {
public:
    CResKeeper() = default;
    ~CResKeeper() { release(); }
    CResKeeper(const CResKeeper&) = delete;
    CResKeeper& operator=(const CResKeeper&) = delete;

    void reset(uint32_t size); // throws 10021007 when the buffer cannot be had
    void release();
    // The program's names for the same two operations.
    void Alloc(uint32_t size) { reset(size); }
    void Free() { release(); }

    void* buffer() const { return buffer_; }
    uint32_t size() const { return size_; }

private:
    void* buffer_ = nullptr;
    uint32_t size_ = 0;
};

} // namespace KalvoBased
