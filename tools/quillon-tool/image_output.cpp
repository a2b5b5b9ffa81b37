/*
 * Writes an image file through a temporary file beside it, named after the target, and renames
 * that file over the target only when everything succeeded; on failure the temporary file is
 * unlinked. WriteWith creates the file while SIGINT and SIGTERM are blocked, then arms a
 * PartFileGuard whose handler unlinks the file if one of those signals arrives. After that it runs
 * the writer on the descriptor, closes the file and renames it. Write is built on WriteWith: a
 * producer thread reads the image piece by piece into the Pipeline's rotating buffers, and the
 * calling thread writes the filled buffers in order. A failed write stops the producer, and a read
 * error is reported only after the producer has been joined.
 */
#include "image_output.h"

#include "file_replace.h"
#include "quillon_types.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kPiece = 256 * 1024; // whole sectors; small enough to stay in cache
// With four buffers the producer can run at most four pieces (1 MiB) ahead of the writer.
constexpr size_t kBuffers = 4;

// write may write fewer bytes than asked, so the loop goes on from where it stopped. EINTR is
// retried, and any other error returns false with errno left for the caller's message.
bool WriteAll(int fd, const uint8_t* data, size_t count)
{
    while (count > 0) {
        const ssize_t done = ::write(fd, data, count);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += done;
        count -= static_cast<size_t>(done);
    }
    return true;
}

// Reading the image and writing the file overlap: one thread fills buffers
// through the reader while this one writes the filled ones.
class Pipeline {
public:
    // data points at one of the Pipeline's buffers, and count is how many of its bytes are valid.
    struct Piece {
        uint8_t* data;
        uint32_t count;
    };

    // storage_ owns every buffer for as long as the Pipeline lives. Each buffer's raw pointer is
    // always in exactly one place: free_, filled_, or the hands of one thread.
    explicit Pipeline(size_t buffers)
    {
        for (size_t i = 0; i < buffers; ++i) {
            storage_.emplace_back(new uint8_t[kPiece]);
            free_.push_back(storage_.back().get());
        }
    }

    uint8_t* TakeFree()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // This returns null once Stop has been called, even when buffers are free, because stop_
        // is tested before free_.
        changed_.wait(lock, [&] { return !free_.empty() || stop_; });
        if (stop_)
            return nullptr;
        uint8_t* buffer = free_.front();
        free_.pop_front();
        return buffer;
    }
    void PutFilled(Piece piece)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        filled_.push_back(piece);
        changed_.notify_all();
    }
    // False when the producer ended (finished or failed) and nothing is left.
    bool TakeFilled(Piece* piece)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Pieces still queued are handed out even after ProducerDone, so everything read before
        // the end is written; false comes only when the queue is empty and the producer has
        // finished.
        changed_.wait(lock, [&] { return !filled_.empty() || producerDone_; });
        if (filled_.empty())
            return false;
        *piece = filled_.front();
        filled_.pop_front();
        return true;
    }
    void Recycle(uint8_t* buffer)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        free_.push_back(buffer);
        changed_.notify_all();
    }
    // The producer calls this on every way out, success or failure; without it TakeFilled would
    // wait for ever.
    void ProducerDone()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        producerDone_ = true;
        changed_.notify_all();
    }
    // The writer calls this after a failed write so that a producer waiting in TakeFree for a
    // buffer that will never be recycled gets null and ends.
    void Stop()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        changed_.notify_all();
    }

private:
    std::vector<std::unique_ptr<uint8_t[]>> storage_;
    std::deque<uint8_t*> free_;
    std::deque<Piece> filled_;
    std::mutex mutex_;
    // A single condition variable serves both the producer's and the writer's waits, which is why
    // every change notifies all waiters.
    std::condition_variable changed_;
    bool producerDone_ = false;
    bool stop_ = false;
};

// SIGINT and SIGTERM remove the temporary file before the tool dies of
// them. The handler may only touch what is async-signal-safe: the path sits
// in a static buffer, and the default action is restored before re-raising.
char g_partPath[PATH_MAX];
// Non-zero only while g_partPath holds a temporary file to remove; the handler reads it as a
// volatile sig_atomic_t.
volatile sig_atomic_t g_partArmed = 0;
constexpr int kCleanedSignals[] = {SIGINT, SIGTERM};

// Restoring the default action and raising the signal again makes the process end by that signal,
// as it would have without this handler.
void RemovePartAndDie(int signalNumber)
{
    if (g_partArmed)
        ::unlink(g_partPath);
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

class PartFileGuard {
public:
    explicit PartFileGuard(const std::string& path)
    {
        // A path that does not fit the buffer leaves installed_ false: no handlers are set, and
        // the file is removed only by WriteWith's own failure path.
        if (path.size() >= sizeof(g_partPath))
            return;
        memcpy(g_partPath, path.c_str(), path.size() + 1);
        g_partArmed = 1;
        for (size_t i = 0; i < sizeof(kCleanedSignals) / sizeof(kCleanedSignals[0]); ++i) {
            struct sigaction action = {};
            action.sa_handler = RemovePartAndDie;
            sigemptyset(&action.sa_mask);
            for (int other : kCleanedSignals) // one handler at a time
                sigaddset(&action.sa_mask, other);
            // The previous action is saved so that the destructor can put it back.
            sigaction(kCleanedSignals[i], nullptr, &previous_[i]);
            if (previous_[i].sa_handler != SIG_IGN) // an ignored signal stays ignored
                sigaction(kCleanedSignals[i], &action, nullptr);
        }
        installed_ = true;
    }
    ~PartFileGuard()
    {
        if (!installed_)
            return;
        for (size_t i = 0; i < sizeof(kCleanedSignals) / sizeof(kCleanedSignals[0]); ++i)
            sigaction(kCleanedSignals[i], &previous_[i], nullptr);
        // Handlers are restored before disarming, so a signal arriving in between still finds
        // g_partPath valid.
        g_partArmed = 0;
    }
    PartFileGuard(const PartFileGuard&) = delete;
    PartFileGuard& operator=(const PartFileGuard&) = delete;

private:
    struct sigaction previous_[sizeof(kCleanedSignals) / sizeof(kCleanedSignals[0])] = {};
    bool installed_ = false;
};

} // namespace

