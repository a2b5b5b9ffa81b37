// The burner manager over simulated drives: listing, the drive lock, and
// drive changes reaching the caller's monitor.
#include "burn_fixture.h"

#include "cdiscburnmgr.h"
#include "idevice.h"
#include "ostra.h"

#include <chrono>
#include <fstream>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace AVBased;

class BurnManager : public BurnFixture {};

TEST_F(BurnManager, ListsTheSimulatedDrives)
{
    MakeDrive("dvd-r");
    CDiscBurnMgr manager;
    ASSERT_EQ(1, manager.GetDeviceCount());
    EXPECT_EQ(1, manager.GetDeviceCount()); // asking again lists no duplicates
    IDevice* device = manager.GetDeviceByIndex(0);
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(nullptr, manager.GetDeviceByIndex(1));
    EXPECT_EQ(device, manager.GetDeviceByPath(folder.c_str()));
    EXPECT_EQ(nullptr, manager.GetDeviceByPath("/no/such/drive"));
    EXPECT_EQ(kDiscDvdR, device->GetDiscType());
    EXPECT_EQ(device, manager.RefreshDevice(folder.c_str()));
    EXPECT_EQ(nullptr, manager.RefreshDevice("/no/such/drive"));
    EXPECT_NE(std::string::npos, std::string(GetKalvoException()->GetMessage()).find("not exist"));
    EXPECT_EQ(nullptr, manager.CreateBurnner("/no/such/drive"));
    EXPECT_NE(std::string::npos,
              std::string(GetKalvoException()->GetMessage()).find("War: Create path=/no/such/drive device not exist"));
}

TEST_F(BurnManager, DriveLockIsHeldByOneThreadAtATime)
{
    MakeDrive("dvd-r");
    CDiscBurnMgr manager;
    // The drive's first reading holds its lock until it has answered.
    ASSERT_EQ(1, manager.GetDeviceCount());
    IDeviceLock* lock = manager.GetDeviceLock();
    ASSERT_TRUE(lock->Lock(0));
    bool other = true;
    std::thread([&] { other = lock->Lock(0); }).join();
    EXPECT_FALSE(other);
    EXPECT_TRUE(lock->Unlock());
    std::thread([&] {
        other = lock->Lock(0);
        lock->Unlock();
    }).join();
    EXPECT_TRUE(other);
}

// Eject and insert change the description (3); unplugging removes it (2);
// an unknown drive arriving is added (1).
TEST_F(BurnManager, ChangesReachTheMonitorWithTheirCodes)
{
    MakeDrive("dvd-r");
    ChangeRecorder monitor; // outlives the manager that calls it
    CDiscBurnMgr manager;
    manager.SetMonitor(&monitor);
    ASSERT_EQ(1, manager.GetDeviceCount());

    drive->Eject();
    ASSERT_TRUE(monitor.WaitFor(1));
    std::string error;
    ASSERT_TRUE(drive->Insert("dvd+rw", &error)) << error;
    ASSERT_TRUE(monitor.WaitFor(2));
    {
        std::lock_guard<std::mutex> guard(monitor.lock);
        EXPECT_EQ(DEVICE_CHANGED, monitor.events[0].first);
        EXPECT_EQ(kDiscNone, monitor.events[0].second);
        EXPECT_EQ(DEVICE_CHANGED, monitor.events[1].first);
        EXPECT_EQ(kDiscDvdPlusRw, monitor.events[1].second);
    }
    // The same medium again changes nothing.
    CDiscBurnMgr::OnDriveChange(&manager, 1, folder.c_str());
    EXPECT_EQ(2u, monitor.events.size());

    drive->Unplug();
    ASSERT_TRUE(monitor.WaitFor(3));
    EXPECT_EQ(DEVICE_REMOVED, monitor.events[2].first);
    EXPECT_EQ(0, manager.GetDeviceCount());

    // A drive the manager did not know arrives.
    const std::string second = testsupport::MakeTempDir("second");
    ASSERT_TRUE(QuillonSim::CSimDrive::CreateFolder(second, "dvd-r", "default", &error)) << error;
    setenv("QUILLON_SIM_DRIVES", (folder + ":" + second).c_str(), 1);
    CDiscBurnMgr::OnDriveChange(&manager, 1, second.c_str());
    ASSERT_TRUE(monitor.WaitFor(4));
    EXPECT_EQ(DEVICE_ADDED, monitor.events[3].first);
    EXPECT_EQ(1, manager.GetDeviceCount());
    EXPECT_NE(nullptr, manager.GetDeviceByPath(second.c_str()));
    // Its own changes reach the monitor from then on.
    QuillonSim::OpenSimDrive(second, &error)->Eject();
    ASSERT_TRUE(monitor.WaitFor(5));
    EXPECT_EQ(DEVICE_CHANGED, monitor.events[4].first);
    EXPECT_EQ(kDiscNone, monitor.events[4].second);
}

