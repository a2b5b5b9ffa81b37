// A burn job on simulated drives: the task checks, the step plan, what lands
// on the disc, the status of failures and cancels.
#include "burn_fixture.h"

#include "cdiscburnmgr.h"
#include "cdiscburnner.h"
#include "idevice.h"
#include "mmc/mmc_opcodes.h"
#include "ostra.h"
#include "quillon_image.h"

#include <chrono>
#include <fstream>
#include <thread>

std::string* BurnFixture::work = nullptr;

namespace {

using namespace AVBased;
using QuillonSim::SimFault;
using namespace Quillon;

TEST(BurnFolderText, LastPartDecidesWhetherVideoTsIsAppended)
{
    EXPECT_EQ("/a/dvd/VIDEO_TS", CDiscBurnner::NormaliseFolder("/a/dvd/VIDEO_TS/"));
    EXPECT_EQ("/a/dvd/video_ts", CDiscBurnner::NormaliseFolder("/a/dvd/video_ts"));
    EXPECT_EQ("/a/dvd/VIDEO_TS", CDiscBurnner::NormaliseFolder("/a/dvd"));
    EXPECT_EQ("/out/VIDEO_TS_copies/1/VIDEO_TS", CDiscBurnner::NormaliseFolder("/out/VIDEO_TS_copies/1"));
    EXPECT_EQ(1385u, CDiscBurnner::RateOfSpeedCode(0));
    EXPECT_EQ(22160u, CDiscBurnner::RateOfSpeedCode(10));
}

TEST_F(BurnJob, FolderCheckRefusesWhatNoDvdHolds)
{
    IBurnner* j = JobOn("dvd-r");
    const std::string dvd = testsupport::MakeTempDir("check") + "/dvd";
    ASSERT_EQ(0, testsupport::RunShell("cp -r '" + *work + "/dvd' '" + dvd + "'"));
    const std::string vts = dvd + "/VIDEO_TS";
    BurnTaskParam task = Task(BURN_FOLDER, dvd, "");
    ASSERT_TRUE(j->SetTask(&task)) << Message();

    struct Case {
        const char* make;
        const char* message;
    } const cases[] = {
        {"mkdir '%s/SUB'", "SUB folder dont include folder"},
        {"touch '%s/notes.txt'", "notes.txt folder include invalid file"},
        {"truncate -s 1073741825 '%s/VTS_01_2.VOB'", "VTS_01_2.VOB folder include greater than 1GB file"},
        {"rm '%s/VIDEO_TS.IFO'", "file not exist"},
        {"mkfifo '%s/VTS_01_3.VOB'", "VTS_01_3.VOB is not a regular file"},
    };
    for (const Case& c : cases) {
        const std::string copy = testsupport::MakeTempDir("case") + "/VIDEO_TS";
        ASSERT_EQ(0, testsupport::RunShell("cp -r '" + vts + "' '" + copy + "'"));
        char command[512];
        std::snprintf(command, sizeof(command), c.make, copy.c_str());
        ASSERT_EQ(0, testsupport::RunShell(command));
        task = Task(BURN_FOLDER, copy, "");
        EXPECT_FALSE(j->SetTask(&task)) << c.make;
        EXPECT_NE(std::string::npos, Message().find(c.message)) << Message();
    }
    // Exactly 1 GiB, and lower-case extensions, pass.
    const std::string copy = testsupport::MakeTempDir("ok") + "/VIDEO_TS";
    ASSERT_EQ(0, testsupport::RunShell("cp -r '" + vts + "' '" + copy + "' && truncate -s 1073741824 '" + copy +
                                       "/vts_01_2.vob'"));
    task = Task(BURN_FOLDER, copy, "");
    EXPECT_TRUE(j->SetTask(&task)) << Message();
}

TEST_F(BurnJob, ImageCheckWantsAVideoManagerAndSizeWantsRoom)
{
    IBurnner* j = JobOn("dvd-r");
    const std::string dir = testsupport::MakeTempDir("img");
    testsupport::WriteFile(dir + "/random.iso", std::string(300000, 'x'));
    BurnTaskParam task = Task(BURN_IMAGE, "", dir + "/random.iso");
    EXPECT_FALSE(j->SetTask(&task));
    EXPECT_NE(std::string::npos, Message().find("Image file is not valid DVD-Video Image")) << Message();

    // A real image grown past the disc (sparse, so it costs nothing).
    ASSERT_EQ(0, testsupport::RunShell("cp '" + Image() + "' '" + dir + "/big.iso' && truncate -s 4800000000 '" + dir +
                                       "/big.iso'"));
    task = Task(BURN_IMAGE, "", dir + "/big.iso");
    EXPECT_FALSE(j->SetTask(&task));
    EXPECT_NE(std::string::npos, Message().find("Err: dvd folder or image file size 4800000000")) << Message();

    task = Task(BURN_ERASE, "", "");
    EXPECT_FALSE(j->SetTask(&task));
    EXPECT_NE(std::string::npos, Message().find("War: Erase device param error")) << Message();
    task = Task(9, "", "");
    EXPECT_FALSE(j->SetTask(&task));
    EXPECT_NE(std::string::npos, Message().find("War: Unknown Burn type")) << Message();
    EXPECT_EQ(0, j->GetStatus()->state);
}

TEST_F(BurnJob, ClosedDiscIsRefused)
{
    IBurnner* j = JobOn("dvd-r-complete");
    BurnTaskParam task = Task(BURN_IMAGE, "", Image());
    EXPECT_FALSE(j->SetTask(&task));
}

TEST_F(BurnJob, ImageBurnOnBlankDvdR)
{
    IBurnner* j = JobOn("dvd-r");
    BurnTaskParam task = Task(BURN_IMAGE, "", Image());
    ASSERT_TRUE(j->SetTask(&task)) << Message();
    drive->ClearLog();
    ASSERT_EQ(5, RunToEnd()) << drive->DumpLog();
    EXPECT_EQ(100.0, j->GetStatus()->progress);
    EXPECT_EQ(BURN_STEP_BURN, j->GetStatus()->step);
    EXPECT_TRUE(drive->ImageEquals(Image(), 0));
    const uint32_t blocks = static_cast<uint32_t>(testsupport::ReadFile(Image()).size() / 2048);
    EXPECT_TRUE(drive->ZeroRange(blocks, 524288));
    EXPECT_TRUE(drive->Closes().empty());
    EXPECT_EQ(0u, drive->Count(kOpWrite10, 5, 0x21, 0x02));
    // Set-up, track at once, writing and the flush, in this order.
    EXPECT_TRUE(drive->Subsequence({kOpInquiry, kOpModeSense10, kOpReadDiscInformation, kOpTestUnitReady,
                                    kOpModeSense10, kOpModeSelect10, kOpGetPerformance, kOpSetStreaming,
                                    kOpSendOpcInformation, kOpTestUnitReady, kOpGetConfiguration,
                                    kOpReadTrackInformation, kOpModeSelect10, kOpReserveTrack, kOpWrite10,
                                    kOpReadBufferCapacity, kOpSynchronizeCache, kOpReadDiscInformation}))
        << drive->DumpLog();
    EXPECT_EQ(TitlesOf(Folder()), TitlesOf(drive->MediumPath()));
    EXPECT_TRUE(manager->GetDeviceLock()->Lock(10000));
    manager->GetDeviceLock()->Unlock();
}

// Most drives have no vendor page for buffer-underrun protection: the burn
// goes on with the write parameters page alone, protection switched on.
TEST_F(BurnJob, DriveWithoutTheVendorPageStillBurnsProtected)
{
    IBurnner* j = JobOn("dvd-r");
    QuillonSim::SimSwitches s = drive->Switches();
    s.page30Present = false;
    drive->SetSwitches(s);
    BurnTaskParam task = Task(BURN_IMAGE, "", Image());
    ASSERT_TRUE(j->SetTask(&task)) << Message();
    ASSERT_EQ(5, RunToEnd()) << drive->DumpLog();
    QuillonSim::SimWriteParameters p;
    ASSERT_TRUE(drive->PagesAtFirstWrite(&p));
    EXPECT_TRUE(p.bufe);
    EXPECT_TRUE(drive->ImageEquals(Image(), 0));
}

TEST_F(BurnJob, FolderBurnOnDvdPlusRIsFinalised)
{
    IBurnner* j = JobOn("dvd+r");
    BurnTaskParam task = Task(BURN_FOLDER, *work + "/dvd", "");
    ASSERT_TRUE(j->SetTask(&task)) << Message();
    ASSERT_EQ(5, RunToEnd());
    const std::vector<std::pair<int, int>> closes{{1, 1}, {5, 0}};
    EXPECT_EQ(closes, drive->Closes());
    EXPECT_EQ(2, drive->DiscStatus());
    EXPECT_EQ(TitlesOf(Folder()), TitlesOf(drive->MediumPath()));
}

// A folder burnt directly holds the bytes of the image of the same folder,
// label and time: the image is made here with the time the disc carries.
TEST_F(BurnJob, FolderBurnEqualsTheImageOfTheFolder)
{
    Quillon_SetImageClock([](QuillonImageTime* now, void*) { *now = QuillonImageTime{1000000, 2026, 1, 2, 3, 4, 5, 0, 0}; },
                          nullptr);
    IBurnner* j = JobOn("dvd-r");
    BurnTaskParam task = Task(BURN_FOLDER, Folder(), "");
    ASSERT_TRUE(j->SetTask(&task)) << Message();
    ASSERT_EQ(5, RunToEnd());

    // The creation time of the disc's primary volume descriptor: "YYYYMMDDhhmmss".
    std::string pvd(2048, '\0');
    std::ifstream medium(drive->MediumPath(), std::ios::binary);
    medium.seekg(16 * 2048);
    medium.read(&pvd[0], 2048);
    ASSERT_EQ("CD001", pvd.substr(1, 5));
    auto field = [&](size_t at, size_t n) { return std::stoi(pvd.substr(813 + at, n)); };
    QUILLON_DVDVIDEO image = nullptr;
    char text[1024] = {};
    uint32_t status = 0;
    ASSERT_EQ(0u, Quillon_DVDVideo_Create(&image, Folder().c_str(), 0, text, sizeof(text), &status, "LABEL", "Kalvo",
                                          "DVD", field(0, 4), field(4, 2), field(6, 2), field(8, 2), field(10, 2),
                                          field(12, 2), 0))
        << text;
    uint64_t size = 0;
    ASSERT_EQ(0u, Quillon_DVDVideo_GetSizeInUCHARs(image, &size));
    std::string bytes(size, '\0');
    ASSERT_EQ(0u, Quillon_DVDVideo_Read(image, text, sizeof(text), &status, static_cast<uint32_t>(size), 0, &bytes[0]));
    Quillon_DVDVideo_Destroy(image);
    Quillon_SetImageClock(nullptr, nullptr);
    const std::string path = testsupport::MakeTempDir("iso") + "/same.iso";
    testsupport::WriteFile(path, bytes);
    EXPECT_TRUE(drive->ImageEquals(path, 0));
}

// Used DVD-RW by way of an image: make the image, blank minimally, burn.
TEST_F(BurnJob, UsedDvdRwIsErasedThenWritten)
{
    IBurnner* j = JobOn("dvd-rw-used");
    const std::string image = testsupport::MakeTempDir("out") + "/job.iso";
    BurnTaskParam task = Task(BURN_FOLDER_BY_IMAGE, Folder(), image);
    ASSERT_TRUE(j->SetTask(&task)) << Message();
    ASSERT_EQ(5, RunToEnd()) << drive->DumpLog();
    EXPECT_EQ(1u, drive->Count(kOpBlank));
    EXPECT_TRUE(drive->Subsequence({kOpBlank, kOpWrite10, kOpSynchronizeCache}));
    EXPECT_TRUE(drive->ImageEquals(image, 0));
    EXPECT_FALSE(testsupport::PathExists(image + ".part"));
    EXPECT_EQ(TitlesOf(Folder()), TitlesOf(drive->MediumPath()));
}

// The job's own minimal erase makes its burn step write the DVD-RW
// incrementally from the start, even on a drive that would take disc at once.
TEST_F(BurnJob, MinimalEraseLeadsToIncrementalWriting)
{
    IBurnner* j = JobOn("dvd-rw-used");
    QuillonSim::SimSwitches s = drive->Switches();
    s.minimalBlankRefusesDao = false;
    drive->SetSwitches(s);
    BurnTaskParam task = Task(BURN_IMAGE, "", Image());
    ASSERT_TRUE(j->SetTask(&task)) << Message();
    drive->ClearLog();
    ASSERT_EQ(5, RunToEnd()) << drive->DumpLog();
    EXPECT_TRUE(drive->Subsequence({kOpBlank, kOpWrite10, kOpSynchronizeCache}));
    EXPECT_EQ(0u, drive->Count(kOpReserveTrack));
    uint32_t writes = 0;
    for (const QuillonSim::SimLogEntry& e : drive->Log()) {
        EXPECT_FALSE(e.key == 5 && e.asc == 0x64) << drive->DumpLog();
        if (e.cdb[0] == kOpWrite10) {
            ++writes;
            EXPECT_EQ(0, e.page05.writeType);
        }
    }
    EXPECT_LT(0u, writes);
    EXPECT_TRUE(drive->ImageEquals(Image(), 0));
    EXPECT_EQ(TitlesOf(Folder()), TitlesOf(drive->MediumPath()));
}

TEST_F(BurnJob, UsedDvdPlusRwIsFormattedAndWrittenFromTheStart)
{
    IBurnner* j = JobOn("dvd+rw-used");
    BurnTaskParam task = Task(BURN_IMAGE, "", Image());
    ASSERT_TRUE(j->SetTask(&task)) << Message();
    drive->ClearLog();
    ASSERT_EQ(5, RunToEnd()) << drive->DumpLog();
    EXPECT_EQ(1u, drive->Count(kOpFormatUnit));
    EXPECT_TRUE(drive->ImageEquals(Image(), 0));
    EXPECT_EQ(TitlesOf(Folder()), TitlesOf(drive->MediumPath()));
}

TEST_F(BurnJob, EraseOnlyBlanksTheDisc)
{
    IBurnner* j = JobOn("dvd-rw-used");
    BurnTaskParam task = Task(BURN_ERASE, "", "");
    task.eraseMode = 1;
    ASSERT_TRUE(j->SetTask(&task)) << Message();
    ASSERT_TRUE(j->Start());
    EXPECT_FALSE(j->Cancel()); // an erase cannot stop halfway
    while (BurnStateOf(j->GetStatus()) == 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(5, BurnStateOf(j->GetStatus()));
    EXPECT_EQ(0, drive->DiscStatus());
    EXPECT_TRUE(drive->ZeroRange(0, 1000));
}

struct JobFault {
    const char* name;
    SimFault::Kind kind;
    uint8_t key, asc;
    const char* words; // of the drive's answer in the job's reason
};

class BurnJobFault : public BurnJob, public ::testing::WithParamInterface<JobFault> {};

// A write error, a power loss or a pulled disc ends the job failed in the
// burn step, with the drive lock free and nothing left running.
TEST_P(BurnJobFault, EndsInStateFourErrorEight)
{
    IBurnner* j = JobOn("dvd-r");
    BurnTaskParam task = Task(BURN_IMAGE, "", Image());
    ASSERT_TRUE(j->SetTask(&task)) << Message();
    SimFault f;
    f.kind = GetParam().kind;
    f.key = GetParam().key;
    f.asc = GetParam().asc;
    f.opcode = kOpWrite10;
    f.lbaFrom = 64;
    drive->InjectFault(f);
    ASSERT_EQ(4, RunToEnd());
    EXPECT_EQ(8u, j->GetStatus()->error);
    EXPECT_EQ(BURN_STEP_BURN, j->GetStatus()->step);
    // The reason reaches the caller: the step's text first, the drive's answer after it.
    const std::string reason = j->GetReason();
    EXPECT_EQ(0u, reason.find("Err: Burn Disc Failed\n")) << reason;
    EXPECT_NE(std::string::npos, reason.find(GetParam().words)) << reason;
    EXPECT_TRUE(drive->Closes().empty());
    EXPECT_NE(2, drive->DiscStatus());
    // A pulled disc also reaches the manager, which may hold the lock a moment to
    // read the drive again once the job has let it go.
    EXPECT_TRUE(manager->GetDeviceLock()->Lock(10000));
    manager->GetDeviceLock()->Unlock();
    EXPECT_TRUE(j->Reset());
}

INSTANTIATE_TEST_SUITE_P(Faults, BurnJobFault,
                         ::testing::Values(JobFault{"WriteError", SimFault::kSense, 3, 0x0C,
                                                    "WRITE(10) failed: MEDIUM ERROR, write error (sense 3/0C/00)"},
                                           JobFault{"PowerLoss", SimFault::kPowerLoss, 0, 0,
                                                    "power on, reset, or bus device reset occurred (sense 6/29/00)"},
                                           JobFault{"DiscPulled", SimFault::kMediumRemoved, 0, 0,
                                                    "NOT READY, medium not present"}),
                         [](const ::testing::TestParamInfo<JobFault>& i) { return i.param.name; });

// A job of two steps (the folder's image, then its write) that fails halfway
// through the write shows how far the data came, not the job's share (75 %).
TEST_F(BurnJob, AFailedWriteShowsHowFarTheDataCame)
{
    IBurnner* j = JobOn("dvd-r");
    const std::string image = testsupport::MakeTempDir("out") + "/job.iso";
    BurnTaskParam task = Task(BURN_FOLDER_BY_IMAGE, Folder(), image);
    ASSERT_TRUE(j->SetTask(&task)) << Message();
    const int64_t blocks = static_cast<int64_t>(testsupport::ReadFile(Image()).size() / 2048);
    SimFault f;
    f.key = 3;
    f.asc = 0x0C;
    f.opcode = kOpWrite10;
    f.lbaFrom = blocks / 2;
    drive->InjectFault(f);
    ASSERT_EQ(4, RunToEnd());
    EXPECT_EQ(BURN_STEP_BURN, j->GetStatus()->step);
    EXPECT_GE(j->GetStatus()->progress, 40.0);
    EXPECT_LE(j->GetStatus()->progress, 50.0);
}

// A disc taken out while the drive finishes it was not finished. On the
// real clock a DVD+R is finalised for seconds after its last command; an
// eject then (by another process, as a user would) fails the burn with the
// drive's answer instead of letting it say done.
TEST_F(BurnJob, DiscTakenOutWhileTheDriveFinishesFailsTheBurn)
{
    Quillon::SetClock(nullptr);
    IBurnner* j = JobOn("dvd+r");
    QuillonSim::SimDurations durations;
    durations.closeTrack = 0;
    durations.finalise = 3000;
    drive->SetDurations(durations);
    BurnTaskParam task = Task(BURN_IMAGE, "", Image());
    ASSERT_TRUE(j->SetTask(&task)) << Message();
    ASSERT_TRUE(j->Start());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (drive->Count(kOpCloseTrackSession) < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(0, testsupport::RunShell("'" + testsupport::ProgramFolder() + "/quillon-tool' sim-eject '" + folder +
                                       "'"));
    while (BurnStateOf(j->GetStatus()) == 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(4, BurnStateOf(j->GetStatus())) << drive->DumpLog();
    EXPECT_EQ(8u, j->GetStatus()->error);
    const std::string reason = j->GetReason();
    EXPECT_NE(std::string::npos, reason.find("NOT READY, medium not present")) << reason;
}

TEST_F(BurnJob, CancelDuringBurnIsRefusedAndTheJobGoesOn)
{
    IBurnner* j = JobOn("dvd-r");
    BurnTaskParam task = Task(BURN_IMAGE, "", Image());
    ASSERT_TRUE(j->SetTask(&task)) << Message();
    ASSERT_TRUE(j->Start());
    EXPECT_FALSE(j->Cancel());
    EXPECT_NE(std::string::npos, Message().find("War: Disc Burn cancel failed"));
    while (BurnStateOf(j->GetStatus()) == 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(5, j->GetStatus()->state);
    EXPECT_FALSE(j->Cancel());
}

// Cancelling the image step ends the job in state 3 and leaves no partial image.
TEST_F(BurnJob, CancelDuringImageCreation)
{
    const std::string dvd = testsupport::MakeTempDir("large") + "/VIDEO_TS";
    // A title set file grown to 1 GiB (sparse) makes the image long to write.
    ASSERT_EQ(0, testsupport::RunShell("cp -r '" + Folder() + "' '" + dvd + "' && truncate -s 1073741824 '" + dvd +
                                       "/VTS_01_1.VOB'"));
    manager.reset(new CDiscBurnMgr);
    job = manager->CreateBurnner(nullptr);
    const std::string image = testsupport::MakeTempDir("out") + "/cancel.iso";
    BurnTaskParam task = Task(BURN_MAKE_IMAGE, dvd, image);
    ASSERT_TRUE(job->SetTask(&task)) << Message();
    ASSERT_TRUE(job->Start());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(job->Cancel()) << Message();
    EXPECT_EQ(3, job->GetStatus()->state);
    EXPECT_FALSE(testsupport::PathExists(image));
    EXPECT_FALSE(testsupport::PathExists(image + ".part"));
    // A job without a drive takes nothing but images.
    task = Task(BURN_IMAGE, "", Image());
    EXPECT_FALSE(job->SetTask(&task));

    // Released while it makes an image, a job stops making it.
    task = Task(BURN_MAKE_IMAGE, dvd, image);
    ASSERT_TRUE(job->SetTask(&task)) << Message();
    ASSERT_TRUE(job->Start());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto before = std::chrono::steady_clock::now();
    job->Release();
    job = nullptr;
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_FALSE(testsupport::PathExists(image + ".part"));
}

} // namespace
