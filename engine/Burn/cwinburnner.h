// CWinBurnner: runs one step of a burn job on its own worker (kind 5) through
// the recording library: an ISO image from a VIDEO_TS folder, an erase with a
// timer that moves the progress, or a burn of an image file or a VIDEO_TS
// folder in one of four write modes. The owner polls State and Progress.
#pragma once

#include "cworkerthread.h"
#include "cwindevicesinfo.h"
#include "quillon_call.h"
#include "quillon_types.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace AVBased {

class CBurnSource;

// The erase step's parameters: the library's blanking type (0 full, 1
// minimal), the rate in kilobytes per second, and a reserved word.
struct WinEraseParam {
    uint32_t method;
    uint32_t rateKbps;
    uint32_t reserved;
};

// The burn step's parameters. Write modes: 0 track at once, 1 session at
// once, 2 disc at once with PQ, 3 disc at once with raw P-W.
struct WinBurnParam {
    uint8_t opc;
    uint32_t rateKbps;
    uint32_t speedWord;
    uint32_t writeMode;
    uint8_t testWrite;
    uint8_t blankedMinimally; // the job's erase step just blanked the disc minimally
};

class CWinBurnner final : public IWorkerOwner {
public:
    enum State : uint32_t { kIdle = 0, kRunning = 1, kCancelling = 3, kFailed = 4, kFinished = 5 };
    enum Task : uint32_t { kNone = 0, kMakeIso = 1, kErase = 2, kBurnImage = 3, kBurnFolder = 4 };

    CWinBurnner();
    ~CWinBurnner();
    CWinBurnner(const CWinBurnner&) = delete;
    CWinBurnner& operator=(const CWinBurnner&) = delete;

    // source: the folder as the job checked and holds it (null: taken now).
    bool AddIsoTask(const char* folder, const char* image, const char* label, CBurnSource* source = nullptr);
    bool AddEraseTask(const char* devicePath, const WinEraseParam* param);
    // source: what the job checked and holds (null: the folder or image is
    // taken when the burn starts); the job keeps it until the task ends.
    bool AddBurnTask(const char* label, const WinBurnParam* param, const char* devicePath, const char* folder,
                     const char* image, uint8_t fromFolder, CBurnSource* source = nullptr);
    // Only while an ISO image is being made: asks it to stop and waits for the worker.
    bool Cancel();
    void Reset();

    uint32_t GetState() const { return state_.load(); }
    double GetProgress();
    // Why the task failed, in words: its message, then the library's text
    // and the drive's answer when a library call caused it. Empty otherwise.
    std::string GetReason();
    // Waits up to ms (real time) for the worker to end; true when it has.
    bool WaitWorker(uint32_t ms);

    int32_t WorkLoop(uint32_t kind) override;

    // The progress callback handed to the library's burner object.
    static void ProgressCallback(uint32_t reason, void* context, void* first, void* second);

private:
    void BeginTask(uint32_t task);
    // 0 done, 1 cancelled, -1 failed.
    int32_t GenerateIso();
    bool Erase();
    bool Burn();
    void RunWriter();
    void SetProgress(double percent);
    // Keeps the pending error and the last library failure as the reason.
    void NoteCause();
    [[noreturn]] void Fail(const std::string& message);
    // Clears the failure fields and runs one library call; returns its result.
    template <class Call>
    uint32_t Library(Call&& call)
    {
        return last_.Run(call);
    }

    std::mutex lock_;
    std::unique_ptr<CWinDevicesInfo> info_;
    QUILLON_HANDLE burner_ = nullptr;
    std::string devicePath_, folder_, image_, label_;
    WinEraseParam erase_{};
    WinBurnParam burn_{};
    CBurnSource* source_ = nullptr;
    uint32_t task_ = kNone;
    std::unique_ptr<CWorkerThread> worker_;
    std::atomic<uint32_t> state_{kIdle};
    double progress_ = 0;
    std::string reason_; // under lock_
    int64_t eraseEstimate_ = 0;
    QuillonCall last_;
};

} // namespace AVBased
