/*
 * Runs CSubProcessRunner and CBasedProcess on real child processes. It checks what is captured
 * from standard error, which state is reported, how progress grows per poll, how a kill reaches
 * the child and its own children, how a full capture or log file is handled, and how start-up
 * failures are reported. Each Runner test points the engine temp folder at a fresh folder and
 * clears it afterwards, so CountEntries can show that no temporary file is left. PollToEnd drives
 * a runner by polling until PollSubProcess returns false.
 */
#include "base_exception.h"
#include "csubprocessrunner.h"
#include "cutils.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace AVBased;
using testsupport::CountEntries;
using namespace KalvoBased;
using namespace std::chrono_literals;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// A null stream gives an empty string. The stream is rewound first because it may sit at its end
// after being written, then read in 512-byte chunks until Read returns 0 or less.
std::string ReadAll(IKalvoStream* stream)
{
    std::string text;
    if (!stream)
        return text;
    stream->Seek(0, 0);
    char buffer[512];
    int got;
    while ((got = stream->Read(buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(got));
    return text;
}

// Polls every 5 ms while the child runs. The 30-second cap means a hung child shows up as a wrong
// state in the test rather than a hung test.
void PollToEnd(CSubProcessRunner& runner)
{
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (runner.PollSubProcess() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
}


// A process that has ended: gone, or a zombie nobody has reaped yet.
double SecondsSince(std::chrono::steady_clock::time_point start)
{
    // Elapsed steady-clock time as fractional seconds.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool ProcessEnded(pid_t pid)
{
    // A missing stat file means the process is gone. Otherwise the last ')' is used because the
    // command name in parentheses can itself hold ')' or spaces; the state letter sits two
    // characters after it, and 'Z' means a zombie.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

class Runner : public ::testing::Test {
protected:
    void SetUp() override { SetEngineTempFolder(tempFolder_ = testsupport::MakeTempDir("runner")); }
    void TearDown() override { SetEngineTempFolder(""); }
    std::string tempFolder_;
};

} // namespace

TEST_F(Runner, CapturesStandardErrorOnlyAndTheExitState)
{
    // Only standard error is kept, so "out" never appears. The text starts with "\nStderr: \n" and
    // reads NULL when the child wrote nothing; a child ended by SEGV counts as failed.
    struct {
        const char* command;
        uint8_t state;
        const char* output;
    } cases[] = {
        {"sh -c \"echo out; echo 'ERR: broken' >&2\"", SUBPROCESS_SUCCEEDED, "\nStderr: \nERR: broken\n"},
        {"sh -c \"exit 1\"", SUBPROCESS_FAILED, "\nStderr: \nNULL\n"},
        {"sh -c \"kill -SEGV $$\"", SUBPROCESS_FAILED, "\nStderr: \nNULL\n"},
    };
    for (const auto& c : cases) {
        CSubProcessRunner runner(c.command);
        EXPECT_EQ(runner.State(), SUBPROCESS_RUNNING);
        PollToEnd(runner);
        EXPECT_EQ(runner.State(), c.state) << c.command;
        EXPECT_EQ(ReadAll(runner.Output()), c.output) << c.command;
        // Once the child has ended, further polls return false.
        EXPECT_FALSE(runner.PollSubProcess());
    }
    EXPECT_EQ(CountEntries(tempFolder_), 0);
}

TEST_F(Runner, ChildGetsDevNullOnInputAndOutput)
{
    // Descriptors 3 and 4 copy the child's input and output, and readlink prints where they point.
    // cat ends at once because its input is /dev/null.
    CSubProcessRunner runner("sh -c \"exec 3<&0 4>&1; readlink /proc/self/fd/3 >&2; readlink /proc/self/fd/4 >&2; cat\"");
    PollToEnd(runner);
    EXPECT_EQ(runner.State(), SUBPROCESS_SUCCEEDED);
    EXPECT_EQ(ReadAll(runner.Output()), "\nStderr: \n/dev/null\n/dev/null\n");
}

TEST_F(Runner, ProgressRisesOnePerPollAndStopsAt99)
{
    CSubProcessRunner runner("sleep 20");
    // sleep 20 outlasts all 150 polls, so each one must return true. Progress is 98 at poll 98 and
    // is capped at 99 by the end.
    for (int poll = 1; poll <= 150; ++poll) {
        ASSERT_TRUE(runner.PollSubProcess());
        if (poll == 98) {
            EXPECT_EQ(runner.Progress(), 98.0);
        }
    }
    EXPECT_EQ(runner.Progress(), 99.0);
    // Ends the sleep so it does not outlive the test.
    runner.KillSubProcess();
}

TEST_F(Runner, KillEndsAHangingChildAfterTheGracePeriod)
{
    CSubProcessRunner runner("sleep 30");
    auto start = std::chrono::steady_clock::now();
    runner.KillSubProcess();
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(runner.State(), SUBPROCESS_KILLED);
    // The kill is expected to take between 0.9 s and 3 s, far short of sleep's 30 s.
    EXPECT_GE(took, 900ms);
    EXPECT_LT(took, 3s);
    EXPECT_EQ(ReadAll(runner.Output()), "\nStderr: \nNULL\n");
    EXPECT_FALSE(runner.PollSubProcess());
}

TEST_F(Runner, EndingTheChildEndsWhatItStarted)
{
    // A shell waiting on a helper: a kill must reach the helper, or it holds
    // the capture pipe (and the cancel) until it ends by itself.
    {
        CSubProcessRunner runner("sh -c \"sleep 30; true\"");
        auto start = std::chrono::steady_clock::now();
        runner.KillSubProcess();
        EXPECT_EQ(runner.State(), SUBPROCESS_KILLED);
        // Under 15 s shows that the helper sleep was ended too; the shell alone would wait 30 s
        // for it.
        EXPECT_LT(SecondsSince(start), 15.0);
        EXPECT_EQ(ReadAll(runner.Output()), "\nStderr: \nNULL\n");
    }
    // A child that exits leaving a background helper holding standard error.
    {
        CSubProcessRunner runner("sh -c \"sleep 30 & echo $! >&2\"");
        auto start = std::chrono::steady_clock::now();
        PollToEnd(runner);
        EXPECT_LT(SecondsSince(start), 15.0);
        EXPECT_EQ(runner.State(), SUBPROCESS_SUCCEEDED);
        std::string output = ReadAll(runner.Output());
        ASSERT_EQ(output.rfind("\nStderr: \n", 0), 0u) << output;
        // The 10-character "\nStderr: \n" prefix is skipped, and the number after it is the
        // background sleep's pid printed via $!.
        pid_t helper = static_cast<pid_t>(std::stol(output.substr(10)));
        auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!ProcessEnded(helper) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        EXPECT_TRUE(ProcessEnded(helper)) << helper;
    }
}

TEST_F(Runner, AFullCaptureFileNeitherBlocksTheChildNorLosesItsLastWords)
{
    // A full disk, played by a file-size limit: the capture file stops
    // growing, yet the child must be able to write everything it wants to.
    const std::string marker = tempFolder_ + "/../written";
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit lowered = saved;
    // The file-size limit is 16384 bytes. SIGXFSZ is ignored so that going past the limit makes
    // writes fail instead of ending the process.
    lowered.rlim_cur = 16384;
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lowered), 0);
    // The child writes 300000 bytes, then LAST, then creates the marker; the marker appears only
    // if no write blocked.
    CSubProcessRunner runner(("sh -c \"yes abcdefghijklmnopqrstuvwxyz | head -c 300000 >&2; echo LAST >&2; : > '" +
                              marker + "'\"").c_str());
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (access(marker.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    // The limit and the handler are restored before the ASSERT, so a failure cannot leave them
    // lowered.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    ASSERT_EQ(access(marker.c_str(), F_OK), 0) << "the child blocked on its standard error";
    PollToEnd(runner);
    EXPECT_EQ(runner.State(), SUBPROCESS_SUCCEEDED);
    const std::string output = ReadAll(runner.Output());
    // The runner is expected to mark the lost output and still end the text with the last line.
    EXPECT_NE(output.find("[output lost"), std::string::npos);
    EXPECT_EQ(output.substr(output.size() - 5), "LAST\n");
    unlink(marker.c_str());
}

// With a stage log the output is written there as it arrives, and its tail is
// kept in memory for the error text even when the log's disk is full.
TEST_F(Runner, LogsAsOutputArrivesAndKeepsTheTailWhenTheDiskIsFull)
{
    std::string logPath = tempFolder_ + "/stage.log";
    CFileStream* log = CreateLogStream(logPath.c_str());
    std::string marker = tempFolder_ + "/go";
    {
        CSubProcessRunner runner(("sh -c \"echo 'STAT: first' >&2; while [ ! -e '" + marker +
                                  "' ]; do sleep 0.05; done; echo 'ERR:  broke' >&2; exit 3\"").c_str(),
                                 log);
        auto deadline = std::chrono::steady_clock::now() + 30s;
        while (ReadFile(logPath).find("STAT: first") == std::string::npos && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        // The log already holds the first line while the child is still waiting for the marker.
        EXPECT_EQ(ReadFile(logPath), "\nStderr: \nSTAT: first\n") << "written while the child still runs";
        WriteFile(marker, "");
        PollToEnd(runner);
        EXPECT_EQ(runner.State(), SUBPROCESS_FAILED);
        // With a log, Output() gives null. Tail keeps the captured lines, and FailureText is the
        // last ERR line with its prefix.
        EXPECT_EQ(runner.Output(), nullptr);
        EXPECT_EQ(runner.Tail(), "STAT: first\nERR:  broke\n");
        EXPECT_EQ(runner.FailureText(), "ERR:  broke");
    }
    // Released only after the runner's scope has closed.
    log->Release();
    EXPECT_EQ(ReadFile(logPath), "\nStderr: \nSTAT: first\nERR:  broke\n");

    int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    CHandleStream* noRoom = new CHandleStream(full);
    CSubProcessRunner runner("sh -c \"yes line | head -c 100000 >&2; echo 'ERR:  Cannot write the disc' >&2; "
                             "echo 'INFO: done' >&2; exit 1\"",
                             noRoom);
    PollToEnd(runner);
    EXPECT_EQ(runner.State(), SUBPROCESS_FAILED);
    // The writes to /dev/full all fail, yet Tail is filled to kTailBytes because 100000 bytes
    // exceed it, and the ERR line is still found.
    EXPECT_EQ(runner.Tail().size(), CSubProcessRunner::kTailBytes);
    EXPECT_EQ(runner.FailureText(), "ERR:  Cannot write the disc");
    noRoom->Release();
}

TEST_F(Runner, MissingProgramFailsAndLeavesNoTemporaryFile)
{
    // A missing path, an unknown program and an empty command must all throw the same code and
    // message, leaving no file behind.
    for (const char* command : {"/nonexistent/dvdauthor -x a.xml", "no-such-program-here", ""}) {
        try {
            CSubProcessRunner runner(command);
            FAIL() << command;
        } catch (CBaseException& e) {
            EXPECT_EQ(e.code(), 10021008);
            EXPECT_EQ(e.message(), "War: Start Sub Process failed");
        }
    }
    EXPECT_EQ(CountEntries(tempFolder_), 0);
    EXPECT_THROW(CSubProcessRunner(nullptr), CBaseException);
}

TEST_F(Runner, NoPipeMeansTheChildNeverRuns)
{
    std::string marker = testsupport::MakeTempDir("pipe") + "/ran";
#ifdef DVDSTUDIO_SANITIZE
    // UBSan reads a type's vtable through a pipe of its own the first time it
    // checks it; meet the exception's type while descriptors are left.
    CBaseException(0, "", 0, "");
#endif
    // Use up the descriptors but one: the capture pipe needs two.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit lowered = saved;
    // Caps the limit at 256 so the loop below runs out quickly.
    lowered.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 256);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    std::vector<int> held;
    int fd;
    // Opens /dev/null until it fails. EMFILE means the limit was reached; one descriptor is then
    // freed, leaving one fewer than the pipe needs.
    while ((fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0)
        held.push_back(fd);
    bool exhausted = errno == EMFILE && !held.empty();
    if (exhausted) {
        close(held.back());
        held.pop_back();
    }
    int code = 0;
    std::string message;
    try {
        CSubProcessRunner runner(("touch " + marker).c_str());
    } catch (CBaseException& e) {
        code = e.code();
        message = e.message();
    }
    // Descriptors and the limit are given back before any ASSERT, so an early return cannot keep
    // them.
    for (int spare : held)
        close(spare);
    setrlimit(RLIMIT_NOFILE, &saved);
    ASSERT_TRUE(exhausted);
    EXPECT_EQ(code, 10021008);
    EXPECT_EQ(message, "War: Create pipe failed");
    // After a short wait the marker must still be absent, showing touch never ran.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(testsupport::PathExists(marker));
    EXPECT_EQ(CountEntries(tempFolder_), 0);
}

TEST_F(Runner, ArgumentsReachTheChildWithoutAShell)
{
    std::string folder = testsupport::MakeTempDir("args dir");
    // The folder name holds literal "$(...)" text. The whole path must reach touch as one
    // argument, and the inner command must not create its file.
    std::string marker = folder + "/$(touch pwned)";
    CSubProcessRunner runner(("touch \"" + marker + "\"").c_str());
    PollToEnd(runner);
    EXPECT_EQ(runner.State(), SUBPROCESS_SUCCEEDED);
    EXPECT_TRUE(testsupport::PathExists(marker));
    EXPECT_FALSE(testsupport::PathExists("pwned"));
}

TEST(BasedProcess, RefusesWrongStates)
{
    // Both handles are invalid. Wait before Run throws "has not run", a second Run throws "has run
    // already", and after a normal run the exit code reads 0.
    CBasedProcess process("true", INVALID_FILE_HANDLE, INVALID_FILE_HANDLE);
    uint32_t code = 0;
    try {
        process.Wait(1);
        FAIL();
    } catch (CBaseException& e) {
        EXPECT_EQ(e.code(), 10021019);
        EXPECT_EQ(e.message(), "The process has not run");
    }
    ASSERT_TRUE(process.Run());
    try {
        process.Run();
        FAIL();
    } catch (CBaseException& e) {
        EXPECT_EQ(e.message(), "The process has run already");
    }
    EXPECT_TRUE(process.Wait(5000));
    EXPECT_TRUE(process.GetExitCode(&code));
    EXPECT_EQ(code, 0u);
}
