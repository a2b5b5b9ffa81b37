// CSubProcessRunner: runs one outside tool, captures its standard error into
// a temporary log through a pipe read on a background thread, and gathers the
// captured text into one stream for the stage's own log.
#pragma once

#include "csubprocess.h"
#include "ctempfileset.h"
#include "kalvo_base_streams.h"

#include <memory>
#include <string>
#include <mutex>
#include <thread>

namespace AVBased {

enum SubProcessState : uint8_t {
    SUBPROCESS_NOT_STARTED = 0,
    SUBPROCESS_RUNNING = 1,
    SUBPROCESS_KILLED = 3,
    SUBPROCESS_FAILED = 4,
    SUBPROCESS_SUCCEEDED = 5,
};

class CSubProcessRunner {
public:
    // Starts the child; throws 10021008 "War: Start Sub Process failed" and
    // leaves nothing behind when it cannot. With a `log`, what the child
    // writes goes there as it arrives (after "\nStderr: \n"), so a full disk
    // or a killed job cannot lose it; Output() then stays null.
    explicit CSubProcessRunner(const char* commandLine, KalvoBased::IKalvoStream* log = nullptr);
    ~CSubProcessRunner();
    CSubProcessRunner(const CSubProcessRunner&) = delete;
    CSubProcessRunner& operator=(const CSubProcessRunner&) = delete;

    bool PollSubProcess();  // true while the child runs
    void KillSubProcess();  // waits the grace period, then kills
    void AppendOutput();    // gathers the captured output once

    uint8_t State() const { return state_; }
    double Progress() const { return progress_; }
    // "\nStderr: \n" followed by what the child wrote ("NULL\n" when nothing);
    // null until the child has ended or been killed.
    KalvoBased::IKalvoStream* Output() const { return output_; }
    // The end of what the child wrote (at most kTailBytes), kept in memory
    // for error texts; complete once the child has ended or been killed.
    std::string Tail() const;
    // The child's lines that start with `prefix` (such as "ERR:"), from the tail.
    std::string LinesStartingWith(const char* prefix) const;
    static constexpr size_t kTailBytes = 8192;
    // What a failed child said about its failure: its "ERR:" lines, else
    // its last few lines; empty when it said nothing.
    std::string FailureText() const;
    // "TOOL was killed by signal N" when the child ended by a signal that
    // this runner did not send; empty otherwise.
    std::string SignalText(const std::string& tool) const;
    uint32_t waitTime = 1000;

private:
    friend void CloseSubProcess(CSubProcessRunner* runner);
    void RunSubProcess(const char* commandLine);
    KalvoBased::FileHandle CreateCapturePipe();
    void ReaderThread();
    void ReleaseAll();

    std::unique_ptr<CBasedProcess> process_;
    KalvoBased::IKalvoStream* output_ = nullptr;
    uint8_t state_ = SUBPROCESS_NOT_STARTED;
    bool ended_ = false;
    int endSignal_ = 0;
    double progress_ = 0.0;
    CTempFileSet tempFiles_;
    KalvoBased::CHandleStream* capture_ = nullptr;
    // The end of what the child wrote after the capture file failed (a full
    // disk): kept in memory and joined to the output.
    std::string lostTail_;
    // The last kTailBytes the child wrote, whatever became of the files.
    std::string tail_;
    mutable std::mutex tailLock_;
    KalvoBased::IKalvoStream* log_ = nullptr;
    std::thread reader_;
    KalvoBased::FileHandle readEnd_ = KalvoBased::INVALID_FILE_HANDLE;
};

// Ends everything the runner holds; the caller then deletes the runner.
void CloseSubProcess(CSubProcessRunner* runner);

} // namespace AVBased
