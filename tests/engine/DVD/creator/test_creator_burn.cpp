// The creator's burn stage on a simulated drive: what a cancel or a release
// does while the image is made or the disc is written, and what a failed
// write tells the caller.
#include "creator_fixtures.h"
#include "cvantor.h"
#include "dvd_titles.h"
#include "quillon_clock.h"
#include "quillon_image.h"
#include "sim/sim_drive.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

using namespace AVBased;
using testsupport::ShellOutput;
using testsupport::ShellQuote;

namespace {

int manager = 0;

// Holds whoever waits at it until it is opened.
class Gate {
public:
    void Shut()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = false;
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void Pass()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = true;
};

// Virtual time whose sleeps wait at a gate. The burn task polls its step
// through this clock, so a shut gate holds the task in the step it reported.
class GatedClock : public Quillon::IClock {
public:
    uint64_t NowMs() override { return now_.load(); }
    void SleepMs(uint32_t ms) override
    {
        gate.Pass();
        now_ += ms;
    }
    Gate gate;

private:
    std::atomic<uint64_t> now_{1000000};
};

// The image maker asks for the time before it writes anything; a shut
// gate holds it there.
Gate g_imageGate;

void HeldImageTime(QuillonImageTime* now, void*)
{
    g_imageGate.Pass();
    *now = QuillonImageTime{1000000, 2026, 1, 2, 3, 4, 5, 0, 0};
}

class CreatorBurn : public ::testing::Test {
protected:
    void SetUp() override { Quillon::SetClock(&clock_); }
    void TearDown() override
    {
        clock_.gate.Open();
        g_imageGate.Open();
        if (creator_)
            creator_->Release();
        Quillon::SetClock(nullptr);
        Quillon_SetImageClock(nullptr, nullptr);
        unsetenv("QUILLON_SIM_DRIVES");
    }

    // Starts a job of `createMode` burning to a new simulated drive holding
    // `medium` ("" for no drive).
    void StartJob(uint32_t createMode, const char* medium)
    {
        folder_ = testsupport::MakeTempDir("burn job");
        if (*medium) {
            drive_ = folder_ + "/drive";
            ASSERT_EQ(testsupport::RunShell(ShellQuote(testsupport::ProgramFolder() + "/quillon-tool") + " sim-create " +
                                            ShellQuote(drive_) + " --media " + medium + " >/dev/null"),
                      0);
            setenv("QUILLON_SIM_DRIVES", drive_.c_str(), 1);
        }
        std::string project = creatortest::WriteProject(folder_, 0, createMode, "PAL.xml",
                                                        creatortest::Media().sources, drive_);
        creator_ = new CVantor(reinterpret_cast<IAVManager*>(&manager));
        ASSERT_TRUE(creator_->Create(project.c_str())) << GetKalvoException()->GetMessage();
        ASSERT_TRUE(creator_->Start());
    }

