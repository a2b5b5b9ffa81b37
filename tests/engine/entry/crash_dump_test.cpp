/*
 * Tests the crash dump's file name, and that a fatal signal leaves a dump from two forked
 * children. One loads the engine library, creates an interface and raises SIGSEGV. The other
 * installs the handler itself and then overflows a worker thread's stack. Each parent waits for
 * its child, requires that the child died by SIGSEGV, and then checks that the dump begins with
 * the signal line.
 */
#include "crash_dump.h"
#include "mastrel.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <dlfcn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

volatile int g_depthLimit = -1; // never reached: the recursion overflows the stack

// Each call keeps a 1 KB volatile frame and adds frame[0] after the inner call returns, so the
// recursion is not a tail call and every frame stays on the stack until it overflows.
int Deep(int depth)
{
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (depth == g_depthLimit)
        return 0;
    return Deep(depth + 1) + frame[0];
}

} // namespace

TEST(CrashDump, NameCarriesFolderAndLocalMinute)
{
    // The name is the folder, then "Vantor-", the date as yyyymmdd, a dash, hhmm and ".dmp", with
    // month, day, hour and minute padded to two digits: 2024, 3, 3, 9, 5 gives 20240303-0905.
    EXPECT_EQ(AVBased::CrashDumpName("C:\\logs\\", 2024, 3, 3, 9, 5), "C:\\logs\\Vantor-20240303-0905.dmp");
}

TEST(CrashDump, FatalSignalInAProcessWithTheEngineLeavesADump)
{
    std::string logFolder = std::string(getenv("DVDSTUDIO_LOG_DIR")) + "/";
    auto nameAt = [&](time_t when) {
        struct tm local;
        localtime_r(&when, &local);
        // struct tm counts years from 1900 and months from 0, so both are corrected before the
        // name is built.
        return AVBased::CrashDumpName(logFolder, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                      local.tm_hour, local.tm_min);
    };
    // The name is taken before the fork and again after the wait, so a dump is still found if the
    // minute changes while the child runs.
    std::string before = nameAt(time(nullptr));

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child exits with 3 when the factory cannot be loaded, and with 4 if it survives its
        // own SIGSEGV. The parent prints that exit status when the child was not killed by a
        // signal.
        void* library = dlopen((testsupport::ProgramFolder() + "/libMastrel.so").c_str(), RTLD_NOW);
        auto create = library ? reinterpret_cast<CreateMastrelFunc>(dlsym(library, "CreateMastrel")) : nullptr;
        if (!create)
            _exit(3);
        int manager = 0;
        create(&manager, "IVelmora");
        raise(SIGSEGV);
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);

    std::string after = nameAt(time(nullptr));
    std::string dump = testsupport::PathExists(before) ? before : after;
    ASSERT_TRUE(testsupport::PathExists(dump)) << before;
    std::string text = testsupport::ReadFile(dump);
    // rfind with a start position of 0 only matches at the beginning, so this requires the dump to
    // start with the signal line.
    EXPECT_EQ(text.rfind("signal 11 (SEGV)\n", 0), 0u) << text.substr(0, 200);
    EXPECT_NE(text.find("backtrace:\n"), std::string::npos);
    EXPECT_NE(text.find("libMastrel.so"), std::string::npos);
}

TEST(CrashDump, StackOverflowOnAWorkerThreadLeavesADump)
{
    // A fresh folder means the glob below can only match dumps written by this child.
    std::string logFolder = testsupport::MakeTempDir("overflow") + "/";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        AVBased::InstallCrashHandler(logFolder);
        std::thread worker([] {
            // Kept alive on the worker thread while Deep overflows it; the test expects the dump
            // to be written although this thread's own stack is exhausted.
            AVBased::ThreadCrashStack crashStack;
            Deep(0);
        });
        worker.join();
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    // Errors from cat go to /dev/null, so when no dump exists the text is empty and the check
    // below fails, showing nothing.
    std::string dumps = testsupport::ShellOutput("cat '" + logFolder + "'Vantor-*.dmp 2>/dev/null");
    EXPECT_EQ(dumps.rfind("signal 11 (SEGV)\n", 0), 0u) << dumps.substr(0, 200);
}