// A change of the speeds alone is a change: a burn reads them.
TEST_F(BurnManager, SpeedsThatChangeAloneAreReported)
{
    MakeDrive("dvd-r");
    ChangeRecorder monitor;
    CDiscBurnMgr manager;
    manager.SetMonitor(&monitor);
    ASSERT_EQ(1, manager.GetDeviceCount());
    int32_t n = 0;
    const uint32_t before = manager.GetDeviceByIndex(0)->GetWriteSpeeds(&n)[0];
    QuillonSim::SimSwitches s = drive->Switches();
    s.writeSpeeds = {2770};
    drive->SetSwitches(s);
    CDiscBurnMgr::OnDriveChange(&manager, 3, folder.c_str());
    ASSERT_EQ(1u, monitor.events.size());
    EXPECT_EQ(DEVICE_CHANGED, monitor.events[0].first);
    EXPECT_EQ(10u, before);
    EXPECT_EQ(2u, manager.GetDeviceByIndex(0)->GetWriteSpeeds(&n)[0]);
}

// A caller holding the drive lock keeps changes from being applied.
TEST_F(BurnManager, HeldDriveLockDefersChanges)
{
    MakeDrive("dvd-r");
    ChangeRecorder monitor; // outlives the manager that calls it
    CDiscBurnMgr manager;
    manager.SetMonitor(&monitor);
    ASSERT_EQ(1, manager.GetDeviceCount());
    ASSERT_TRUE(manager.GetDeviceLock()->Lock(0xFFFFFFFFu));
    drive->Eject();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(monitor.events.empty());
    manager.GetDeviceLock()->Unlock();
    EXPECT_TRUE(monitor.WaitFor(1));
}

// A disc put in by another process while the manager watches the drive is
// described as that process made it: a blank DVD-R after a burnt one.
TEST_F(BurnManager, DiscInsertedByAnotherProcessIsReadAsItIs)
{
    MakeDrive("dvd-rw-used");
    ChangeRecorder monitor;
    CDiscBurnMgr manager;
    manager.SetMonitor(&monitor);
    ASSERT_EQ(1, manager.GetDeviceCount());
    EXPECT_EQ(0, manager.GetDeviceByIndex(0)->IsDiscBlank());
    const std::string tool = "'" + testsupport::ProgramFolder() + "/quillon-tool'";
    for (const char* medium : {"dvd-r", "none", "dvd-r"}) {
        const size_t before = monitor.events.size();
        ASSERT_EQ(0, testsupport::RunShell(tool + " sim-insert '" + folder + "' " + medium));
        ASSERT_TRUE(monitor.WaitFor(before + 1)) << medium;
        IDevice* device = manager.GetDeviceByPath(folder.c_str());
        ASSERT_NE(nullptr, device);
        const bool blank = std::string(medium) == "dvd-r";
        EXPECT_EQ(blank ? kDiscDvdR : kDiscNone, device->GetDiscType()) << medium;
        EXPECT_EQ(blank ? 1 : 0, device->IsDiscBlank()) << medium;
        EXPECT_EQ(blank ? 2298496.0 * 2048 : 0.0, device->GetDiscCapacity()) << medium;
        // Asked again, the drive says the same.
        device = manager.RefreshDevice(folder.c_str());
        ASSERT_NE(nullptr, device);
        EXPECT_EQ(blank ? 1 : 0, device->IsDiscBlank()) << medium;
    }
}

// A slow drive (every answer takes its time) found first holds back neither
// the drive found after it nor, once the reads are stopped, the manager's end.
TEST_F(BurnManager, SlowDriveHoldsBackNeitherTheOthersNorTheEnd)
{
    using Clock = std::chrono::steady_clock;
    const std::string slow = testsupport::MakeTempDir("slow"), fast = testsupport::MakeTempDir("fast");
    std::string error;
    for (const std::string& f : {slow, fast})
        ASSERT_TRUE(QuillonSim::CSimDrive::CreateFolder(f, "dvd-r", "default", &error)) << error;
    std::ofstream(slow + "/answer-delay-ms") << 200;
    setenv("QUILLON_SIM_DRIVES", (slow + ":" + fast).c_str(), 1);
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped" : "read to the end");
        const Clock::time_point start = Clock::now();
        auto manager = std::make_unique<CDiscBurnMgr>();
        ASSERT_STREQ(slow.c_str(), manager->GetDrivePath(0));
        ASSERT_STREQ(fast.c_str(), manager->GetDrivePath(1));
        EXPECT_EQ(nullptr, manager->GetDrivePath(2));
        EXPECT_FALSE(manager->IsEnumerating());
        EXPECT_NE(nullptr, manager->GetDeviceByPath(fast.c_str()));
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
        IDeviceLock* slowLock = manager->GetDriveLock(slow.c_str());
        const bool free = slowLock->Lock(0);
        if (free)
            slowLock->Unlock();
        EXPECT_FALSE(free) << "the slow drive is still answering";
        if (!stop) {
            EXPECT_EQ(2, manager->GetDeviceCount()); // waits for every drive
            EXPECT_NE(nullptr, manager->GetDeviceByPath(slow.c_str()));
            continue;
        }
        const Clock::time_point stopped = Clock::now();
        manager->StopDriveReads();
        EXPECT_EQ(nullptr, manager->GetDeviceByPath(slow.c_str()));
        EXPECT_EQ(1, manager->GetDeviceCount());
        manager.reset();
        EXPECT_LT(Clock::now() - stopped, std::chrono::seconds(1));
    }
}

} // namespace
