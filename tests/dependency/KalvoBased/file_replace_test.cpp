/*
 * Tests replacing a file's whole content and creating a uniquely named file. WriteFileReplacing
 * must leave either the new content or the untouched old file, with no stray entries beside it. It
 * reports failure as a CBaseException whose message names the path. CreateUniqueFile fills in the
 * XXXXXX pattern in place and returns an open descriptor. Entries lists a folder so that any
 * leftover temporary file would be counted.
 */
#include "base_exception.h"
#include "file_replace.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace KalvoBased;
using testsupport::MakeTempDir;
using testsupport::ReadFile;

namespace {

// Skips every name starting with '.', which covers "." and ".." as well as hidden files.
std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    while (struct dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.')
            names.push_back(entry->d_name);
    closedir(dir);
    return names;
}

// Returns 0 when the write succeeds. Otherwise it returns the exception's code, after checking
// that the message contains the path.
int ReplaceErrorCode(const std::string& path, const std::string& text)
{
    try {
        WriteFileReplacing(path, text, "test");
    } catch (CBaseException& e) {
        EXPECT_NE(e.message().find(path), std::string::npos) << e.message();
        return e.code();
    }
    return 0;
}

} // namespace

TEST(FileReplace, WritesWithTheUsualPermissions)
{
    std::string path = MakeTempDir("replace") + "/profile.xml";
    WriteFileReplacing(path, "first", "test");
    WriteFileReplacing(path, "second", "test");
    EXPECT_EQ(ReadWholeFile(path, "test"), "second");
    // The umask can only be read by setting it, so it is set to 0 and restored at once. The
    // expected mode is 0666 without the mask bits: mask 022 gives 0644.
    mode_t mask = umask(0);
    umask(mask);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

TEST(FileReplace, UniqueFileHasTheUsualModeAndStaysOutOfChildren)
{
    std::string pattern = MakeTempDir("unique") + "/image.part-XXXXXX";
    const std::string before = pattern;
    const int fd = CreateUniqueFile(&pattern);
    ASSERT_GE(fd, 0) << strerror(errno);
    EXPECT_NE(pattern, before);
    // The descriptor must carry FD_CLOEXEC so child processes do not inherit it.
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    mode_t mask = umask(0);
    umask(mask);
    struct stat info {};
    ASSERT_EQ(fstat(fd, &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
    close(fd);
    // The fresh folder holds just the one unique file.
    EXPECT_EQ(Entries(pattern.substr(0, pattern.rfind('/'))).size(), 1u);
}

TEST(FileReplace, AFailedWriteKeepsTheGoodFile)
{
    std::string folder = MakeTempDir("replace");
    std::string path = folder + "/profile.xml";
    WriteFileReplacing(path, "GOOD", "test");

    // A file size limit makes the write fail part way, as a full disk would.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    // SIGXFSZ is ignored first, so a write past the limit fails with an error instead of ending
    // the process.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit lowered = saved;
    // A 1000-byte soft limit makes the 5000-byte write stop part way.
    lowered.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lowered), 0);
    int code = ReplaceErrorCode(path, std::string(5000, 'x'));
    // The limit and the signal handler are restored before the results are checked.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(code, 10021013);
    EXPECT_EQ(ReadFile(path), "GOOD");
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"profile.xml"});

    // A missing parent folder also fails with 10021013 and leaves the folder as it was.
    EXPECT_EQ(ReplaceErrorCode(folder + "/missing/profile.xml", "a"), 10021013);
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"profile.xml"});
}
