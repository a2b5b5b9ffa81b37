/*
 * Gives each test process one private folder below TMPDIR, made by a namespace-scope object during
 * static initialisation, and points the log folder, TMPDIR, the XDG locations and HOME into its
 * subfolders. ProcessFolder and MakeTempDir build their paths on that folder, and the object's
 * destructor removes it at exit unless DVDSTUDIO_KEEP_TEST_FILES is set. The other helpers wrap
 * the shell, whole-file reads and writes, and /proc for the tests.
 */
#include "test_environment.h"

#include <atomic>
#include <dirent.h>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {

std::string CreateProcessFolder()
{
    const char* base = getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp; mkdtemp replaces the six X's in place, hence
    // the string's own buffer.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/dvdstudio-test-XXXXXX";
    if (!mkdtemp(&pattern[0]))
        abort();
    for (const char* sub : {"/log", "/tmp", "/state", "/config", "/runtime", "/data", "/home"})
        mkdir((pattern + sub).c_str(), 0700);
    setenv("DVDSTUDIO_LOG_DIR", (pattern + "/log").c_str(), 1);
    // TMPDIR is overwritten only after it was read above, so later temporary files land inside
    // this folder.
    setenv("TMPDIR", (pattern + "/tmp").c_str(), 1);
    setenv("XDG_STATE_HOME", (pattern + "/state").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (pattern + "/runtime").c_str(), 1);
    setenv("XDG_DATA_HOME", (pattern + "/data").c_str(), 1);
    setenv("HOME", (pattern + "/home").c_str(), 1);
    return pattern;
}

struct FolderRemover {
    std::string folder;
    // The process that built the object is recorded; a forked child inherits it, but its exit
    // leaves the folder to the parent.
    pid_t owner = getpid();
    ~FolderRemover()
    {
        if (!folder.empty() && getpid() == owner && !getenv("DVDSTUDIO_KEEP_TEST_FILES"))
            RunShell("rm -rf '" + folder + "'");
    }
};

// Set up before any test (and before the logger first asks for its path).
FolderRemover g_remover{CreateProcessFolder()};

} // namespace

const std::string& ProcessFolder()
{
    return g_remover.folder;
}

std::string MakeTempDir(const std::string& hint)
{
    static std::atomic<int> counter{0};
    // The counter keeps names unique within the process even for equal hints: two calls with "dir"
    // give dir-1 and dir-2. The result of mkdir is not checked.
    std::string path = ProcessFolder() + "/" + hint + "-" + std::to_string(++counter);
    mkdir(path.c_str(), 0755);
    return path;
}

std::string ProgramFolder()
{
    char buffer[PATH_MAX];
    // One byte is kept back, and the link text has no terminating NUL, so the returned length
    // builds the string; a failed read gives ".".
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return ".";
    std::string exe(buffer, static_cast<size_t>(length));
    return exe.substr(0, exe.rfind('/'));
}

int RunShell(const std::string& command)
{
    int status = system(command.c_str());
    // A command ended by a signal gives -1 rather than an exit code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ShellOutput(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, got);
    pclose(pipe);
    return out;
}

std::string ShellQuote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

void WriteFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

bool PathExists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

int CountEntries(const std::string& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return -1;
    int count = 0;
    while (dirent* entry = readdir(dir))
        count += entry->d_name[0] != '.';
    closedir(dir);
    return count;
}

long PeakResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return atol(line.c_str() + 6);
    return -1;
}

} // namespace testsupport
