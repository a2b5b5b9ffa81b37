// The converter's DVD job: an engine project file run by the engine's
// creator, reached through the media manager, polled through the task record.
#include "brio.h"
#include "dravik.h"
#include "ostra.h"
#include "tessar.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace testsupport;

namespace {

// A prepared project (media, timelines and project file) of the demo job.
std::string PrepareProject(const std::string& options)
{
    // The folder name holds a space, so every path below passes through ShellQuote. Any nonzero
    // exit of the script gives an empty string, which each test turns into a fatal assertion.
    std::string out = MakeTempDir("dvd job");
    std::string script = std::string(DVDSTUDIO_SOURCE_DIR) + "/tools/demo/dvd-job.sh";
    // The demo script runs with --prepare-only and its output thrown away, so only the exit status
    // counts. Extra options, such as the menu mode or title length, are passed through unquoted.
    if (RunShell("bash " + ShellQuote(script) + " " + ShellQuote(out) + " --prepare-only " + options + " --bin " +
                 ShellQuote(ProgramFolder()) + " >/dev/null 2>&1") != 0)
        return std::string();
    return out;
}

class DvdJob : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The trailing slash is part of the folder path the manager is given.
        manager_ = CreateAVManager((ProgramFolder() + "/").c_str(), 0);
        ASSERT_NE(manager_, nullptr);
        converter_ = CreateAVConverter(manager_);
        ASSERT_NE(converter_, nullptr);
        profile_ = CreateProfile();
    }
    void TearDown() override
    {
        // The converter, made from the manager, is released before the manager.
        converter_->Release();
        profile_->Release();
        manager_->Release();
    }
    // Polls task 0 until it has ended; its record then.
    const ConverterTaskInfo* WaitForEnd(bool cancelInStageOne = false)
    {
        // The four-minute deadline bounds the wait. When it passes, the returned record may still
        // be running, and the test's state check then fails instead of hanging.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(4);
        const ConverterTaskInfo* info = converter_->GetTaskInfo(0);
        bool cancelled = false;
        // A null record, or any state at or above kTaskAborted, ends the loop.
        while (info && (info->state < kTaskAborted) && std::chrono::steady_clock::now() < deadline) {
            // The cancelled flag makes CancelTask run once, on the first poll that sees stage 1;
            // later polls only wait for the end.
            if (cancelInStageOne && !cancelled && info->stage == 1) {
                EXPECT_TRUE(converter_->CancelTask(0));
                cancelled = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // The record is fetched again on each poll, never kept from an earlier one.
            info = converter_->GetTaskInfo(0);
        }
        return info;
    }

    IAVManager* manager_ = nullptr;
    IAVConverter* converter_ = nullptr;
    IProfile* profile_ = nullptr;
};

} // namespace

TEST_F(DvdJob, ProjectFileBecomesADisc)
{
    std::string out = PrepareProject("--menu-mode 1");
    ASSERT_FALSE(out.empty());
    // The first task added gets index 0, which is the index WaitForEnd polls.
    ASSERT_EQ(converter_->AddTask((out + "/project.xml").c_str(), "", profile_, 0, 0), 0);
    ASSERT_TRUE(converter_->Start());
    // Checked right after Start, before the job can have ended.
    EXPECT_NE(converter_->IsBusy(), 0);
    const ConverterTaskInfo* info = WaitForEnd();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->kind, 1u);
    // The error field is printed, so a failure shows why the job did not finish.
    EXPECT_EQ(info->state, uint32_t(kTaskFinished)) << "error " << info->error;
    EXPECT_EQ(info->progress, 100.0);
    EXPECT_EQ(info->stage, 3);
    // lsdvd reads the disc folder's subfolder. A "Title: 02" line proves the disc holds at least a
    // second title.
    std::string listing = ShellOutput("lsdvd " + ShellQuote(out) + "/disc/*/ 2>/dev/null");
    EXPECT_NE(listing.find("Title: 02"), std::string::npos) << listing;
}

TEST_F(DvdJob, FailureCarriesTheDialogsErrorCode)
{
    std::string out = PrepareProject("--menu-mode 0");
    ASSERT_FALSE(out.empty());
    // Removing one title's timeline leaves that title with nothing to convert.
    ASSERT_EQ(RunShell("rm " + ShellQuote(out + "/media/title2.seix")), 0);
    ASSERT_EQ(converter_->AddTask((out + "/project.xml").c_str(), "", profile_, 0, 0), 0);
    ASSERT_TRUE(converter_->Start());
    const ConverterTaskInfo* info = WaitForEnd();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->state, uint32_t(kTaskFailed));
    EXPECT_EQ(info->error, 3) << "a title that cannot be converted is a video error";
    // The failure is reported in stage 1, the stage the cancel test waits for.
    EXPECT_EQ(info->stage, 1);
}

TEST_F(DvdJob, CancelEndsInStateThreeAndLeavesNoDisc)
{
    // 30-second titles keep stage 1 running long enough for the 20 ms poll to see it and cancel.
    std::string out = PrepareProject("--menu-mode 1 --title-seconds 30");
    ASSERT_FALSE(out.empty());
    ASSERT_EQ(converter_->AddTask((out + "/project.xml").c_str(), "", profile_, 0, 0), 0);
    ASSERT_TRUE(converter_->Start());
    const ConverterTaskInfo* info = WaitForEnd(true);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->state, uint32_t(kTaskAborted));
    // An empty listing means the cancelled job left no disc folder.
    EXPECT_EQ(ShellOutput("ls " + ShellQuote(out) + "/disc 2>/dev/null"), "");
}

TEST_F(DvdJob, OnlyProjectFilesAreJobs)
{
    std::string folder = MakeTempDir("not a project");
    // A well-formed XML file that is not a project must be refused, as must a path with no file.
    WriteFile(folder + "/other.xml", "<seix version=\"1\"/>");
    EXPECT_LT(converter_->AddTask((folder + "/other.xml").c_str(), "", profile_, 0, 0), 0);
    EXPECT_LT(converter_->AddTask((folder + "/missing.xml").c_str(), "", profile_, 0, 0), 0);
}
