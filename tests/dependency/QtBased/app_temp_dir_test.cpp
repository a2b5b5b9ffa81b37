#include "base_exception.h"
#include "test_environment.h"
#include "utility.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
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

} // namespace

TEST(AppTempDir, IsPrivateToTheUser)
{
    std::string runtime = testsupport::MakeTempDir("runtime");
    {
        ScopedEnv env("XDG_RUNTIME_DIR", runtime.c_str());
        EXPECT_EQ(GetAppTempDir(), runtime + "/qtbased_utility_test");
        EXPECT_EQ(ModeOf(runtime + "/qtbased_utility_test") & 0777, 0700u);
    }
    std::string tmp = testsupport::MakeTempDir("tmp");
    ScopedEnv noRuntime("XDG_RUNTIME_DIR", nullptr);
    ScopedEnv tmpdir("TMPDIR", tmp.c_str());
    std::string expected = tmp + "/qtbased_utility_test-" + std::to_string(getuid());
    // A folder left open to others by someone else's umask is closed again.
    ASSERT_EQ(mkdir(expected.c_str(), 0777), 0);
    chmod(expected.c_str(), 0777);
    EXPECT_EQ(GetAppTempDir(), expected);
    EXPECT_EQ(ModeOf(expected) & 0777, 0700u);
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
