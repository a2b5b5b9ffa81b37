/*
 * Tests small program helpers: CTmpFile naming across threads and processes and its auto-delete,
 * RemoveFolder with symbolic links, environment and processor-count helpers, string and path
 * helpers, the CXMutex lock, and KALVO_THROW_PENDING_OR. Several checks read the shared error
 * service right after the call under test, so the order of calls matters.
 */
#include "base_exception.h"
#include "sysutils.h"
#include "test_environment.h"
#include "tmp_file.h"
#include "x_mutex.h"

#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace KalvoBased;

TEST(ProgramPieces, TmpFilesFromManyThreadsAreDistinctAndKept)
{
    std::string folder = testsupport::MakeTempDir("tmpfiles");
    constexpr int kThreads = 8;
    constexpr int kFiles = 500;
    std::vector<std::vector<std::string>> names(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kFiles; ++i) {
                // Each CTmpFile creates its file when constructed and keeps it after destruction
                // unless auto-delete is set. Odd i gets ".seix", so names[0][1] ends with it.
                CTmpFile file(folder, i % 2 ? ".seix" : ".png");
                names[t].push_back(file.GetFileName());
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::set<std::string> distinct;
    for (const auto& list : names) {
        for (const std::string& name : list) {
            distinct.insert(name);
            EXPECT_TRUE(is_file(name)) << name;
        }
    }
    // 8 threads times 500 files must give 4000 different names.
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads * kFiles));
    EXPECT_EQ(names[0][1].substr(names[0][1].size() - 5), ".seix");

    {
        CTmpFile probe(folder, "");
        // With auto-delete set, the file is removed when the object leaves the block.
        probe.SetAutoDelete(true);
        EXPECT_TRUE(is_file(probe.GetFileName()));
        names[0][0] = probe.GetFileName();
    }
    EXPECT_FALSE(path_exists(names[0][0]));

    try {
        // A folder that does not exist makes construction throw KALVO_ERR_FAILED, with the folder
        // named in the message.
        CTmpFile missing(folder + "/no such folder", ".png");
        ADD_FAILURE() << "made " << missing.GetFileName();
    } catch (CBaseException& e) {
        EXPECT_EQ(e.code(), KALVO_ERR_FAILED);
        EXPECT_NE(e.message().find("no such folder"), std::string::npos);
    }
}

TEST(ProgramPieces, TwoProcessesMakeDifferentNames)
{
    std::string folder = testsupport::MakeTempDir("two processes");
    constexpr int kFiles = 300;
    pid_t children[2];
    for (pid_t& child : children) {
        // Each of two forked children makes 300 files. _exit ends the child without running the
        // parent's exit handlers, and status 1 marks a throw.
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                for (int i = 0; i < kFiles; ++i)
                    CTmpFile file(folder, ".seix");
            } catch (...) {
                _exit(1);
            }
            _exit(0);
        }
    }
    for (pid_t child : children) {
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Every name made stays as a file of its own.
    EXPECT_EQ(testsupport::ShellOutput("ls -A " + testsupport::ShellQuote(folder) + " | wc -l"),
              std::to_string(2 * kFiles) + "\n");
}

