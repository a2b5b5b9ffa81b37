// Quillon_DVDVideo_WriteFile: the image written to a file in one pass. The
// volume structures and the information files come from memory; the title
// files are copied by the kernel from file to file where the file systems
// allow, so their bytes never pass through this process.
#include "quillon_image.h"

#include "common/cquillon_exception.h"
#include "common/quillon_boundary.h"
#include "image/cquillon_dvdvideo_image.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint64_t kCopyChunk = 8ull << 20; // per copy_file_range call: progress and write-back between them
constexpr size_t kBufferSize = 1u << 20;    // the fallback's aligned buffer
constexpr uint64_t kWindow = 8ull << 20;    // handed to write-back at a time
constexpr uint64_t kLag = 8 * kWindow;      // written but not yet on disk, at most

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

class ImageFileWriter {
public:
    ImageFileWriter(int fd, uint64_t total, QuillonWriteProgress progress, void* context)
        : fd_(fd), total_(total), progress_(progress), context_(context)
    {
        struct stat st;
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && at >= 0) {
            regular_ = true;
            start_ = static_cast<uint64_t>(at);
        }
    }

    void WriteMemory(const uint8_t* data, uint64_t count)
    {
        while (count > 0) {
            const size_t chunk = static_cast<size_t>(std::min<uint64_t>(count, kCopyChunk));
            Put(data, chunk);
            data += chunk;
            count -= chunk;
            Advance(chunk);
        }
    }

    // held: the file already open (-1: opened here by its path).
    void WriteFile(const std::string& path, int held, uint64_t fileBytes, uint64_t length)
    {
        const int in = held >= 0 ? ::fcntl(held, F_DUPFD_CLOEXEC, 0) : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0)
            QUILLON_THROW(QUILLON_ERR_SYSTEM, errno, "Quillon_DVDVideo_WriteFile(): '%s' cannot be opened, status %ld!!!",
                          path.c_str(), static_cast<long>(errno));
        std::unique_ptr<int, void (*)(int*)> closer(new int(in), [](int* f) {
            ::close(*f);
            delete f;
        });
        ::posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
        uint64_t done = 0;
        while (done < fileBytes && kernelCopy_) {
            loff_t offset = static_cast<loff_t>(done);
            const size_t chunk = static_cast<size_t>(std::min<uint64_t>(fileBytes - done, kCopyChunk));
            const ssize_t copied = ::copy_file_range(in, &offset, fd_, nullptr, chunk, 0);
            if (copied < 0 && errno == EINTR)
                continue;
            if (copied < 0 && done == 0 &&
                (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF)) {
                kernelCopy_ = false; // not between these files: copy through the buffer from now on
                break;
            }
            if (copied < 0)
                QUILLON_THROW(QUILLON_ERR_SYSTEM, errno, "Quillon_DVDVideo_WriteFile(): copying '%s' failed, status %ld!!!",
                              path.c_str(), static_cast<long>(errno));
            if (copied == 0)
                Shortened(path, done, fileBytes);
            done += static_cast<uint64_t>(copied);
            Advance(static_cast<uint64_t>(copied));
        }
        if (done < fileBytes)
            CopyThroughBuffer(in, path, done, fileBytes);
        WriteZeros(length - fileBytes);
    }

