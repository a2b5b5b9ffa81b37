// spumux: the program the menu stage runs from the program folder. It takes
// the stage's argument form, reduces the button pictures to the four colours
// a subpicture can hold, and runs Debian's spumux with the input on stdin,
// the output on stdout and VIDEO_FORMAT set. spumux reports a broken
// description or skipped buttons only as text, so that text decides the exit
// status here. The output appears only when everything worked.
#include "adapter_arguments.h"
#include "subpicture_layers.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <regex>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char* const kRealSpumux = "/usr/bin/spumux";

// A stop request (the menu stage cancelling) ends spumux at once; the
// adapter then removes what it wrote before it exits.
volatile sig_atomic_t g_stopSignal = 0;
volatile sig_atomic_t g_child = 0;

void OnStop(int signal)
{
    g_stopSignal = signal;
    if (g_child > 0)
        kill(static_cast<pid_t>(g_child), SIGKILL);
}

void CatchStopSignals()
{
    struct sigaction action {};
    action.sa_handler = OnStop;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

// Puts `fd` on `target` for the program about to be run; only calls that
// are safe between fork and exec.
bool MoveTo(int fd, int target)
{
    if (fd == target)
        return fcntl(fd, F_SETFD, 0) == 0;
    return dup2(fd, target) == target;
}

void RemoveTree(const std::string& folder)
{
    // The work folder holds only files this program wrote, none of them folders.
    if (DIR* dir = opendir(folder.c_str())) {
        while (const struct dirent* entry = readdir(dir)) {
            if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
                unlink((folder + "/" + entry->d_name).c_str());
        }
        closedir(dir);
    }
    rmdir(folder.c_str());
}

// Text lines spumux writes on stderr that mean the result is unusable.
bool OutputReportsFailure(const std::string& text)
{
    if (text.find("ERR:") != std::string::npos)
        return true;
    std::regex skipped(R"((\d+) subtitles skipped)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), skipped); it != std::sregex_iterator(); ++it) {
        if (std::stol((*it)[1].str()) > 0)
            return true;
    }
    return false;
}

int RunSpumux(const AdapterArguments& args, const std::string& description, const std::string& partial)
{
    int in = open(args.input.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        fprintf(stderr, "ERR: spumux adapter: cannot open %s: %s\n", args.input.c_str(), strerror(errno));
        return 1;
    }
    int out = open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int errPipe[2];
    if (out < 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
        fprintf(stderr, "ERR: spumux adapter: cannot create %s: %s\n", partial.c_str(), strerror(errno));
        close(in);
        if (out >= 0)
            close(out);
        return 1;
    }
    setenv("VIDEO_FORMAT", args.ntsc ? "NTSC" : "PAL", 1);
    std::string program = kRealSpumux;
    std::string mode = "-m";
    std::string dvd = "dvd";
    std::string xml = description;
    char* argv[] = {&program[0], &mode[0], &dvd[0], &xml[0], nullptr};
    pid_t adapter = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        // spumux must not outlive the adapter, even when the adapter is
        // killed outright; the parent may already be gone before prctl.
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != adapter)
            _exit(127);
        if (!MoveTo(in, 0) || !MoveTo(out, 1) || !MoveTo(errPipe[1], 2))
            _exit(127);
        execv(kRealSpumux, argv);
        _exit(127);
    }
    int spawnError = errno;
    g_child = pid;
    if (g_stopSignal != 0 && pid > 0)
        kill(pid, SIGKILL);
    close(in);
    close(out);
    close(errPipe[1]);
    if (pid < 0) {
        close(errPipe[0]);
        fprintf(stderr, "ERR: spumux adapter: cannot start %s: %s\n", kRealSpumux, strerror(spawnError));
        return 1;
    }
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = read(errPipe[0], buffer, sizeof buffer)) != 0) {
        if (got < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        text.append(buffer, static_cast<size_t>(got));
        fwrite(buffer, 1, static_cast<size_t>(got), stderr);
    }
    close(errPipe[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    g_child = 0;
    if (g_stopSignal != 0)
        return 1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "ERR: spumux adapter: spumux ended with status %d\n", status);
        return 1;
    }
    if (OutputReportsFailure(text)) {
        fprintf(stderr, "ERR: spumux adapter: spumux reported errors or skipped pictures\n");
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    signal(SIGPIPE, SIG_IGN);
    CatchStopSignals();
    AdapterArguments args;
    std::string error;
    if (!ParseAdapterArguments(argc, argv, &args, &error)) {
        fprintf(stderr, "ERR: spumux adapter: %s\n", error.c_str());
        return 2;
    }
    // The work folder lies beside the output, in the caller's temporary
    // folder, so whoever removes that folder also removes what a killed
    // adapter could not.
    std::string work = args.output + ".work-XXXXXX";
    if (!mkdtemp(&work[0])) {
        fprintf(stderr, "ERR: spumux adapter: cannot make a work folder: %s\n", strerror(errno));
        return 1;
    }
    std::string description;
    int result = 1;
    std::string partial = args.output + ".part";
    if (!PrepareDescription(args.description, work, &description, &error)) {
        fprintf(stderr, "ERR: spumux adapter: %s\n", error.c_str());
    } else if (g_stopSignal == 0) {
        result = RunSpumux(args, description, partial);
        if (result == 0 && rename(partial.c_str(), args.output.c_str()) != 0) {
            fprintf(stderr, "ERR: spumux adapter: cannot write %s: %s\n", args.output.c_str(), strerror(errno));
            result = 1;
        }
    }
    if (result != 0)
        unlink(partial.c_str());
    RemoveTree(work);
    if (g_stopSignal != 0) {
        fprintf(stderr, "ERR: spumux adapter: stopped by signal %d\n", static_cast<int>(g_stopSignal));
        return 128 + g_stopSignal;
    }
    return result;
}
