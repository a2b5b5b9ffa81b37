// How burn jobs end when their work cannot be done or their owner lets go.
#include "burn_fixture.h"

#include "idevice.h"
#include "mmc/mmc_opcodes.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using namespace AVBased;

// The image's last write runs into the file size limit: the job fails in the
// image step and leaves neither the image nor its partial file.
TEST_F(BurnJob, ShortLastImageWriteFailsWithoutAFile)
{
    struct stat st;
    ASSERT_EQ(0, ::stat(Image().c_str(), &st));
    const off_t block = 51200; // what the image step writes at a time
    ASSERT_GT(st.st_size % block, 1) << "the image needs a short last block";
    manager.reset(new CDiscBurnMgr);
    job = manager->CreateBurnner(nullptr);
    const std::string image = testsupport::MakeTempDir("tail") + "/tail.iso";
    BurnTaskParam task = Task(BURN_MAKE_IMAGE, Folder(), image);
    ASSERT_TRUE(job->SetTask(&task)) << Message();

    struct rlimit before;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &before));
    struct rlimit limit = before;
    limit.rlim_cur = static_cast<rlim_t>(st.st_size - st.st_size % block + 1);
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limit));
    const uint8_t end = RunToEnd();
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldSignal);

    EXPECT_EQ(4, end);
    EXPECT_EQ(BURN_STEP_IMAGE, job->GetStatus()->step);
    EXPECT_EQ(6u, job->GetStatus()->error);
    EXPECT_FALSE(testsupport::PathExists(image));
    EXPECT_FALSE(testsupport::PathExists(image + ".part"));
}

// A blank DVD-RW passes the erase task's checks, but there is nothing to
// erase: the job ends failed in the erase step.
TEST_F(BurnJob, EraseOfABlankDvdRwEndsWithTheEraseError)
{
    IBurnner* j = JobOn("dvd-rw");
    ASSERT_TRUE(manager->GetDeviceByIndex(0)->IsDiscBlank());
    BurnTaskParam task = Task(BURN_ERASE, "", "");
    ASSERT_TRUE(j->SetTask(&task)) << Message();
    EXPECT_EQ(4, RunToEnd());
    EXPECT_EQ(BURN_STEP_ERASE, j->GetStatus()->step);
    EXPECT_EQ(7u, j->GetStatus()->error);
    EXPECT_EQ(0u, drive->Count(Quillon::kOpBlank));
    EXPECT_TRUE(manager->GetDeviceLock()->Lock(10000));
    manager->GetDeviceLock()->Unlock();
}

struct ReleaseCase {
    const char* name;
    const char* medium;
    uint32_t type;
    uint8_t step;
};

class BurnJobRelease : public BurnJob, public ::testing::WithParamInterface<ReleaseCase> {};

// An erase or a write cannot stop halfway: releasing the job waits for it,
// and the disc comes out whole.
TEST_P(BurnJobRelease, WaitsAndTheDiscIsComplete)
{
    IBurnner* j = JobOn(GetParam().medium);
    BurnTaskParam task = Task(GetParam().type, "", Image());
    ASSERT_TRUE(j->SetTask(&task)) << Message();
    ASSERT_TRUE(j->Start());
    while (BurnStateOf(j->GetStatus()) == 1 && BurnStatusOf(j->GetStatus()).step != GetParam().step)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(GetParam().step, BurnStatusOf(j->GetStatus()).step);
    j->Release();
    job = nullptr;
    if (GetParam().type == BURN_ERASE) {
        EXPECT_EQ(0, drive->DiscStatus());
    } else {
        EXPECT_TRUE(drive->ImageEquals(Image(), 0));
        EXPECT_EQ(1u, drive->Count(Quillon::kOpSynchronizeCache));
    }
    EXPECT_TRUE(manager->GetDeviceLock()->Lock(10000));
    manager->GetDeviceLock()->Unlock();
}

INSTANTIATE_TEST_SUITE_P(Steps, BurnJobRelease,
                         ::testing::Values(ReleaseCase{"Erase", "dvd-rw-used", BURN_ERASE, BURN_STEP_ERASE},
                                           ReleaseCase{"Burn", "dvd-r", BURN_IMAGE, BURN_STEP_BURN}),
                         [](const ::testing::TestParamInfo<ReleaseCase>& i) { return i.param.name; });

} // namespace
