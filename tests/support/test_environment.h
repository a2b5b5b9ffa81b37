// Every test process works in folders of its own: logs, temporary files,
// the XDG locations and HOME point into one fresh folder removed at exit.
#pragma once

#include <string>

namespace testsupport {

// The process's private folder (created on first use).
const std::string& ProcessFolder();
// A new empty folder below the process folder.
std::string MakeTempDir(const std::string& hint = "dir");
// The program folder (where the test executable lies).
std::string ProgramFolder();
// Runs a command through the shell (tests only) and returns its exit status.
int RunShell(const std::string& command);
// Runs a command and returns its standard output.
std::string ShellOutput(const std::string& command);
// One shell word in single quotes, whatever it holds.
std::string ShellQuote(const std::string& text);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
bool PathExists(const std::string& path);
// How many names a folder holds, leaving out those starting with '.'; -1 when
// it cannot be read.
int CountEntries(const std::string& folder);
// The peak resident memory of this process so far, in KiB (-1 when the
// kernel does not say).
long PeakResidentKiB();

} // namespace testsupport