TEST(ProgramPieces, RemoveFolderNeverFollowsALink)
{
    std::string outside = testsupport::MakeTempDir("outside");
    testsupport::WriteFile(outside + "/keep.txt", "keep");
    std::string target = testsupport::MakeTempDir("target");
    mkdir((target + "/sub").c_str(), 0755);
    testsupport::WriteFile(target + "/sub/a.seix", "a");
    testsupport::WriteFile(target + "/b.png", "b");
    // One link points to a folder and one to a file outside the tree. RemoveFolder must delete the
    // links themselves and leave keep.txt.
    ASSERT_EQ(symlink(outside.c_str(), (target + "/link-to-folder").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/keep.txt").c_str(), (target + "/sub/link-to-file").c_str()), 0);

    RemoveFolder(target);
    EXPECT_FALSE(testsupport::PathExists(target));
    EXPECT_EQ(testsupport::ReadFile(outside + "/keep.txt"), "keep");

    // A link given as the folder itself is removed as a link.
    std::string link = testsupport::ProcessFolder() + "/link-given";
    ASSERT_EQ(symlink(outside.c_str(), link.c_str()), 0);
    RemoveFolder(link);
    EXPECT_FALSE(testsupport::PathExists(link));
    EXPECT_TRUE(testsupport::PathExists(outside + "/keep.txt"));
    // An empty path and a missing folder are expected to pass without throwing.
    RemoveFolder("");
    RemoveFolder(outside + "/missing");
}

TEST(ProgramPieces, EnvironmentAndProcessorCount)
{
    std::string value;
    // A value with a non-ASCII letter, a space, ';' and '$' must come back unchanged.
    EXPECT_TRUE(set_environment_variable("KM_TEST_VALUE", "ä b;$c"));
    EXPECT_TRUE(get_environment_variable("KM_TEST_VALUE", value));
    EXPECT_EQ(value, "ä b;$c");
    unsetenv("KM_TEST_VALUE");
    // A missing variable gives false and reports KALVO_ERR_NOT_FOUND naming it. An empty name is
    // refused.
    EXPECT_FALSE(get_environment_variable("KM_TEST_VALUE", value));
    EXPECT_EQ(GetKalvoException()->GetCode(), KALVO_ERR_NOT_FOUND);
    EXPECT_NE(std::string(GetKalvoException()->GetMessage()).find("name = KM_TEST_VALUE"), std::string::npos);
    EXPECT_FALSE(set_environment_variable("", "x"));

    long online = sysconf(_SC_NPROCESSORS_ONLN);
    unsetenv("NUMBER_OF_PROCESSORS");
    // Without NUMBER_OF_PROCESSORS, the count is the number of online processors, or 1 when
    // sysconf gives zero or less.
    EXPECT_EQ(get_processor_count(), online > 0 ? online : 1);
    // NUMBER_OF_PROCESSORS overrides the count: "6" gives 6, while "0" and a non-number both fall
    // back to 1.
    for (auto [text, count] : {std::pair{"6", 6}, std::pair{"0", 1}, std::pair{"many", 1}}) {
        setenv("NUMBER_OF_PROCESSORS", text, 1);
        EXPECT_EQ(get_processor_count(), count) << text;
    }
    unsetenv("NUMBER_OF_PROCESSORS");
}

TEST(ProgramPieces, StringsAndPaths)
{
    // str_find gives -1 when the start is at the end or the needle is empty. The search starts at
    // the given index, so searching "abcabc" from 1 finds the second 'a' at 3.
    EXPECT_EQ(str_find("abc", 3, "c"), -1);
    EXPECT_EQ(str_find("abc", 0, ""), -1);
    EXPECT_EQ(str_find("abcabc", 1, "a"), 3);
    // Takes 3 characters from index 2. A start at the end gives an empty string.
    EXPECT_EQ(str_mid("abcdef", 2, 3), "cde");
    EXPECT_EQ(str_mid("abc", 3, 1), "");
    // str_to_int reads the leading digits and gives 0 when there are none.
    EXPECT_EQ(str_to_int("42x"), 42);
    EXPECT_EQ(str_to_int("x"), 0);
    EXPECT_EQ(str_format("%s-%d", "a", 1), "a-1");
    std::string big(1048577, 'x');
    // A 1048577-character result comes back empty, not cut short.
    EXPECT_EQ(str_format("%s", big.c_str()), "");
    // Backslashes become '/', and an empty path gives "/".
    EXPECT_EQ(IncludeTrailingBackslash(""), "/");
    EXPECT_EQ(IncludeTrailingBackslash("/a\\"), "/a/");
    // Only the last name's extension counts, so the dot in folder "a.b" is ignored. An extension
    // is added when the name has none.
    EXPECT_EQ(ChangeFileExt("/a.b/c", ""), "/a.b/c");
    EXPECT_EQ(ChangeFileExt("/a.b/c.mpg", ".seix"), "/a.b/c.seix");
    EXPECT_EQ(ChangeFileExt("/a/c", ".png"), "/a/c.png");

    // User paths are literal: '*' and '?' are letters of a Linux name.
    std::string folder = testsupport::MakeTempDir("literal");
    // '*' and '?' are ordinary letters here, so the name matches only exactly.
    testsupport::WriteFile(folder + "/a*b?.mpg", "x");
    EXPECT_TRUE(path_exists(folder + "/a*b?.mpg"));
    EXPECT_FALSE(path_exists(folder + "/a*"));
    EXPECT_TRUE(is_file(folder + "/a*b?.mpg"));
    EXPECT_FALSE(is_file(folder));
    EXPECT_FALSE(path_exists(""));
}

TEST(ProgramPieces, XMutexTimesOutAndRefusesAForeignUnlock)
{
    CXMutex mutex;
    // Lock takes a timeout, and the owning thread can lock again.
    ASSERT_TRUE(mutex.Lock(0));
    EXPECT_TRUE(mutex.Lock(0)); // recursive for its owner
    bool otherGot = true;
    bool otherUnlocked = true;
    std::thread other([&] {
        // While the lock is held, another thread's 20 ms wait fails, and its Unlock fails because
        // it is not the owner.
        otherGot = mutex.Lock(20);
        otherUnlocked = mutex.Unlock();
    });
    other.join();
    EXPECT_FALSE(otherGot);
    EXPECT_FALSE(otherUnlocked);
    // Two unlocks match the two locks, and a third fails. After that another thread can take the
    // lock.
    EXPECT_TRUE(mutex.Unlock());
    EXPECT_TRUE(mutex.Unlock());
    EXPECT_FALSE(mutex.Unlock());
    std::thread later([&] {
        otherGot = mutex.Lock(60000);
        mutex.Unlock();
    });
    later.join();
    EXPECT_TRUE(otherGot);
}

TEST(ProgramPieces, PendingErrorOrOwnError)
{
    GetKalvoException()->Clear();
    try {
        // With nothing pending, the macro throws its own code.
        KALVO_THROW_PENDING_OR(KALVO_ERR_BAD_POINTER, "Bad pointer", "here");
    } catch (CBaseException& e) {
        EXPECT_EQ(e.code(), KALVO_ERR_BAD_POINTER);
    }
    // A pending error wins, with its own code, message and source.
    GetKalvoException()->Report(KALVO_ERR_BAD_FILE, "No Video StreamInfo", 7, "there");
    try {
        KALVO_THROW_PENDING_OR(KALVO_ERR_BAD_POINTER, "Bad pointer", "here");
    } catch (CBaseException& e) {
        EXPECT_EQ(e.code(), KALVO_ERR_BAD_FILE);
        EXPECT_EQ(e.message(), "No Video StreamInfo");
        EXPECT_EQ(e.sourceFile(), "there");
    }
    // Cleared so later tests start without a pending error.
    GetKalvoException()->Clear();
}
