// The creator's job control that needs no media: loading, planning, refusals
// and the title limit.
#include "base_exception.h"
#include "cdiscproject.h"
#include "cvantor.h"
#include "project_samples.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <dirent.h>
#include <thread>

using namespace AVBased;

namespace {

int manager = 0; // the creator only keeps the media manager

IAVManager* FakeManager()
{
    return reinterpret_cast<IAVManager*>(&manager);
}

int CountEntries(const std::string& folder)
{
    int count = 0;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return -1;
    while (dirent* entry = readdir(dir))
        count += entry->d_name[0] != '.';
    closedir(dir);
    return count;
}

struct Job {
    std::string folder = testsupport::MakeTempDir("creator");
    std::string output = folder + "/out";
    std::string file = folder + "/project.xml";
};

// Writes a sample project with the given base numbers.
void WriteProject(const Job& job, uint32_t createMode, const char* cdRom = "", int extraTitles = 0)
{
    CDiscProject project;
    ISetDiscProject* root = project.GetProjectSetter();
    samples::FillSample(root, 1, job.output);
    std::string profile = testsupport::ProgramFolder() + "/Profile/PAL.xml";
    root->GetBaseInfoSetter()->SetBaseInfo(1, createMode, 0, 0, 2, 2, 4, job.output.c_str(), profile.c_str(),
                                           "LABEL", cdRom);
    for (int i = 0; i < extraTitles; ++i)
        root->AddTitle()->AddTitlePGC()->SetSourcePath("/job/extra.seix");
    ASSERT_TRUE(project.Save(job.file.c_str()));
}

} // namespace

TEST(Creator, HandsOutItsObjectsByName)
{
    CVantor* creator = new CVantor(FakeManager());
    EXPECT_NE(creator->GetInterface("MastrelProject"), nullptr);
    EXPECT_NE(creator->GetInterface("DiscBurn"), nullptr);
    EXPECT_NE(creator->GetInterface("DiscPatternTemplate"), nullptr);
    EXPECT_EQ(creator->GetInterface("IVantor"), nullptr);
    EXPECT_STREQ(GetKalvoException()->GetMessage(), "War: Dont support IVantor interface");
    EXPECT_EQ(creator->GetInterface(nullptr), nullptr);
    EXPECT_EQ(GetKalvoException()->GetCode(), 10021003);
    creator->Release();
    EXPECT_THROW(CVantor(nullptr), CBaseException);
}

TEST(Creator, RefusedJobsLeaveNothingAndKeepTheirReason)
{
    Job job;
    struct {
        uint32_t mode;
        const char* cdRom;
        const char* message;
    } cases[] = {
        {7, "", "War: Unknow Vantor mode=7"},
        {3, "/dev/no-such-drive", "Bad pointer"},
    };
    for (const auto& c : cases) {
        WriteProject(job, c.mode, c.cdRom);
        CVantor* creator = new CVantor(FakeManager());
        EXPECT_FALSE(creator->Create(job.file.c_str())) << c.mode;
        EXPECT_STREQ(GetKalvoException()->GetMessage(), c.message);
        EXPECT_EQ(creator->GetStatus()->state, 0);
        EXPECT_EQ(CountEntries(job.output), 0) << "the job's temporary folder is gone";
        EXPECT_FALSE(creator->Start());
        EXPECT_STREQ(GetKalvoException()->GetMessage(), "War: Vantor tasked queue null");
        creator->Release();
    }
    CVantor* creator = new CVantor(FakeManager());
    std::string missing = job.folder + "/missing.xml";
    EXPECT_FALSE(creator->Create(missing.c_str()));
    EXPECT_EQ(GetKalvoException()->GetMessage(), "War: Load Vantor project file=" + missing + " failed");
    creator->Release();
}

TEST(Creator, MoreThan99TitlesFailTheFirstStage)
{
    for (int titles : {100, 99}) {
        Job job;
        WriteProject(job, 0, "", titles - 2);
        CVantor* creator = new CVantor(FakeManager());
        ASSERT_TRUE(creator->Create(job.file.c_str())) << GetKalvoException()->GetMessage();
        EXPECT_EQ(CountEntries(job.output), 1) << "the job's temporary folder";
        if (titles == 100) {
            ASSERT_TRUE(creator->Start());
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (creator->GetStatus()->state == 1 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_EQ(creator->GetStatus()->state, 4);
            EXPECT_EQ(creator->GetStatus()->error, 12);
            EXPECT_EQ(creator->GetStatus()->stage, 1);
            EXPECT_STREQ(GetKalvoException()->GetMessage(),
                         "Err: DVD support max title count = 99, curent title count = 100");
        }
        creator->Release();
        EXPECT_EQ(CountEntries(job.output), 0);
    }
}