private:
    void CopyThroughBuffer(int in, const std::string& path, uint64_t done, uint64_t fileBytes)
    {
        if (!buffer_) {
            void* p = nullptr;
            if (::posix_memalign(&p, 4096, kBufferSize) != 0)
                QUILLON_THROW(QUILLON_ERR_NO_MEMORY, 0, "Quillon_DVDVideo_WriteFile(): no copy buffer!!!");
            buffer_.reset(static_cast<uint8_t*>(p));
        }
        while (done < fileBytes) {
            const size_t chunk = static_cast<size_t>(std::min<uint64_t>(fileBytes - done, kBufferSize));
            const ssize_t got = ::pread(in, buffer_.get(), chunk, static_cast<off_t>(done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                QUILLON_THROW(QUILLON_ERR_SYSTEM, errno, "Quillon_DVDVideo_WriteFile(): reading '%s' failed, status %ld!!!",
                              path.c_str(), static_cast<long>(errno));
            if (got == 0)
                Shortened(path, done, fileBytes);
            Put(buffer_.get(), static_cast<size_t>(got));
            done += static_cast<uint64_t>(got);
            Advance(static_cast<uint64_t>(got));
        }
    }

    void WriteZeros(uint64_t count)
    {
        static const uint8_t kZeros[2048] = {};
        while (count > 0) {
            const size_t chunk = static_cast<size_t>(std::min<uint64_t>(count, sizeof(kZeros)));
            Put(kZeros, chunk);
            count -= chunk;
            Advance(chunk);
        }
    }

    [[noreturn]] static void Shortened(const std::string& path, uint64_t at, uint64_t expected)
    {
        QUILLON_THROW(QUILLON_ERR_SYSTEM, EIO,
                      "Quillon_DVDVideo_WriteFile(): '%s' ends at byte %llu, %llu bytes short of the %llu it held when "
                      "it was taken!!!",
                      path.c_str(), static_cast<unsigned long long>(at),
                      static_cast<unsigned long long>(expected - at), static_cast<unsigned long long>(expected));
    }

    void Put(const uint8_t* data, size_t count)
    {
        while (count > 0) {
            const ssize_t n = ::write(fd_, data, count);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                QUILLON_THROW(QUILLON_ERR_SYSTEM, n < 0 ? errno : ENOSPC,
                              "Quillon_DVDVideo_WriteFile(): writing the image failed, status %ld!!!",
                              static_cast<long>(n < 0 ? errno : ENOSPC));
            data += n;
            count -= static_cast<size_t>(n);
        }
    }

    // The disk takes the image while it is written, not all at the flush
    // that follows: each window of the file is handed to write-back once
    // written, and the one kLag behind it is waited for and dropped from
    // the page cache, so an image of any size holds little memory dirty.
    void WriteBack()
    {
        if (!regular_)
            return;
        while (done_ - kicked_ >= kWindow) {
            ::sync_file_range(fd_, static_cast<off64_t>(start_ + kicked_), kWindow, SYNC_FILE_RANGE_WRITE);
            if (kicked_ >= kLag) {
                const uint64_t behind = kicked_ - kLag;
                ::sync_file_range(fd_, static_cast<off64_t>(start_ + behind), kWindow,
                                  SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
                ::posix_fadvise(fd_, static_cast<off_t>(start_ + behind), kWindow, POSIX_FADV_DONTNEED);
            }
            kicked_ += kWindow;
        }
    }

    void Advance(uint64_t count)
    {
        done_ += count;
        WriteBack();
        if (progress_ && progress_(done_, total_, context_) != 0)
            QUILLON_THROW(QUILLON_ERR_CANCELLED, 0, "Quillon_DVDVideo_WriteFile(): cancelled!!!");
    }

    int fd_;
    uint64_t total_;
    QuillonWriteProgress progress_;
    void* context_;
    uint64_t done_ = 0;
    bool regular_ = false;  // a regular file: its write-back can be driven
    uint64_t start_ = 0;    // the file offset the image starts at
    uint64_t kicked_ = 0;   // image bytes handed to write-back
    bool kernelCopy_ = true;
    std::unique_ptr<uint8_t, FreeDeleter> buffer_;
};

} // namespace

extern "C" uint32_t QUILLON_CALL Quillon_DVDVideo_WriteFile(QUILLON_DVDVIDEO image, char* text, uint32_t textSize,
                                                            uint32_t* systemError, int fd,
                                                            QuillonWriteProgress progress, void* context)
{
    if (!image || fd < 0)
        return QUILLON_ERR_INVALID_ARGUMENT;
    const CQuillon_DVDVideoImage* inner = reinterpret_cast<const CQuillon_DVDVideoImage*>(image);
    return Quillon_Guard({text, textSize, systemError, nullptr}, [&] {
        const std::vector<CQuillon_DVDVideoImage::Piece> pieces = inner->Pieces();
        uint64_t total = 0;
        for (const CQuillon_DVDVideoImage::Piece& p : pieces)
            total += p.length;
        ImageFileWriter writer(fd, total, progress, context);
        for (const CQuillon_DVDVideoImage::Piece& p : pieces) {
            if (p.data)
                writer.WriteMemory(p.data, p.length);
            else
                writer.WriteFile(*p.path, p.fd, p.fileBytes, p.length);
        }
    });
}