void PrintLibraryError(uint32_t result, const char* text, uint32_t systemError)
{
    // When systemError is 0 or has all bits set, no system text is added.
    if (systemError && systemError != 0xFFFFFFFFu)
        fprintf(stderr, "quillon-tool: error %u: %s (%s)\n", result, text, strerror(static_cast<int>(systemError)));
    else
        fprintf(stderr, "quillon-tool: error %u: %s\n", result, text);
}

uint32_t ImageOutput::Write(const std::string& path, uint64_t size, const Reader& reader)
{
    return WriteWith(path, [&](int fd) {
        Pipeline pipeline(kBuffers);
        uint32_t readResult = QUILLON_OK;
        std::string readError;
        // readResult and readError are shared by reference and are read only after join.
        std::thread producer([&] {
            for (uint64_t done = 0; done < size;) {
                uint8_t* buffer = pipeline.TakeFree();
                if (!buffer)
                    break;
                // The last piece is shorter: for a size of 600000, the pieces are 262144, 262144
                // and 75712 bytes.
                const uint32_t count = static_cast<uint32_t>(size - done < kPiece ? size - done : kPiece);
                readResult = reader(count, buffer, &readError);
                if (readResult != QUILLON_OK)
                    break;
                pipeline.PutFilled({buffer, count});
                done += count;
            }
            pipeline.ProducerDone();
        });

        uint32_t result = QUILLON_OK;
        Pipeline::Piece piece;
        while (pipeline.TakeFilled(&piece)) {
            if (!WriteAll(fd, piece.data, piece.count)) {
                fprintf(stderr, "quillon-tool: error %d: writing '%s' failed: %s\n", QUILLON_ERR_SYSTEM,
                        path.c_str(), strerror(errno));
                result = QUILLON_ERR_SYSTEM;
                // If the producer is inside the reader at this point, it finishes that read and
                // queues the piece, which is never written; its next TakeFree then returns null.
                pipeline.Stop();
                break;
            }
            pipeline.Recycle(piece.data);
        }
        // The join must come before readResult is read and before the Pipeline's buffers are
        // freed.
        producer.join();
        // A write failure takes precedence, so a read error is reported only when every write
        // succeeded.
        if (result == QUILLON_OK && readResult != QUILLON_OK) {
            fprintf(stderr, "quillon-tool: error %u: %s\n", readResult, readError.c_str());
            result = readResult;
        }
        return result;
    });
}

uint32_t ImageOutput::WriteWith(const std::string& path, const FileWriter& writer)
{
    // temp is passed by pointer so that the name CreateUniqueFile settles on is the one used for
    // the guard, the rename and the clean-up.
    std::string temp = path + ".part-XXXXXX";
    // Signals are held while the file is made and the guard armed, so that
    // no moment leaves the file behind unguarded.
    sigset_t cleaned, before;
    sigemptyset(&cleaned);
    for (int signalNumber : kCleanedSignals)
        sigaddset(&cleaned, signalNumber);
    pthread_sigmask(SIG_BLOCK, &cleaned, &before);
    const int fd = KalvoBased::CreateUniqueFile(&temp);
    if (fd < 0) {
        // errno is saved before the calls that follow can change it.
        const int error = errno;
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        fprintf(stderr, "quillon-tool: cannot create '%s': %s\n", temp.c_str(), strerror(error));
        return QUILLON_ERR_SYSTEM;
    }
    // The guard is armed before the mask is restored, so a signal left pending during creation is
    // delivered only once the handler is in place.
    PartFileGuard guard(temp);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);

    uint32_t result = writer(fd);
    // A close failure counts only when the writer succeeded, so the first error is the one
    // reported.
    if (::close(fd) != 0 && result == QUILLON_OK) {
        fprintf(stderr, "quillon-tool: error %d: closing '%s' failed: %s\n", QUILLON_ERR_SYSTEM,
                temp.c_str(), strerror(errno));
        result = QUILLON_ERR_SYSTEM;
    }
    // rename replaces an existing file at path in one step, so a previous good image stays in
    // place until the new one is complete.
    if (result == QUILLON_OK && ::rename(temp.c_str(), path.c_str()) != 0) {
        fprintf(stderr, "quillon-tool: error %d: cannot rename '%s' to '%s': %s\n",
                QUILLON_ERR_SYSTEM, temp.c_str(), path.c_str(), strerror(errno));
        result = QUILLON_ERR_SYSTEM;
    }
    // The guard lives until return, so a signal during this unlink or the rename still removes the
    // temporary file.
    if (result != QUILLON_OK)
        ::unlink(temp.c_str());
    return result;
}