    // Waits until the job reports the burn step; false when it ended first.
    bool ReachBurnStep(uint8_t step)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
        for (;;) {
            const CreatorStatus* s = creator_->GetStatus();
            if (s->state == CREATOR_RUNNING && s->stage == STAGE_BURN && s->burnStep == step)
                return true;
            if (s->state != CREATOR_RUNNING || std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    std::string DiscTitles() { return testsupport::DvdTitlesOf(drive_ + "/medium.img"); }

    GatedClock clock_;
    CVantor* creator_ = nullptr;
    std::string folder_;
    std::string drive_;
};

} // namespace

TEST_F(CreatorBurn, CancelWhileWritingIsRefusedAndTheDiscIsFinished)
{
    clock_.gate.Shut();
    ASSERT_NO_FATAL_FAILURE(StartJob(3, "dvd-r"));
    ASSERT_TRUE(ReachBurnStep(BURN_STEP_BURN)) << "state " << int(creator_->GetStatus()->state);
    EXPECT_FALSE(creator_->Cancel());
    EXPECT_NE(std::string(GetKalvoException()->GetMessage()).find("War: Mastrel task cancel failed"),
              std::string::npos);
    EXPECT_EQ(creator_->GetStatus()->state, CREATOR_RUNNING);
    clock_.gate.Open();
    while (creator_->GetStatus()->state == CREATOR_RUNNING)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(creator_->GetStatus()->state, CREATOR_FINISHED);
    EXPECT_NE(DiscTitles().find("Title: 01"), std::string::npos);
}

TEST_F(CreatorBurn, ReleaseWhileWritingWaitsForTheDisc)
{
    clock_.gate.Shut();
    ASSERT_NO_FATAL_FAILURE(StartJob(3, "dvd-r"));
    ASSERT_TRUE(ReachBurnStep(BURN_STEP_BURN)) << "state " << int(creator_->GetStatus()->state);
    std::atomic<bool> opened{false};
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        opened = true;
        clock_.gate.Open();
    });
    creator_->Release();
    creator_ = nullptr;
    EXPECT_TRUE(opened) << "Release returned while the disc was being written";
    opener.join();
    EXPECT_NE(DiscTitles().find("Title: 01"), std::string::npos);
}

TEST_F(CreatorBurn, CancelWhileMakingTheImageLeavesNoImage)
{
    Quillon_SetImageClock(HeldImageTime, nullptr);
    g_imageGate.Shut();
    ASSERT_NO_FATAL_FAILURE(StartJob(1, ""));
    ASSERT_TRUE(ReachBurnStep(BURN_STEP_IMAGE)) << "state " << int(creator_->GetStatus()->state);
    // The image maker goes on only once the cancel is on its way; every
    // wait on that way allows seconds.
    std::thread opener([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        g_imageGate.Open();
    });
    EXPECT_TRUE(creator_->Cancel()) << GetKalvoException()->GetMessage();
    opener.join();
    EXPECT_EQ(creator_->GetStatus()->state, CREATOR_CANCELLED);
    EXPECT_EQ(ShellOutput("find " + ShellQuote(folder_) + " -name '*.iso*'"), "");
}

TEST_F(CreatorBurn, AWriteErrorReachesTheCallerInTheDrivesWords)
{
    clock_.gate.Shut();
    ASSERT_NO_FATAL_FAILURE(StartJob(3, "dvd-r"));
    std::string error;
    std::shared_ptr<QuillonSim::CSimDrive> drive = QuillonSim::OpenSimDrive(drive_, &error);
    ASSERT_TRUE(drive) << error;
    QuillonSim::SimFault f;
    f.kind = QuillonSim::SimFault::kSense;
    f.key = 3;
    f.asc = 0x0C;
    f.opcode = 0x2A; // WRITE(10)
    f.lbaFrom = 64;
    drive->InjectFault(f);
    clock_.gate.Open();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    while (creator_->GetStatus()->state == CREATOR_RUNNING && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(creator_->GetStatus()->state, CREATOR_FAILED);
    // The creator's own line first, then the burn job's step and the drive's answer.
    const std::string message = GetKalvoException()->GetMessage();
    EXPECT_NE(message.find("Err: Vantor Burn moudle task="), std::string::npos) << message;
    EXPECT_NE(message.find("MEDIUM ERROR, write error (sense 3/0C/00)"), std::string::npos) << message;
    // How far the write came stays with the failure.
    EXPECT_GT(creator_->GetStatus()->progress, 0.0);
    // A cancel of the ended job, and its release, as the output's caller
    // does next, leave that reason in place.
    EXPECT_TRUE(creator_->Cancel()) << GetKalvoException()->GetMessage();
    GetKalvoException()->SetError(KALVO_ERR_FAILED, message.c_str(), __LINE__, "test");
    creator_->Release();
    creator_ = nullptr;
    EXPECT_EQ(std::string(GetKalvoException()->GetMessage()), message);
}
