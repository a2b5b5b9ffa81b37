/*
 * Drives a DVD job through the converter interface end to end: it adds a project, starts the
 * converter, polls the task until the converter is idle, and checks the task's state and error
 * fields. Release-based smart pointers tie the manager, profile and converter to the test scope.
 * State() is read with acquire ordering because the converter updates task info while the test
 * polls it.
 */
#include "brio.h"
#include "creator_fixtures.h"
#include "dravik.h"
#include "media_fixtures.h"
#include "ostra.h"
#include "tessar.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace testsupport;

namespace {

struct Releaser {
    // One overload per interface, so each Ptr releases its object through Release() rather than
    // delete.
    void operator()(IAVManager* m) const { m->Release(); }
    void operator()(IAVConverter* c) const { c->Release(); }
    void operator()(IProfile* p) const { p->Release(); }
};
template <typename T>
using Ptr = std::unique_ptr<T, Releaser>;

uint32_t State(const ConverterTaskInfo* info)
{
    // Acquire ordering pairs with the converter's writes, so fields set before the state change
    // are visible after it.
    return __atomic_load_n(&info->state, __ATOMIC_ACQUIRE);
}

uint32_t WaitForEnd(IAVConverter* c, int seconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // Polls every 100 ms until the converter is idle or the deadline passes. Either way it returns
    // task 0's current state, which may still be running after a timeout.
    while (c->IsBusy() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return State(c->GetTaskInfo(0));
}

} // namespace

TEST(BrioDvdJob, RunsTheEngineAndReportsItsStages)
{
    mediafixtures::EnsureGuiApplication();
    std::string folder = MakeTempDir("job");
    std::string project = creatortest::WriteProject(folder, 0, 0, "PAL.xml");
    Ptr<IAVManager> manager(CreateAVManager((ProgramFolder() + "/").c_str(), 0));
    Ptr<IProfile> profile(CreateProfile());
    Ptr<IAVConverter> c(CreateAVConverter(manager.get()));
    // The exception message is streamed only when the assertion fails.
    ASSERT_EQ(c->AddTask(project.c_str(), "", profile.get(), 0, 0), 0) << GetKalvoException()->GetMessage();
    EXPECT_EQ(c->GetTaskInfo(0)->kind, 1u);
    ASSERT_TRUE(c->Start());
    EXPECT_EQ(WaitForEnd(c.get(), 300), uint32_t(kTaskFinished));
    EXPECT_DOUBLE_EQ(c->GetTaskInfo(0)->progress, 100.0);
    // Counts the files named VTS_01_1.VOB under the job folder; "1\n" is wc's output for exactly
    // one.
    std::string vobs = ShellOutput("find '" + folder + "' -name 'VTS_01_1.VOB' | wc -l");
    EXPECT_EQ(vobs, "1\n");

    // A cancelled job ends in state 3.
    c->ClearTasks();
    std::string second = MakeTempDir("job2");
    project = creatortest::WriteProject(second, 1, 0, "PAL.xml");
    ASSERT_EQ(c->AddTask(project.c_str(), "", profile.get(), 0, 0), 0);
    ASSERT_TRUE(c->Start());
    // Waits until the task has left the waiting state, so the cancel reaches a job that has
    // already started.
    while (State(c->GetTaskInfo(0)) == kTaskWaiting)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(c->CancelTask(0));
    EXPECT_EQ(WaitForEnd(c.get(), 300), uint32_t(kTaskAborted));
}

TEST(BrioDvdJob, FailuresCarryTheDialogsErrorNumbers)
{
    std::string folder = MakeTempDir("badjob");
    std::string bogus = folder + "/project.xml";
    WriteFile(bogus, "<ProjectConfigure><Broken/></ProjectConfigure>");
    Ptr<IProfile> profile(CreateProfile());

    // The engine refuses the project: error 5.
    Ptr<IAVManager> manager(CreateAVManager((ProgramFolder() + "/").c_str(), 0));
    Ptr<IAVConverter> c(CreateAVConverter(manager.get()));
    ASSERT_EQ(c->AddTask(bogus.c_str(), "", profile.get(), 0, 0), 0);
    ASSERT_TRUE(c->Start());
    EXPECT_EQ(WaitForEnd(c.get(), 60), uint32_t(kTaskFailed));
    EXPECT_EQ(c->GetTaskInfo(0)->error, 5);

    // No engine library beside the manager: error 2.
    Ptr<IAVManager> lost(CreateAVManager((folder + "/").c_str(), 0));
    Ptr<IAVConverter> d(CreateAVConverter(lost.get()));
    ASSERT_EQ(d->AddTask(bogus.c_str(), "", profile.get(), 0, 0), 0);
    ASSERT_TRUE(d->Start());
    EXPECT_EQ(WaitForEnd(d.get(), 60), uint32_t(kTaskFailed));
    EXPECT_EQ(d->GetTaskInfo(0)->error, 2);

    // Something that is no project is refused at once.
    WriteFile(folder + "/notes.txt", "hello");
    // Returns a negative index straight from AddTask; the converter is not started.
    EXPECT_LT(d->AddTask((folder + "/notes.txt").c_str(), "", profile.get(), 0, 0), 0);
}
