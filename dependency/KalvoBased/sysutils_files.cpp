// Raw file primitives under the streams. Every descriptor is opened O_CLOEXEC
// so that child processes inherit only what the runner hands them.
#include "base_exception.h"
#include "sysutils.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace KalvoBased {

static const char* const kSource = "..\\dependency\\KalvoBased\\sysutils";

namespace {

// Appends the errno value, e.g. 13 gives ": Win32 error code: 13".
std::string ErrorSuffix(int error)
{
    return std::string(": ") + "Win32 error code: " + int_to_string(error);
}

} // namespace

int file_read(FileHandle handle, void* buffer, uint32_t count)
{
    try {
        // A null buffer fails even when count is 0, because it is checked first.
        if (!buffer)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        // Returns before calling read, so a zero count never reports end of file.
        if (count == 0)
            return 0;
        ssize_t done;
        // Retries when a signal interrupts the read before any data arrives.
        do {
            done = read(handle, buffer, count);
        } while (done < 0 && errno == EINTR);
        if (done < 0)
            KALVO_THROW(KALVO_ERR_WRITE, "file_read error" + ErrorSuffix(errno), kSource);
        // End of file comes back as -1 with an EOF pending error, not as 0.
        if (done == 0)
            KALVO_THROW(KALVO_ERR_EOF, "End of file", kSource);
        // May be less than count; a short read is not repeated.
        return static_cast<int>(done);
    }
    KALVO_CATCH_ALL(kSource)
    return -1;
}

int file_write(FileHandle handle, const void* buffer, uint32_t count)
{
    try {
        if (!buffer)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        // Writes the whole count: a short write of a regular file means the
        // disk is full, and that must not pass as success.
        const char* data = static_cast<const char*>(buffer);
        uint32_t written = 0;
        // Loops until every byte is out, e.g. count 100 written as 60 and then 40.
        while (written < count) {
            ssize_t done = write(handle, data + written, count - written);
            if (done < 0 && errno == EINTR)
                continue;
            // A write that moves no bytes is reported with ENOSPC's number.
            if (done <= 0)
                KALVO_THROW(KALVO_ERR_WRITE, "file_write error" + ErrorSuffix(done < 0 ? errno : ENOSPC), kSource);
            written += static_cast<uint32_t>(done);
        }
        return static_cast<int>(written);
    }
    KALVO_CATCH_ALL(kSource)
    return -1;
}

int64_t file_seek(FileHandle handle, int64_t offset, int origin)
{
    try {
        // 0 is the start, 1 the current position, and any other value the end.
        int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
        off_t position = lseek(handle, static_cast<off_t>(offset), whence);
        if (position < 0)
            KALVO_THROW(KALVO_ERR_WRITE, "file_seek error" + ErrorSuffix(errno), kSource);
        return static_cast<int64_t>(position);
    }
    KALVO_CATCH_ALL(kSource)
    return -1;
}

bool file_set_current_end(FileHandle handle)
{
    try {
        // Cuts the file at the current position, dropping everything after it.
        off_t position = lseek(handle, 0, SEEK_CUR);
        if (position < 0 || ftruncate(handle, position) != 0)
            KALVO_THROW(KALVO_ERR_WRITE, "file_set_current_end" + ErrorSuffix(errno), kSource);
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

void file_close(FileHandle handle)
{
    try {
        if (close(handle) != 0)
            KALVO_THROW(KALVO_ERR_WRITE, "file_close error" + ErrorSuffix(errno), kSource);
        // A successful close clears any earlier pending error.
        GetKalvoException()->Clear();
    }
    KALVO_CATCH_ALL(kSource)
}

FileHandle file_create(const char* name)
{
    try {
        if (!name || !*name)
            KALVO_THROW(KALVO_ERR_INVALID_ARG, "filename can't be empty", kSource);
        // An existing file is emptied; a new one gets mode 0644 before the umask.
        int fd = open(name, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            KALVO_THROW(KALVO_ERR_WRITE,
                        StringFormat("file_create error, filename is %s", utf8_to_ansi(name).c_str()) +
                            ErrorSuffix(errno),
                        kSource);
        GetKalvoException()->Clear();
        return fd;
    }
    KALVO_CATCH_ALL(kSource)
    return INVALID_FILE_HANDLE;
}

FileHandle file_open(const char* name, uint16_t mode)
{
    // Checked before the bits are decoded, because 0xFFFF would read as access 3 and fail.
    if (mode == FILE_MODE_CREATE)
        return file_create(name);
    try {
        if (!name || !*name)
            KALVO_THROW(KALVO_ERR_INVALID_ARG, "filename can't be empty", kSource);
        unsigned access = mode & 0x3;
        // Only validated, e.g. 0x22 gives access 2 (O_RDWR) and sharing 2.
        unsigned sharing = (mode >> 4) & 0xF;
        if (access > 2 || sharing > 4)
            KALVO_THROW(KALVO_ERR_INVALID_ARG,
                        "file_open error: bad access mode, filename = " + utf8_to_ansi(name), kSource);
        int flags = access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR;
        // No O_CREAT, so a missing file fails here.
        int fd = open(name, flags | O_CLOEXEC);
        if (fd < 0)
            KALVO_THROW(KALVO_ERR_WRITE, "file_open error, filename = " + utf8_to_ansi(name) + ErrorSuffix(errno),
                        kSource);
        GetKalvoException()->Clear();
        return fd;
    }
    KALVO_CATCH_ALL(kSource)
    return INVALID_FILE_HANDLE;
}

bool file_delete(const char* name)
{
    try {
        // A null name is reported with EINVAL's number instead of errno.
        if (!name || unlink(name) != 0)
            KALVO_THROW(KALVO_ERR_WRITE,
                        "file_delete error, filename = " + utf8_to_ansi(name) + ErrorSuffix(name ? errno : EINVAL),
                        kSource);
        GetKalvoException()->Clear();
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

} // namespace KalvoBased
