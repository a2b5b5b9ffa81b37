// The drive lock between burn jobs and the manager's drive re-reads.
#include "burn_fixture.h"

#include "cdevicelock.h"
#include "idevice.h"
#include "mmc/mmc_opcodes.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace AVBased;

// Notes how many WRITEs the drive had seen at each change the manager reports.
class WritesAtChange : public IDeviceMonitoring {
public:
    void OnDeviceChanged(IDevice*, DeviceChangeType type) override
    {
        std::lock_guard<std::mutex> guard(lock);
        changes.push_back({type, drive->Count(Quillon::kOpWrite10)});
    }
    QuillonSim::CSimDrive* drive = nullptr;
    std::mutex lock;
    std::vector<std::pair<uint32_t, size_t>> changes;
};

// A drive re-read during the burn would send its own write parameters page:
// the change waits for the job and is reported after it, without holding up
// the thread that brought it.
TEST_F(BurnJob, DriveChangeDuringBurnWaitsForTheJob)
{
    IBurnner* j = JobOn("dvd-r");
    WritesAtChange monitor; // outlives the manager that calls it
    monitor.drive = drive.get();
    manager->SetMonitor(&monitor);
    // A long zero tail keeps the writes going while the change arrives.
    const std::string image = testsupport::MakeTempDir("long") + "/long.iso";
    ASSERT_EQ(0, testsupport::RunShell("cp '" + Image() + "' '" + image + "' && truncate -s 256M '" + image + "'"));
    BurnTaskParam task = Task(BURN_IMAGE, "", image);
    ASSERT_TRUE(j->SetTask(&task)) << Message();
    drive->ClearLog();
    ASSERT_TRUE(j->Start());
    std::thread change;
    size_t writesBeforeChange = 0;
    bool changeReturnedDuringBurn = false;
    while (BurnStateOf(j->GetStatus()) == 1) {
        if (!change.joinable() && BurnStatusOf(j->GetStatus()).step == BURN_STEP_BURN &&
            (writesBeforeChange = drive->Count(Quillon::kOpWrite10)) > 0)
            change = std::thread([&] {
                CDiscBurnMgr::OnDriveChange(manager.get(), 1, folder.c_str());
                changeReturnedDuringBurn = BurnStateOf(j->GetStatus()) == 1;
            });
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(change.joinable()) << "the burn ended before any write was seen";
    change.join();
    for (int i = 0; i < 1000; ++i) { // applied once the job let the drive go
        {
            std::lock_guard<std::mutex> guard(monitor.lock);
            if (!monitor.changes.empty())
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(5, BurnStateOf(j->GetStatus()));
    EXPECT_TRUE(drive->ImageEquals(image, 0));
    EXPECT_LT(writesBeforeChange, drive->Count(Quillon::kOpWrite10));
    EXPECT_TRUE(changeReturnedDuringBurn);

    // Every WRITE goes disc at once with underrun protection.
    size_t writes = 0, otherwise = 0;
    for (const QuillonSim::SimLogEntry& e : drive->Log())
        if (e.cdb[0] == Quillon::kOpWrite10) {
            ++writes;
            otherwise += e.page05.writeType != 2 || !e.page05.bufe;
        }
    EXPECT_GT(writes, 0u);
    EXPECT_EQ(0u, otherwise) << drive->DumpLog().substr(0, 20000);
    // The disc is no longer blank: one change, reported after the last write.
    std::lock_guard<std::mutex> guard(monitor.lock);
    const std::vector<std::pair<uint32_t, size_t>> changes{{DEVICE_CHANGED, drive->Count(Quillon::kOpWrite10)}};
    EXPECT_EQ(changes, monitor.changes);
}

// Each drive has its own lock: a burn on one holds back neither another
// drive's lock nor its changes, and a caller on the GUI side that wants the
// burning drive hears "busy" after a bounded wait instead of waiting for the
// burn to end.
TEST_F(BurnJob, OneLockPerDriveAndABoundedWaitThatSaysBusy)
{
    MakeDrive("dvd-r");
    const std::string burning = folder;
    const std::string other = testsupport::MakeTempDir("other");
    std::string error;
    ASSERT_TRUE(QuillonSim::CSimDrive::CreateFolder(other, "dvd-r", "default", &error)) << error;
    setenv("QUILLON_SIM_DRIVES", (burning + ":" + other).c_str(), 1);
    std::shared_ptr<QuillonSim::CSimDrive> otherDrive = QuillonSim::OpenSimDrive(other, &error);
    ASSERT_TRUE(otherDrive) << error;
    ChangeRecorder monitor; // outlives the manager that calls it
    manager.reset(new CDiscBurnMgr);
    manager->SetMonitor(&monitor);
    ASSERT_EQ(2, manager->GetDeviceCount());
    job = manager->CreateBurnner(burning.c_str());
    const std::string image = testsupport::MakeTempDir("long") + "/long.iso";
    ASSERT_EQ(0, testsupport::RunShell("cp '" + Image() + "' '" + image + "' && truncate -s 4G '" + image + "'"));
    BurnTaskParam task = Task(BURN_IMAGE, "", image);
    ASSERT_TRUE(job->SetTask(&task)) << Message();
    ASSERT_TRUE(job->Start());
    while (BurnStateOf(job->GetStatus()) == 1 && drive->Count(Quillon::kOpWrite10) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(1, BurnStateOf(job->GetStatus())) << "the burn ended before any write was seen";

    // The other drive: its lock is free and its change is reported at once.
    IDeviceLock* otherLock = manager->GetDriveLock(other.c_str());
    EXPECT_EQ(nullptr, LockDriveOrBusy(otherLock));
    otherLock->Unlock();
    otherDrive->Eject();
    EXPECT_TRUE(monitor.WaitFor(1));
    // The burning drive, and every drive at once, are busy.
    const auto before = std::chrono::steady_clock::now();
    EXPECT_STREQ("busy", LockDriveOrBusy(manager->GetDriveLock(burning.c_str())));
    EXPECT_FALSE(manager->GetDeviceLock()->Lock(0));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    const bool stillBurning = BurnStateOf(job->GetStatus()) == 1;

    while (BurnStateOf(job->GetStatus()) == 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(5, BurnStateOf(job->GetStatus())) << job->GetReason();
    EXPECT_TRUE(stillBurning) << "the burn ended before the locks were tried";
    EXPECT_EQ(nullptr, LockDriveOrBusy(manager->GetDriveLock(burning.c_str()), 10000));
    manager->GetDriveLock(burning.c_str())->Unlock();
    ASSERT_TRUE(manager->GetDeviceLock()->Lock(10000));
    EXPECT_TRUE(manager->GetDeviceLock()->Unlock());
    EXPECT_EQ(nullptr, manager->GetDriveLock(nullptr));
}

// A thread that ends holding the lock leaves it usable: the next wait
// reports the dead owner, the one after takes it.
TEST(DriveLock, OwnerThatDiedLeavesItUsable)
{
    CDeviceLock lock;
    std::thread([&] { EXPECT_TRUE(lock.Lock(0xFFFFFFFFu)); }).join();
    EXPECT_FALSE(lock.Lock(0));
    EXPECT_TRUE(lock.Lock(0));
    EXPECT_TRUE(lock.Unlock());
    bool other = false;
    std::thread([&] {
        other = lock.Lock(0);
        lock.Unlock();
    }).join();
    EXPECT_TRUE(other);
}

} // namespace

// The all-drives lock excludes a second holder even when no drive is listed
// when it is taken, or a drive appears between the two calls.
TEST(DriveLock, AllDrivesLockExcludesOthersWhateverTheDriveList)
{
    std::mutex listLock;
    CAllDrivesLock::Locks drives;
    CAllDrivesLock all([&] {
        std::lock_guard<std::mutex> guard(listLock);
        return drives;
    });
    ASSERT_TRUE(all.Lock(0));
    bool other = true;
    std::thread([&] { other = all.Lock(0); }).join();
    EXPECT_FALSE(other) << "no drive listed";
    {
        std::lock_guard<std::mutex> guard(listLock);
        drives.push_back(std::make_shared<CDeviceLock>());
    }
    std::thread([&] { other = all.Lock(50); }).join();
    EXPECT_FALSE(other) << "a drive listed after the first Lock";
    ASSERT_TRUE(all.Lock(0)) << "recursive on its own thread";
    EXPECT_TRUE(all.Unlock());
    EXPECT_TRUE(all.Unlock());
    std::thread([&] {
        other = all.Lock(0);
        all.Unlock();
    }).join();
    EXPECT_TRUE(other);
}
