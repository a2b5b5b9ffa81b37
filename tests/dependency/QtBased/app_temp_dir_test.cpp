#include "base_exception.h"
#include "test_environment.h"
#include "utility.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Sets an environment variable for one scope (unset when value is null).
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        const char* old = getenv(name);
        had_ = old != nullptr;
        if (had_)
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (had_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

private:
    std::string name_;
    std::string old_;
    bool had_ = false;
};

mode_t ModeOf(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The folder part of a path.
std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// Another run of the program: a child process that takes its temporary
// folder, leaves a file in it and reports the folder; then it either ends
// at once, as a run that dies leaves its folder, or works on until Stop.
class OtherRun {
public:
    explicit OtherRun(bool stayAlive)
    {
        int report[2], hold[2];
        if (pipe(report) != 0 || pipe(hold) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(report[0]);
            close(hold[1]);
            const std::string folder = GetAppTempDir();
            std::ofstream(folder + "/kmwork.seix") << "in use";
            if (write(report[1], folder.data(), folder.size()) < 0)
                _exit(1);
            close(report[1]);
            char byte;
            if (stayAlive)
                (void)!read(hold[0], &byte, 1);
            _exit(0); // a run that dies removes nothing
        }
        close(report[1]);
        close(hold[0]);
        hold_ = hold[1];
        char buffer[4096];
        ssize_t n;
        while ((n = read(report[0], buffer, sizeof buffer)) > 0)
            folder_.append(buffer, size_t(n));
        close(report[0]);
        if (!stayAlive)
            Stop();
    }
    ~OtherRun() { Stop(); }
    void Stop()
    {
        if (hold_ >= 0)
            close(hold_);
        hold_ = -1;
        if (pid_ > 0)
            waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    const std::string& Folder() const { return folder_; }

private:
    pid_t pid_ = -1;
    int hold_ = -1;
    std::string folder_;
};

} // namespace

TEST(AppTempDir, IsPrivateToTheUser)
{
    std::string runtime = testsupport::MakeTempDir("runtime");
    {
        ScopedEnv env("XDG_RUNTIME_DIR", runtime.c_str());
        const std::string run = GetAppTempDir();
        EXPECT_EQ(FolderOf(run), runtime + "/qtbased_utility_test");
        EXPECT_EQ(ModeOf(runtime + "/qtbased_utility_test") & 0777, 0700u);
        EXPECT_EQ(ModeOf(run) & 0777, 0700u);
        EXPECT_EQ(GetAppTempDir(), run); // one folder for the whole run
    }
    std::string tmp = testsupport::MakeTempDir("tmp");
    ScopedEnv noRuntime("XDG_RUNTIME_DIR", nullptr);
    ScopedEnv tmpdir("TMPDIR", tmp.c_str());
    std::string expected = tmp + "/qtbased_utility_test-" + std::to_string(getuid());
    // A folder left open to others by someone else's umask is closed again.
    ASSERT_EQ(mkdir(expected.c_str(), 0777), 0);
    chmod(expected.c_str(), 0777);
    EXPECT_EQ(FolderOf(GetAppTempDir()), expected);
    EXPECT_EQ(ModeOf(expected) & 0777, 0700u);
    RemoveAppTempDir();
}

// Runs at once under the same runtime folder: each works in a folder of its
// own; a start removes what runs that died left, and nothing of a run still
// at work, nor what is not a run's folder; an end removes only its own.
TEST(AppTempDir, EachRunHasItsOwnFolderAndClearsOnlyThoseOfDeadRuns)
{
    RemoveAppTempDir();
    const std::string runtime = testsupport::MakeTempDir("runtime");
    ScopedEnv env("XDG_RUNTIME_DIR", runtime.c_str());
    const std::string shared = runtime + "/qtbased_utility_test";
    OtherRun working(true);
    OtherRun died(false);
    ASSERT_EQ(FolderOf(working.Folder()), shared);
    ASSERT_EQ(FolderOf(died.Folder()), shared);
    ASSERT_NE(working.Folder(), died.Folder());
    ASSERT_TRUE(Exists(died.Folder() + "/kmwork.seix"));
    std::ofstream(shared + "/notes.txt") << "not a run's";

    const std::string mine = GetAppTempDir();
    EXPECT_EQ(FolderOf(mine), shared);
    EXPECT_NE(mine, working.Folder());
    EXPECT_FALSE(Exists(died.Folder()));
    EXPECT_TRUE(Exists(working.Folder() + "/kmwork.seix"));
    EXPECT_TRUE(Exists(shared + "/notes.txt"));

    std::ofstream(mine + "/kmmine.png") << "mine";
    RemoveAppTempDir();
    EXPECT_FALSE(Exists(mine));
    EXPECT_TRUE(Exists(working.Folder() + "/kmwork.seix"));

    // Once it has ended, the next start clears its folder too.
    working.Stop();
    const std::string next = GetAppTempDir();
    EXPECT_NE(next, mine);
    EXPECT_FALSE(Exists(working.Folder()));
    EXPECT_TRUE(Exists(shared + "/notes.txt"));
    RemoveAppTempDir();
}

TEST(AppTempDir, RefusesALinkAForeignFolderAndAMissingBase)
{
    std::string tmp = testsupport::MakeTempDir("tmp");
    ScopedEnv noRuntime("XDG_RUNTIME_DIR", nullptr);
    ScopedEnv tmpdir("TMPDIR", tmp.c_str());
    std::string expected = tmp + "/qtbased_utility_test-" + std::to_string(getuid());

    std::string elsewhere = testsupport::MakeTempDir("elsewhere");
    ASSERT_EQ(symlink(elsewhere.c_str(), expected.c_str()), 0);
    EXPECT_EQ(GetAppTempDir(), "");
    EXPECT_EQ(GetKalvoException()->GetCode(), KALVO_ERR_FAILED);
    EXPECT_NE(std::string(GetKalvoException()->GetMessage()).find(expected), std::string::npos);
    unlink(expected.c_str());

    if (getuid() == 0) {
        ASSERT_EQ(mkdir(expected.c_str(), 0700), 0);
        ASSERT_EQ(chown(expected.c_str(), 65534, 65534), 0);
        EXPECT_EQ(GetAppTempDir(), "");
        EXPECT_NE(std::string(GetKalvoException()->GetMessage()).find("another user"), std::string::npos);
        rmdir(expected.c_str());
    }

    ScopedEnv missing("TMPDIR", (tmp + "/gone").c_str());
    EXPECT_EQ(GetAppTempDir(), "");
    EXPECT_NE(std::string(GetKalvoException()->GetMessage()).find("gone"), std::string::npos);
}
