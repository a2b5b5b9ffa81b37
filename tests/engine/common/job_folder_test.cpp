// Job folders: made outside the output folder, locked by their owner, and
// removed by a later job once their owner is gone.
#include "cjobfolder.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace AVBased;
using testsupport::CountEntries;
using testsupport::PathExists;
using testsupport::ReadFile;
using testsupport::WriteFile;

TEST(JobFolder, LockedWhileItsOwnerLivesAndRemovedByALaterJobAfter)
{
    std::string root = CJobFolder::Root();
    // A job killed with -9: its folder and lock file stay, nobody holds the lock.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CJobFolder dead;
        dead.Create("killed");
        WriteFile(dead.Path() + "/part.mpg", std::string(4096, 'v'));
        kill(getpid(), SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(CountEntries(root), 1);
    // A folder whose owner died before it wrote its lock file.
    ASSERT_EQ(mkdir((root + "/half-made").c_str(), 0700), 0);

    CJobFolder alive;
    alive.Create("alive");
    EXPECT_EQ(alive.Path().rfind(root + "/alive-" + std::to_string(getpid()) + "-", 0), 0u) << alive.Path();
    EXPECT_EQ(ReadFile(alive.Path() + "/job.lock"), std::to_string(getpid()) + "\n");
    EXPECT_EQ(CountEntries(root), 1) << "the dead jobs' folders are gone, with their partial files";

    // A second job leaves the first, whose owner lives, alone.
    CJobFolder second;
    second.Create("alive");
    EXPECT_NE(second.Path(), alive.Path());
    EXPECT_EQ(CountEntries(root), 2);
    EXPECT_EQ(CJobFolder::RemoveDeadJobs(), 0);

    std::string path = alive.Path();
    alive.Remove();
    EXPECT_FALSE(PathExists(path));
    EXPECT_EQ(CountEntries(root), 1) << "the per-user folder stays while a job lives";
    second.Remove();
    EXPECT_EQ(CountEntries(root), -1) << "the last job's end leaves no empty folder behind";
}
