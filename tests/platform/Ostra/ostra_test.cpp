/*
 * Tests the per-thread pending error object and the logger. GetKalvoException gives each thread
 * its own error record, which Report and SetError fill, Clear resets and ReleaseKalvoException
 * discards, so the next Get starts fresh. The logger's default path lies under the folder named by
 * DVDSTUDIO_LOG_DIR, and Open sends later writes to the given file.
 */
#include "ostra.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

TEST(PendingError, KeepsOneErrorPerThread)
{
    // The main thread keeps using this object after the other thread releases its own, so the
    // final checks show that a release touches only the calling thread's record.
    IKalvoExceptionService* mine = GetKalvoException();
    ASSERT_NE(mine, nullptr);
    mine->Report(10021008, "main thread", 7, "here");

    int32_t otherCode = -1;
    // The worker reads its object before reporting, so otherCode 0 shows it starts empty and does
    // not see the main thread's 10021008; it releases its object before the join.
    std::thread([&] {
        otherCode = GetKalvoException()->GetCode();
        GetKalvoException()->Report(10021003, "other thread", 1, "there");
        ReleaseKalvoException();
    }).join();

    EXPECT_EQ(otherCode, 0);
    EXPECT_EQ(mine->GetCode(), 10021008);
    EXPECT_STREQ(mine->GetMessage(), "main thread");
}

TEST(PendingError, NullTextsAndClearKeepLineAndSource)
{
    IKalvoExceptionService* e = GetKalvoException();
    e->SetError(10021005, nullptr, 12, nullptr);
    int32_t line = 0;
    EXPECT_EQ(e->GetCode(), 10021005);
    EXPECT_STREQ(e->GetMessage(), "");
    EXPECT_STREQ(e->GetSource(&line), "");
    EXPECT_EQ(line, 12);

    e->SetError(10021013, "Can't save to file", 40, "common\\CUtils");
    e->Clear();
    EXPECT_EQ(e->GetCode(), 0);
    EXPECT_STREQ(e->GetMessage(), "");
    EXPECT_STREQ(e->GetSource(&line), "common\\CUtils");
    EXPECT_EQ(line, 40);
}

TEST(PendingError, ReleaseGivesAFreshObject)
{
    GetKalvoException()->Report(10021008, "old", 1, "x");
    // After the release, the next Get returns an object with code 0 even though 10021008 was
    // reported just before.
    ReleaseKalvoException();
    EXPECT_EQ(GetKalvoException()->GetCode(), 0);
}

TEST(Logger, DefaultPathFollowsTheLogFolderVariable)
{
    std::string path = GetKalvoLogger()->GetLogPath();
    std::string folder = getenv("DVDSTUDIO_LOG_DIR");
    // rfind with start 0 equals 0 only when the path begins with the folder plus a slash.
    EXPECT_EQ(path.rfind(folder + "/", 0), 0u) << path;
    EXPECT_TRUE(testsupport::PathExists(folder));
}

TEST(Logger, WritesWholeLinesToTheOpenedFile)
{
    // The "sub" folder does not exist yet, so the test expects Open to create it.
    std::string path = testsupport::MakeTempDir("log") + "/sub/app.log";
    IKalvoLogger* logger = GetKalvoLogger();
    ASSERT_TRUE(logger->Open(path.c_str(), 1));
    logger->SetOption(0, 1);
    logger->Write(1, "main.cpp:10", "App Version: 1.0", 0, 0);
    EXPECT_STREQ(logger->GetLogPath(), path.c_str());
    // The expected text begins at a space, so whatever the line holds before the process id is not
    // checked.
    std::string text = testsupport::ReadFile(path);
    // Runs of the program share the file: each line names its process.
    EXPECT_NE(text.find(" [" + std::to_string(getpid()) + "] [INFO] main.cpp:10 App Version: 1.0\n"),
              std::string::npos)
        << text;
}
