// The engine's crash handler: on a fatal signal it writes a dump of the
// failing thread (signal, address, registers, backtrace, loaded modules)
// into the log folder as "<folder>Vantor-YYYYMMDD-HHMM.dmp", then lets the
// process die as it would have.
#pragma once

#include <string>

namespace AVBased {

// Installs the handler once per process; later calls change nothing.
void InstallCrashHandler(const std::string& logFolder);

// Gives the calling thread, for its lifetime, a stack for the handler
// unless it has one: a thread whose own stack overflowed leaves the
// handler nowhere else to run. Made first thing in a worker's body.
class ThreadCrashStack {
public:
    ThreadCrashStack();
    ~ThreadCrashStack();
    ThreadCrashStack(const ThreadCrashStack&) = delete;
    ThreadCrashStack& operator=(const ThreadCrashStack&) = delete;

private:
    void* memory_ = nullptr;
};

// The dump file name for a local time, as the handler forms it.
std::string CrashDumpName(const std::string& logFolder, int year, int month, int day, int hour, int minute);

} // namespace AVBased
