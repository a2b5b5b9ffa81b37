// What a burn job checks before it touches a disc, and what the drive
// description says the disc holds, on every medium of the simulated drive.
#include "burn_fixture.h"

#include "cdiscburnmgr.h"
#include "cwindevicesinfo.h"
#include "idevice.h"
#include "mmc/mmc_opcodes.h"

namespace {

using namespace AVBased;
using QuillonSim::SimFault;
using namespace Quillon;

// A used rewritable disc is erased before a folder burn: a folder that makes
// no image is refused before that, and the disc keeps what it held.
TEST_F(BurnJob, FolderMissingAFileLeavesTheUsedDiscAsItWas)
{
    for (const char* medium : {"dvd-rw-used", "dvd+rw-used"}) {
        SCOPED_TRACE(medium);
        IBurnner* j = JobOn(medium);
        const std::string copy = testsupport::MakeTempDir("nobup") + "/VIDEO_TS";
        ASSERT_EQ(0, testsupport::RunShell("cp -r '" + Folder() + "' '" + copy + "' && rm '" + copy + "/VTS_01_0.BUP'"));
        const std::string sum = "head -c 8M '" + drive->MediumPath() + "' | md5sum";
        const std::string before = testsupport::ShellOutput(sum);
        BurnTaskParam task = Task(BURN_FOLDER, copy, "");
        const bool taken = j->SetTask(&task);
        if (taken)
            RunToEnd();
        EXPECT_FALSE(taken);
        EXPECT_NE(std::string::npos, Message().find("not valid DVD-Video folder\n")) << Message();
        EXPECT_NE(std::string::npos, Message().find("VTS_01_0.BUP")) << Message();
        EXPECT_EQ(0u, drive->Count(kOpBlank) + drive->Count(kOpFormatUnit) + drive->Count(kOpWrite10));
        EXPECT_EQ(before, testsupport::ShellOutput(sum));
        job->Release();
        job = nullptr;
        manager.reset();
    }
}

// The capacity a drive description reports is what the medium holds, new,
// erased, written, or left open by a failed write: never what a reserved
// track or an old volume leaves of it, nor more than the disc.
TEST_F(BurnJob, CapacityIsTheMediumsWhateverWasWritten)
{
    struct Medium {
        const char* name;
        double blocks;
        bool rewritable;
    } const media[] = {
        {"dvd-r", 2298496, false},      {"dvd+r", 2295104, false},      {"dvd-rw", 2297888, true},
        {"dvd-rw-used", 2297888, true}, {"dvd-rw-ro-used", 2297888, true}, {"dvd+rw", 2295104, true},
        {"dvd+rw-used", 2295104, true}, {"dvd-r-dl", 4171712, false},   {"dvd+r-dl", 4173824, false},
    };
    enum Action { kBurn, kFailedBurn, kErase };
    for (const Medium& m : media) {
        for (Action action : {kBurn, kFailedBurn, kErase}) {
            // Only a used disc can be erased.
            if (action == kErase && !(m.rewritable && std::string(m.name).find("-used") != std::string::npos))
                continue;
            SCOPED_TRACE(std::string(m.name) + (action == kBurn ? " burnt" : action == kFailedBurn ? " failed" : " erased"));
            IBurnner* j = JobOn(m.name);
            const double capacity = m.blocks * 2048;
            EXPECT_EQ(capacity, manager->GetDeviceByPath(folder.c_str())->GetDiscCapacity());
            BurnTaskParam task = Task(action == kErase ? BURN_ERASE : BURN_IMAGE, "", Image());
            if (action == kFailedBurn) {
                SimFault f;
                f.kind = SimFault::kSense;
                f.key = 3;
                f.asc = 0x0C;
                f.opcode = kOpWrite10;
                f.lbaFrom = 64;
                drive->InjectFault(f);
            }
            ASSERT_TRUE(j->SetTask(&task)) << Message();
            EXPECT_EQ(action == kFailedBurn ? 4 : 5, RunToEnd()) << j->GetReason();
            drive->ClearFaults();
            IDevice* after = manager->RefreshDevice(folder.c_str());
            ASSERT_NE(nullptr, after);
            EXPECT_EQ(capacity, after->GetDiscCapacity());
            job->Release();
            job = nullptr;
            manager.reset();
        }
    }
}

// Drives that refuse write type 1 on DVD-R and DVD-RW (5/26/00) still tell
// the disc's state and capacity, and burn.
TEST_F(BurnJob, DriveRefusingTrackAtOnceStillReadsAndBurns)
{
    for (const char* medium : {"dvd-r", "dvd-rw"}) {
        SCOPED_TRACE(medium);
        MakeDrive(medium);
        QuillonSim::SimSwitches s = drive->Switches();
        s.strictWriteType = true;
        drive->SetSwitches(s);
        manager.reset(new CDiscBurnMgr);
        ASSERT_EQ(1, manager->GetDeviceCount());
        IDevice* device = manager->GetDeviceByPath(folder.c_str());
        EXPECT_EQ(1, device->IsDiscBlank());
        EXPECT_LT(4.0e9, device->GetDiscCapacity());
        job = manager->CreateBurnner(folder.c_str());
        BurnTaskParam task = Task(BURN_IMAGE, "", Image());
        ASSERT_TRUE(job->SetTask(&task)) << Message();
        ASSERT_EQ(5, RunToEnd()) << job->GetReason() << drive->DumpLog().substr(0, 20000);
        EXPECT_TRUE(drive->ImageEquals(Image(), 0));
        job->Release();
        job = nullptr;
        manager.reset();
    }
}

} // namespace
