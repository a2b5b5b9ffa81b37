// CBasedProcess: one child process, started without a shell, leading its own
// process group; whatever it leaves running in the group ends with it.
#pragma once

#include "sysutils.h"

#include <string>
#include <sys/types.h>

namespace AVBased {

class CBasedProcess {
public:
    // Descriptors of -1 mean "none": the child then gets /dev/null there,
    // never a closed descriptor that its first open() would reuse.
    CBasedProcess(const std::string& commandLine, KalvoBased::FileHandle stdOut,
                  KalvoBased::FileHandle stdErr);
    virtual ~CBasedProcess();
    CBasedProcess(const CBasedProcess&) = delete;
    CBasedProcess& operator=(const CBasedProcess&) = delete;

    bool Run();                         // throws 10021019 when already run
    bool Wait(uint32_t milliseconds);   // true once the child has ended
    bool Terminate();                   // kills the child's whole process group
    bool GetExitCode(uint32_t* code);   // false while the child runs
    // The signal that ended the child; 0 while it runs or when it exited.
    int TermSignal();
    void SetWaitOnDestroy(bool wait) { waitOnDestroy_ = wait; }
    pid_t Pid() const { return pid_; }

private:
    void RequireStarted() const;
    bool Reap(bool block);

    bool waitOnDestroy_ = true;
    pid_t pid_ = 0;
    bool reaped_ = false;
    int status_ = 0;
    std::string commandLine_;
    KalvoBased::FileHandle stdOut_;
    KalvoBased::FileHandle stdErr_;
};

} // namespace AVBased
