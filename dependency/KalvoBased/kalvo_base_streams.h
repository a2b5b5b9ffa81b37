// Byte streams: the stream interface, a base that implements position, size
// and copy over three primitives, a stream over a borrowed file descriptor,
// and a file stream that owns its descriptor.
#pragma once

#include "sysutils.h"

#include <cstdint>

namespace KalvoBased {

class IKalvoStream {
public:
    virtual int64_t GetPosition() = 0;
    virtual int64_t SetPosition(int64_t position) = 0;
    virtual int64_t GetSize() = 0;
    virtual bool SetSize(int64_t size) = 0;
    virtual int Read(void* buffer, uint32_t count) = 0;
    virtual int Write(const void* buffer, uint32_t count) = 0;
    virtual int64_t Seek(int64_t offset, int origin) = 0;
    virtual int64_t CopyFrom(IKalvoStream* source, int64_t count) = 0;
    virtual bool IsMemoryStream() = 0; // every stream here answers false
    virtual bool IsEof() = 0;
    virtual void Release() = 0;
    virtual ~IKalvoStream() = default;
};

class CKalvoStreamImpl : public IKalvoStream {
public:
    static constexpr uint32_t kCopyPiece = 0xF000; // 61440 bytes

    int64_t GetPosition() override;
    int64_t SetPosition(int64_t position) override;
    int64_t GetSize() override;
    bool SetSize(int64_t size) override;
    int64_t CopyFrom(IKalvoStream* source, int64_t count) override;
    bool IsMemoryStream() override { return false; }
    void Release() override;
};

class CHandleStream : public CKalvoStreamImpl {
public:
    explicit CHandleStream(FileHandle handle); // throws on an invalid handle

    bool SetSize(int64_t size) override;
    int Read(void* buffer, uint32_t count) override;
    int Write(const void* buffer, uint32_t count) override;
    int64_t Seek(int64_t offset, int origin) override;
    bool IsEof() override { return eof_; }
    virtual FileHandle GetHandle();

protected:
    FileHandle handle_;
    bool eof_ = false;
};

class CFileStream : public CHandleStream {
public:
    CFileStream(const char* fileName, uint16_t mode); // throws
    ~CFileStream() override;
};

} // namespace KalvoBased
