// The recorder adapter on its own: its progress rule, the size margin of a
// burn, writers that DVD media do not take, and the drive monitor's
// sources that a test can stir (the device folder and simulated drives).
#include "burn_fixture.h"

#include "cdevicemonitoring.h"
#include "cwinburnner.h"
#include "mmc/mmc_opcodes.h"
#include "ostra.h"
#include "quillon_sim_events.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using namespace AVBased;

uint32_t WaitForEnd(CWinBurnner& recorder)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (recorder.GetState() == CWinBurnner::kRunning && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return recorder.GetState();
}

TEST(RecorderProgress, PercentOfTheWrittenBytesNeverHundredBeforeTheEnd)
{
    CWinBurnner recorder;
    uint64_t total = 0, done = 50;
    CWinBurnner::ProgressCallback(12, &recorder, &total, &done);
    EXPECT_EQ(0.0, recorder.GetProgress()); // nothing to measure against
    total = 200;
    CWinBurnner::ProgressCallback(12, &recorder, &total, &done);
    EXPECT_EQ(25.0, recorder.GetProgress());
    CWinBurnner::ProgressCallback(13, &recorder, &total, &done);
    EXPECT_EQ(25.0, recorder.GetProgress());
    done = 200;
    CWinBurnner::ProgressCallback(12, &recorder, &total, &done);
    EXPECT_EQ(99.0, recorder.GetProgress());
}

class RecorderAdapter : public BurnFixture {};

TEST_F(RecorderAdapter, BurnNeedsFiveMebibytesToSpare)
{
    MakeDrive("dvd-r");
    const std::string image = testsupport::MakeTempDir("big") + "/big.iso";
    // One byte more than the blank disc's free size less 5 MiB (sparse).
    ASSERT_EQ(0, testsupport::RunShell("truncate -s " + std::to_string(4707319808LL - 5242880 + 1) + " '" + image + "'"));
    CWinBurnner recorder;
    const WinBurnParam param{1, 22160, 0, 0, 0, 0};
    ASSERT_TRUE(recorder.AddBurnTask("X", &param, folder.c_str(), nullptr, image.c_str(), 0))
        << GetKalvoException()->GetMessage();
    EXPECT_EQ(static_cast<uint32_t>(CWinBurnner::kFailed), WaitForEnd(recorder));
    EXPECT_EQ(0u, drive->Count(Quillon::kOpWrite10));
}

TEST_F(RecorderAdapter, WritersThatDvdDoesNotTakeFailTheBurn)
{
    MakeDrive("dvd-r");
    for (uint32_t mode : {1u, 2u, 3u, 7u}) {
        SCOPED_TRACE(mode);
        CWinBurnner recorder;
        const WinBurnParam param{0, 22160, 0, mode, 0, 0};
        ASSERT_TRUE(recorder.AddBurnTask("X", &param, folder.c_str(), nullptr, Image().c_str(), 0));
        EXPECT_EQ(static_cast<uint32_t>(CWinBurnner::kFailed), WaitForEnd(recorder));
    }
    EXPECT_EQ(0u, drive->Count(Quillon::kOpWrite10));
    // A used disc is refused before anything starts.
    MakeDrive("dvd-rw-used");
    CWinBurnner recorder;
    const WinBurnParam param{0, 22160, 0, 0, 0, 0};
    EXPECT_FALSE(recorder.AddBurnTask("X", &param, folder.c_str(), nullptr, Image().c_str(), 0));
    EXPECT_NE(std::string::npos,
              std::string(GetKalvoException()->GetMessage()).find("Err: Burn task filed, disc is not blank"));
}

// Events as the change handler receives them.
struct Heard {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::pair<uint32_t, std::string>> events;
    static void Handler(void* context, uint32_t event, const char* drive)
    {
        Heard* self = static_cast<Heard*>(context);
        std::lock_guard<std::mutex> guard(self->lock);
        self->events.emplace_back(event, drive);
        self->changed.notify_all();
    }
    bool WaitFor(size_t n)
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(10), [&] { return events.size() >= n; });
    }
};

TEST_F(RecorderAdapter, MonitorHearsDriveNodesAndSimulatedDrives)
{
    MakeDrive("dvd-r");
    const std::string dev = testsupport::MakeTempDir("dev");
    Heard heard;
    {
        CDeviceMonitoring monitor(dev);
        monitor.Start(&Heard::Handler, &heard);
        testsupport::WriteFile(dev + "/sr7", "");
        testsupport::WriteFile(dev + "/sda", ""); // no optical drive
        ASSERT_TRUE(heard.WaitFor(1));
        // A change of the node's attributes alone is no change of the disc.
        ASSERT_EQ(0, chmod((dev + "/sr7").c_str(), 0600));
        ASSERT_EQ(0, std::remove((dev + "/sr7").c_str()));
        ASSERT_TRUE(heard.WaitFor(2));
        drive->Eject();
        ASSERT_TRUE(heard.WaitFor(3));
        std::lock_guard<std::mutex> guard(heard.lock);
        EXPECT_EQ(std::make_pair(1u, dev + "/sr7"), heard.events[0]);
        EXPECT_EQ(std::make_pair(2u, dev + "/sr7"), heard.events[1]);
        EXPECT_EQ(std::make_pair(3u, folder), heard.events[2]);
    }
    // Once the monitor is gone, nothing more is heard.
    std::string error;
    ASSERT_TRUE(drive->Insert("dvd-r", &error));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(3u, heard.events.size());
}

TEST_F(RecorderAdapter, MonitorWithoutStartEndsCleanly)
{
    CDeviceMonitoring monitor(testsupport::MakeTempDir("dev"));
}

} // namespace

namespace {

// Simulated drives can put a whole process on virtual time.
TEST(SimulatedClock, AskedForByTheEnvironment)
{
    setenv("QUILLON_SIM_CLOCK", "virtual", 1);
    Quillon_SetSimulatedDriveEvents(&Heard::Handler, nullptr);
    const auto before = std::chrono::steady_clock::now();
    Quillon::GetClock().SleepMs(600000);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
    Quillon_SetSimulatedDriveEvents(nullptr, nullptr);
    Quillon::SetClock(nullptr);
    unsetenv("QUILLON_SIM_CLOCK");
}

} // namespace
