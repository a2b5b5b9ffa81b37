/*
 * Gives streams shared behaviour on top of Read, Write and Seek, and provides a stream over a file
 * handle. CKalvoStreamImpl derives position and size from Seek and copies another stream through a
 * buffer of at most kCopyPiece bytes. CHandleStream maps Read, Write and Seek onto the file_*
 * calls and tracks end of file. CFileStream opens its handle itself and closes it when destroyed.
 * Failures at these boundaries go to the calling thread's pending error and come back as -1 or
 * false.
 */
#include "kalvo_base_streams.h"

#include "base_exception.h"
#include "res_keeper.h"

#include <algorithm>

namespace KalvoBased {

static const char* const kSource = "..\\dependency\\KalvoBased\\kalvo_base_streams";

int64_t CKalvoStreamImpl::GetPosition() { return Seek(0, 1); }

int64_t CKalvoStreamImpl::SetPosition(int64_t position) { return Seek(position, 0); }

// The size is learned by seeking to the end and then back to the saved position, so the position
// is unchanged. The result is -1 when the current position cannot be read.
int64_t CKalvoStreamImpl::GetSize()
{
    int64_t position = Seek(0, 1);
    if (position == -1)
        return -1;
    int64_t size = Seek(0, 2);
    Seek(position, 0);
    return size;
}

// The base stream cannot resize: it rewinds and reports false.
bool CKalvoStreamImpl::SetSize(int64_t)
{
    SetPosition(0);
    return false;
}

int64_t CKalvoStreamImpl::CopyFrom(IKalvoStream* source, int64_t count)
{
    try {
        if (count < 0)
            KALVO_THROW(KALVO_ERR_INVALID_ARG, "Count can't be less than zero", kSource);
        if (!source)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        // A zero count means the whole source, which is rewound and copied at its full size; for
        // example, a 10 MB source copies 10 MB from its start.
        if (count == 0) {
            source->SetPosition(0);
            count = source->GetSize();
            if (count < 0)
                return -1;
        }
        // The buffer is the smaller of count and kCopyPiece, so a small copy does not allocate a
        // full piece.
        uint32_t piece = static_cast<uint32_t>(std::min<int64_t>(count, kCopyPiece));
        CResKeeper keeper;
        if (piece > 0) {
            keeper.reset(piece);
            if (!keeper.buffer())
                KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        }
        int64_t remaining = count;
        while (remaining > 0) {
            uint32_t n = static_cast<uint32_t>(std::min<int64_t>(remaining, piece));
            int got = source->Read(keeper.buffer(), n);
            // A source that ends before the count is a failed copy, not a full one.
            if (got <= 0)
                return -1;
            // A short write fails the copy, just as a short read does.
            if (Write(keeper.buffer(), static_cast<uint32_t>(got)) != got)
                return -1;
            remaining -= got;
        }
        // A full copy clears the pending error, so the caller sees no stale error.
        GetKalvoException()->Clear();
        return count;
    }
    KALVO_CATCH_ALL(kSource)
    return -1;
}

void CKalvoStreamImpl::Release()
{
    try {
        GetKalvoException()->Clear();
        delete this;
    }
    KALVO_CATCH_ALL(kSource)
}

CHandleStream::CHandleStream(FileHandle handle) : handle_(handle)
{
    if (handle == INVALID_FILE_HANDLE)
        KALVO_THROW(KALVO_ERR_INVALID_ARG, "CHandleStream::CHandleStream: bad file handle", kSource);
}

bool CHandleStream::SetSize(int64_t size)
{
    bool result = false;
    try {
        if (Seek(size, 0) == -1)
            KALVO_THROW(KALVO_ERR_WRITE, "Stream Size less than Seek", kSource);
        // A failed cut with no pending code just returns false. One with a pending code is thrown
        // and then reported by the catch.
        if (!file_set_current_end(handle_)) {
            if (GetKalvoException()->GetCode() != 0)
                ThrowPendingError();
        } else {
            result = true;
        }
    }
    KALVO_CATCH_ALL(kSource)
    file_seek(handle_, 0, 0);
    // Whatever the result, the handle has just been moved back to the start, so the end-of-file
    // flag no longer holds.
    eof_ = false;
    return result;
}

int CHandleStream::Read(void* buffer, uint32_t count)
{
    int result = file_read(handle_, buffer, count);
    // End of file is recognised only from a -1 read whose pending code is KALVO_ERR_EOF; any other
    // error leaves the flag as it was.
    if (result == -1 && GetKalvoException()->GetCode() == KALVO_ERR_EOF)
        eof_ = true;
    return result;
}

int CHandleStream::Write(const void* buffer, uint32_t count)
{
    // A write or seek moves away from the end, so the flag is cleared.
    eof_ = false;
    return file_write(handle_, buffer, count);
}

int64_t CHandleStream::Seek(int64_t offset, int origin)
{
    eof_ = false;
    return file_seek(handle_, offset, origin);
}

FileHandle CHandleStream::GetHandle()
{
    GetKalvoException()->Clear();
    return handle_;
}

namespace {

FileHandle OpenOrThrow(const char* fileName, uint16_t mode)
{
    // The pending error is cleared first, so a code found after a failed open belongs to this
    // open. An invalid handle with no code is passed on, and the CHandleStream constructor then
    // throws KALVO_ERR_INVALID_ARG.
    GetKalvoException()->Clear();
    FileHandle handle = file_open(fileName, mode);
    if (handle == INVALID_FILE_HANDLE && GetKalvoException()->GetCode() != 0)
        ThrowPendingError();
    return handle;
}

} // namespace

CFileStream::CFileStream(const char* fileName, uint16_t mode) : CHandleStream(OpenOrThrow(fileName, mode)) {}

CFileStream::~CFileStream()
{
    if (handle_ != INVALID_FILE_HANDLE)
        file_close(handle_);
}

} // namespace KalvoBased
