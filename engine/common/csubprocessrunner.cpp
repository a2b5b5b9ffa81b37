/*
 * Runs one child with its standard error sent into a pipe, which a background thread drains into
 * the caller's log or, without one, a temporary capture file, while keeping the last kTailBytes in
 * tail_ under tailLock_. PollSubProcess or KillSubProcess notices the end, records the state and
 * calls AppendOutput. AppendOutput joins the reader before it touches the capture file and,
 * without a log, builds output_ from that file. CloseSubProcess waits out the grace period or
 * kills the group, joins the reader, and has ReleaseAll free the streams and delete every
 * temporary file.
 */
#include "csubprocessrunner.h"

#include "base_exception.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace KalvoBased;

namespace AVBased {

static const char* const kSource = "common\\CUtils";

CSubProcessRunner::CSubProcessRunner(const char* commandLine, IKalvoStream* log) : log_(log)
{
    RunSubProcess(commandLine);
}

CSubProcessRunner::~CSubProcessRunner()
{
    CloseSubProcess(this);
}

FileHandle CSubProcessRunner::CreateCapturePipe()
{
    int fds[2];
    // O_CLOEXEC keeps both ends out of programs exec'd later; a stray copy of the write end would
    // hold the pipe open, and the reader would never see its end.
    if (pipe2(fds, O_CLOEXEC) != 0)
        KALVO_THROW(KALVO_ERR_FAILED, "War: Create pipe failed", kSource);
    readEnd_ = fds[0];
    return fds[1];
}

void CSubProcessRunner::RunSubProcess(const char* commandLine)
{
    // This is the grace period in milliseconds that KillSubProcess and CloseSubProcess give the
    // child before Terminate.
    waitTime = 1000;
    if (!commandLine)
        KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
    progress_ = 0.0;
    state_ = SUBPROCESS_NOT_STARTED;
    ended_ = false;
    endSignal_ = 0;
    tempFiles_.RemoveAll();

    // Without a capture pipe the child would run unobserved; refuse instead.
    FileHandle writeEnd = INVALID_FILE_HANDLE;
    // On any failure the write end is closed here. ReleaseAll then drops the read end, streams,
    // process object and temporary files, and the exception goes on to the caller.
    try {
        writeEnd = CreateCapturePipe();
        if (!log_) {
            // With open set, MakeTempFileName already creates the file and stores its descriptor,
            // so Open hands back that same descriptor.
            std::string captureName = tempFiles_.MakeTempFileName(".log", true);
            FileHandle captureHandle =
                captureName.empty() ? INVALID_FILE_HANDLE : tempFiles_.Open(captureName.c_str());
            if (captureHandle == INVALID_FILE_HANDLE)
                KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
            capture_ = new CHandleStream(captureHandle);
        }
        // The child gets no standard output (it gets /dev/null) and writes its standard error into
        // the pipe.
        process_ = std::make_unique<CBasedProcess>(commandLine, INVALID_FILE_HANDLE, writeEnd);
        if (!process_->Run())
            KALVO_THROW(KALVO_ERR_FAILED, "War: Start Sub Process failed", kSource);
    } catch (...) {
        if (writeEnd != INVALID_FILE_HANDLE)
            close(writeEnd);
        if (process_)
            process_->SetWaitOnDestroy(false);
        ReleaseAll();
        throw;
    }
    state_ = SUBPROCESS_RUNNING;
    // Our copy of the write end goes, so the reader sees the end of the pipe
    // when the child exits.
    close(writeEnd);
    reader_ = std::thread(&CSubProcessRunner::ReaderThread, this);
}

void CSubProcessRunner::ReaderThread()
{
    IKalvoStream* target = log_ ? log_ : capture_;
    if (!target || readEnd_ == INVALID_FILE_HANDLE)
        return;
    char buffer[1024];
    int64_t total = 0;
    bool writing = true;
    lostTail_.clear();
    if (log_ && log_->Write("\nStderr: \n", 10) != 10)
        writing = false;
    for (;;) {
        ssize_t got = read(readEnd_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        total += got;
        {
            // tail_ is filled whether or not the write succeeds, locked because Tail may run on
            // another thread. For example, 8000 kept bytes plus 1024 read make 9024, so the first
            // 832 are dropped to leave 8192.
            std::lock_guard<std::mutex> hold(tailLock_);
            tail_.append(buffer, static_cast<size_t>(got));
            if (tail_.size() > kTailBytes)
                tail_.erase(0, tail_.size() - kTailBytes);
        }
        // A short write counts as a failure, and from then on nothing goes to the target. With a
        // log the rest lives only in tail_; without one it is also kept in lostTail_ for
        // AppendOutput.
        if (writing && target->Write(buffer, static_cast<uint32_t>(got)) == got)
            continue;
        // Keep draining: a child whose pipe fills would block for ever.
        writing = false;
        if (log_)
            continue;
        lostTail_.append(buffer, static_cast<size_t>(got));
        if (lostTail_.size() > kTailBytes)
            lostTail_.erase(0, lostTail_.size() - kTailBytes);
    }
    // Written only when nothing arrived and no write has failed.
    if (total == 0 && writing)
        target->Write("NULL\n", 5);
    ReleaseKalvoException();
}

std::string CSubProcessRunner::Tail() const
{
    std::lock_guard<std::mutex> hold(tailLock_);
    return tail_;
}

std::string CSubProcessRunner::LinesStartingWith(const char* prefix) const
{
    std::string tail = Tail();
    std::string lines;
    size_t start = 0;
    while (start < tail.size()) {
        size_t end = tail.find('\n', start);
        if (end == std::string::npos)
            end = tail.size();
        std::string line = tail.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Lines are split on '\n' with a trailing '\r' dropped, so "ERR: a\r\nok\nERR: b" gives
        // "ERR: a\nERR: b". The first line may be cut short where the tail begins.
        if (line.compare(0, strlen(prefix), prefix) == 0)
            lines += (lines.empty() ? "" : "\n") + line;
        start = end + 1;
    }
    return lines;
}

std::string CSubProcessRunner::FailureText() const
{
    std::string errors = LinesStartingWith("ERR:");
    if (!errors.empty())
        return errors;
    std::string tail = Tail();
    while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r'))
        tail.pop_back();
    if (tail.empty())
        return tail; // a child that said nothing (one killed at once, say)
    size_t start = tail.size();
    // Walks back over three newlines. For "a\nb\nc\nd", start goes 7, 5, 3, 1 and "b\nc\nd" is
    // returned; with fewer lines rfind reaches npos and the whole tail is returned.
    for (int lines = 0; lines < 3 && start != std::string::npos && start > 0; ++lines)
        start = tail.rfind('\n', start - 1);
    return start == std::string::npos ? tail : tail.substr(start + 1);
}

std::string CSubProcessRunner::SignalText(const std::string& tool) const
{
    // Only PollSubProcess sets endSignal_, so a child that KillSubProcess terminated gives empty
    // text.
    return endSignal_ ? tool + " was killed by signal " + std::to_string(endSignal_) : std::string();
}

bool CSubProcessRunner::PollSubProcess()
{
    try {
        if (!process_)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        if (ended_)
            return false;
        if (process_->Wait(1)) {
            // Starts at 1, so an exit code that cannot be read counts as a failure.
            uint32_t code = 1;
            process_->GetExitCode(&code);
            endSignal_ = process_->TermSignal();
            state_ = code == 0 ? SUBPROCESS_SUCCEEDED : SUBPROCESS_FAILED;
            ended_ = true;
            AppendOutput();
            return false;
        }
        // Progress rises by one per poll that finds the child running and stops at 99.
        if (progress_ + 1.0 < 100.0)
            progress_ += 1.0;
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

void CSubProcessRunner::KillSubProcess()
{
    try {
        if (!process_)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        if (!ended_) {
            // The state becomes killed even when the child ends by itself within the grace period.
            if (!process_->Wait(waitTime))
                process_->Terminate();
            state_ = SUBPROCESS_KILLED;
            ended_ = true;
        }
        AppendOutput();
    }
    KALVO_CATCH_ALL(kSource)
}

void CSubProcessRunner::AppendOutput()
{
    // output_ is set only at the end, so this runs once. With a log it stays null, and a repeat
    // call finds nothing left to join or close.
    if (output_)
        return;
    // Joining first means the reader has seen the pipe's end and no longer writes to capture_ or
    // lostTail_.
    if (reader_.joinable())
        reader_.join();
    if (readEnd_ != INVALID_FILE_HANDLE) {
        close(readEnd_);
        readEnd_ = INVALID_FILE_HANDLE;
    }
    // With a log the text is there already.
    if (log_)
        return;
    std::string name = tempFiles_.MakeTempFileName(".log", true);
    FileHandle handle = name.empty() ? INVALID_FILE_HANDLE : tempFiles_.Open(name.c_str());
    if (handle == INVALID_FILE_HANDLE)
        KALVO_THROW(KALVO_ERR_FAILED, StringFormat("War: Open temp file=%s failed!", name.c_str()), kSource);
    output_ = new CHandleStream(handle);
    output_->Seek(0, 0);
    output_->Write("\nStderr: \n", 10);
    if (capture_) {
        if (capture_->GetSize() > 0) {
            capture_->Seek(0, 0);
            output_->CopyFrom(capture_, 0);
        }
        capture_->Release();
        capture_ = nullptr;
    }
    if (!lostTail_.empty()) {
        static const char kGap[] = "\n[output lost: the capture file could not be written]\n";
        output_->Write(kGap, sizeof kGap - 1);
        output_->Write(lostTail_.data(), static_cast<uint32_t>(lostTail_.size()));
        lostTail_.clear();
    }
}

void CSubProcessRunner::ReleaseAll()
{
    process_.reset();
    if (output_) {
        output_->Release();
        output_ = nullptr;
    }
    if (capture_) {
        capture_->Release();
        capture_ = nullptr;
    }
    if (readEnd_ != INVALID_FILE_HANDLE) {
        close(readEnd_);
        readEnd_ = INVALID_FILE_HANDLE;
    }
    // This deletes every temporary file, including the files behind the capture and output streams
    // released above.
    tempFiles_.RemoveAll();
}

void CloseSubProcess(CSubProcessRunner* runner)
{
    if (!runner)
        return;
    try {
        if (runner->process_ && runner->process_->Pid() > 0) {
            if (!runner->process_->Wait(runner->waitTime))
                runner->process_->Terminate();
        }
    }
    KALVO_CATCH_ALL(kSource)
    runner->process_.reset();
    // The reader is joined only after the child has been waited for or killed, so the pipe can
    // reach its end.
    if (runner->reader_.joinable())
        runner->reader_.join();
    runner->ReleaseAll();
}

} // namespace AVBased
