/*
 * CBasedProcess runs one command text without a shell. Run splits it with SplitCommandLine and
 * spawns the program as leader of a new process group, with standard input from /dev/null and
 * output and error on the given handles or on /dev/null. Reap collects the status once and kills
 * what is left in the group. Wait polls Reap, and Terminate kills the group first. Run must come
 * first and only once: the other calls throw before it, and Run throws after it has succeeded.
 */
#include "csubprocess.h"

#include "base_exception.h"
#include "command_line.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

using namespace KalvoBased;

namespace AVBased {

static const char* const kSource = "common\\CSubProcess";

CBasedProcess::CBasedProcess(const std::string& commandLine, FileHandle stdOut, FileHandle stdErr)
    : commandLine_(commandLine), stdOut_(stdOut), stdErr_(stdErr)
{
}

CBasedProcess::~CBasedProcess()
{
    try {
        // Without waitOnDestroy_, a running child is left unreaped. Exceptions here are caught by
        // KALVO_CATCH_ALL.
        if (pid_ > 0 && !reaped_) {
            if (waitOnDestroy_)
                Reap(true);
        }
    }
    KALVO_CATCH_ALL(kSource)
}

void CBasedProcess::RequireStarted() const
{
    if (pid_ <= 0)
        KALVO_THROW(KALVO_ERR_PROCESS_STATE, "The process has not run", kSource);
}

bool CBasedProcess::Run()
{
    if (pid_ > 0)
        KALVO_THROW(KALVO_ERR_PROCESS_STATE, "The process has run already", kSource);
    std::vector<std::string> args = SplitCommandLine(commandLine_);
    // An empty or all-blank command starts nothing and returns false; since pid_ is not set, Run
    // may be called again.
    if (args.empty())
        return false;
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(&arg[0]);
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    // The child's standard input is always /dev/null.
    const FileHandle given[3] = {INVALID_FILE_HANDLE, stdOut_, stdErr_};
    for (int fd = 0; fd < 3; ++fd) {
        if (given[fd] >= 0)
            posix_spawn_file_actions_adddup2(&actions, given[fd], fd);
        else
            posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    // The child leads its own process group, so a kill reaches the helpers a
    // tool or shell starts too; one left behind would hold the capture pipe.
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return false;
    }
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child's own pid the group id, so -pid_ addresses the whole group.
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    // A program name containing '/' is used as a path; otherwise it is searched for in PATH.
    int result = args[0].find('/') != std::string::npos
                     ? posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ)
                     : posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0)
        return false;
    pid_ = pid;
    return true;
}

bool CBasedProcess::Reap(bool block)
{
    // The status is read only once; later calls return true without waiting on a pid that may
    // since have been reused.
    if (reaped_)
        return true;
    for (;;) {
        pid_t done = waitpid(pid_, &status_, block ? 0 : WNOHANG);
        if (done == pid_) {
            reaped_ = true;
            // Whatever the child left running in its group goes with it.
            kill(-pid_, SIGKILL);
            return true;
        }
        if (done < 0 && errno == EINTR)
            continue;
        return false;
    }
}

bool CBasedProcess::Wait(uint32_t milliseconds)
{
    RequireStarted();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        if (Reap(false))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool CBasedProcess::Terminate()
{
    RequireStarted();
    if (reaped_)
        return true;
    // False only when neither the group nor the pid can be signalled for a reason other than
    // ESRCH; otherwise the child is reaped, blocking.
    if (kill(-pid_, SIGKILL) != 0 && kill(pid_, SIGKILL) != 0 && errno != ESRCH)
        return false;
    return Reap(true);
}

bool CBasedProcess::GetExitCode(uint32_t* code)
{
    RequireStarted();
    if (!code || !Reap(false))
        return false;
    // A child killed by SIGKILL (9) gives 128 + 9 = 137. A null code or a child still running
    // gives false.
    if (WIFEXITED(status_))
        *code = static_cast<uint32_t>(WEXITSTATUS(status_));
    else if (WIFSIGNALED(status_))
        *code = 128u + static_cast<uint32_t>(WTERMSIG(status_));
    else
        *code = 1;
    return true;
}

int CBasedProcess::TermSignal()
{
    RequireStarted();
    return Reap(false) && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0;
}

} // namespace AVBased
