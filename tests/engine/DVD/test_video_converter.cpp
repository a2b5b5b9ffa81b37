// The video conversion stage over a scripted stand-in for the converter
// library: progress weighting, refusals, failed and aborted tasks, cancels,
// and that the converter is released exactly once whichever way the job ends.
#include "base_exception.h"
#include "brio.h"
#include "cvideoconverter.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

using namespace AVBased;

namespace {

int manager = 0; // the stage only hands the media manager on
int profile = 0; // and passes the profile through to the converter

// The returned pointers act only as identities: AddTask and HandOut compare them with EXPECT_EQ to
// confirm the stage forwards exactly the profile and manager it was given.
IAVManager* Manager() { return reinterpret_cast<IAVManager*>(&manager); }
IProfile* Profile() { return reinterpret_cast<IProfile*>(&profile); }

// The converter, scripted by the test. It creates each output when the task
// is added, as a converter that reserves its target would.
class ConverterStandIn final : public IAVConverter {
public:
    // One scripted row per task: AddTask copies state and progress into the record that
    // GetTaskInfo returns, and nullRecord makes GetTaskInfo answer nullptr for that index, so the
    // stage finds no record for it.
    struct Task {
        uint32_t state;
        double progress;
        bool nullRecord;
    };

    std::vector<Task> script;     // the record of each task, by index
    int refuseTask = -1;          // AddTask refuses the task of this index
    bool startSucceeds = true;
    int busyPolls = 0;            // IsBusy answers busy this many times
    bool finishWhenIdle = true;   // every task is finished once IsBusy answers 0
    // When set, each IsBusy call first samples the stage's Status().progress, which lets a test
    // see the progress the stage reported while the job was still running; Harness sets it.
    const CVideoConverter* stage = nullptr;

    std::vector<std::string> outputs;
    std::map<int32_t, std::vector<int64_t>> chapters; // handed over per task index
    std::vector<double> progressAtPoll; // the stage's progress at each IsBusy
    // The counters are atomic because the test thread reads them while the job started by Start()
    // keeps polling.
    std::atomic<int> polls{0};
    std::atomic<int> releases{0};
    std::atomic<int> stops{0};
    std::atomic<int> clears{0};
    int cores = 0;
    int processes = 0;

    void Release() override { ++releases; }
    // Indices follow call order via outputs.size(), so the task at refuseTask gets -1 before any
    // file or record exists for it. Every accepted task gets an empty file at its destination and
    // a record copied from script, which must hold a row per task or script.at throws.
    int32_t AddTask(const char*, const char* destination, IProfile* given, int32_t, int32_t) override
    {
        EXPECT_EQ(given, Profile());
        int32_t index = static_cast<int32_t>(outputs.size());
        if (index == refuseTask)
            return -1;
        testsupport::WriteFile(destination, "");
        outputs.push_back(destination);
        const Task& task = script.at(static_cast<size_t>(index));
        ConverterTaskInfo info{};
        info.index = static_cast<uint32_t>(index);
        info.state = task.state;
        info.progress = task.progress;
        records_.push_back(info);
        return index;
    }
    bool Start() override { return startSucceeds; }
    // Stop, ClearTasks and Release only count calls, so every test can check that each happens
    // exactly once per job.
    void Stop(int32_t) override { ++stops; }
    const char* GetTaskReason(int32_t) override { return ""; }
    bool SetTaskChapters(int32_t index, const int64_t* startsMs, int32_t count) override
    {
        chapters[index].assign(startsMs, startsMs + count);
        return true;
    }
    int32_t Reserved6() override { return 0; }
    int32_t Reserved7() override { return 0; }
    int32_t Reserved8() override { return 0; }
    void ClearTasks() override { ++clears; }
    bool CancelTask(int32_t) override { return true; }
    // Returns nullptr for indices out of range and for rows scripted with nullRecord; otherwise a
    // pointer into records_, which stays valid only until a later AddTask grows the vector.
    const ConverterTaskInfo* GetTaskInfo(int32_t index) override
    {
        if (index < 0 || static_cast<size_t>(index) >= records_.size() || script[static_cast<size_t>(index)].nullRecord)
            return nullptr;
        return &records_[static_cast<size_t>(index)];
    }
    // Answers busy for the first busyPolls calls, then idle; on the idle answer it rewrites every
    // record to finished when finishWhenIdle is set. With busyPolls 1, the first sample shows
    // progress computed from the scripted records.
    int32_t IsBusy() override
    {
        if (stage)
            progressAtPoll.push_back(stage->Status().progress);
        // With busyPolls 0 the very first poll already answers idle.
        if (++polls <= busyPolls)
            return 1;
        if (finishWhenIdle)
            for (ConverterTaskInfo& info : records_)
                info.state = kTaskFinished;
        return 0;
    }
    void SetMaxProcesses(int32_t count) override { processes = count; }
    int32_t Reserved14() override { return 0; }
    void SetRunMode(int32_t) override {}
    void SetCpuCores(int32_t count) override { cores = count; }

private:
    // Kept apart from script so IsBusy can rewrite states without changing what the test scripted;
    // index i here matches outputs[i].
    std::vector<ConverterTaskInfo> records_;
};

// Globals, because the factory is a plain function pointer with no context; Harness points
// handedOut at the current converter and resets creates.
ConverterStandIn* handedOut = nullptr;
int creates = 0;

// Installed by Harness through SetConverterFactory: checks that the stage passes on the manager it
// was built with, counts the request and returns the converter Harness registered.
IAVConverter* HandOut(IAVManager* given)
{
    EXPECT_EQ(given, Manager());
    ++creates;
    return handedOut;
}

// Makes the stage see a failed creation while still counting the request, so a test can tell the
// factory was asked.
IAVConverter* HandOutNothing(IAVManager*)
{
    ++creates;
    return nullptr;
}

// The stage wired to a stand-in; the stand-in must outlive it.
struct Harness {
    // Registers the converter and clears the count before any job exists. stage is declared after
    // tasks, so it is destroyed first, while the converter in the caller's scope is still alive.
    explicit Harness(ConverterStandIn& converter) : stage(Manager())
    {
        handedOut = &converter;
        creates = 0;
        converter.stage = &stage;
        stage.SetConverterFactory(&HandOut);
    }
    // Task n gets source /job/titlen.seix, an empty destination and chapter starts {0, 1000·n} ms,
    // e.g. {0, 2000} for the second. WeighsEachTask compares tasks[i].destination with what the
    // converter received, so the stage's AddTask has to write the chosen names back into this
    // vector.
    bool Add(size_t count, IProfile* given = Profile())
    {
        tasks.clear();
        for (size_t i = 0; i < count; ++i)
            tasks.push_back({"/job/title" + std::to_string(i + 1) + ".seix", "", {0, 1000 * int64_t(i + 1)}});
        return stage.AddTask(tasks, given);
    }
    std::vector<VideoConvertTask> tasks;
    CVideoConverter stage;
};

// Used to check that the stage deleted every output it had the converter create.
bool AnyExists(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths)
        if (testsupport::PathExists(path))
            return true;
    return false;
}

} // namespace

// Progress is the mean over tasks, where a running task adds its own percent, a finished one 100
// and any other state 0, and an all-zero result shows as 1. For example, finished plus running at
// 50 gives (100 + 50) / 2 = 75, and aborted at 80 plus finished gives (0 + 100) / 2 = 50.
TEST(VideoConverterStage, WeighsEachTaskEquallyAndFinishesAtFullProgress)
{
    const uint32_t waiting = kTaskWaiting, running = kTaskRunning, aborted = kTaskAborted,
                   finished = kTaskFinished;
    struct Case {
        const char* name;
        std::vector<ConverterStandIn::Task> tasks;
        double progress;
    } cases[] = {
        {"one finished, one half way", {{finished, 0, false}, {running, 50, false}}, 75.0},
        {"all waiting shows the floor", {{waiting, 0, false}, {waiting, 0, false}}, 1.0},
        {"a quarter of four", {{running, 40, false}, {waiting, 0, false}, {waiting, 0, false}, {waiting, 0, false}},
         10.0},
        {"a stale progress of a task not running counts nothing",
         {{aborted, 80, false}, {finished, 0, false}}, 50.0},
        {"a single task", {{running, 33.5, false}}, 33.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConverterStandIn converter;
        converter.script = c.tasks;
        // One busy answer yields at least two polls: the first samples the scripted records and
        // the second reports idle, after which every task counts as finished.
        converter.busyPolls = 1;
        Harness h(converter);
        ASSERT_TRUE(h.Add(c.tasks.size()));
        // The checks below expect Run() to return only with the whole job done, so it does not
        // hand the work to another thread.
        ASSERT_TRUE(h.stage.Run()) << GetKalvoException()->GetMessage();
        ASSERT_GE(converter.progressAtPoll.size(), 2u);
        EXPECT_DOUBLE_EQ(converter.progressAtPoll[0], c.progress);
        EXPECT_EQ(h.stage.Status().state, MODULE_FINISHED);
        EXPECT_DOUBLE_EQ(h.stage.Status().progress, 100.0);
        EXPECT_EQ(h.stage.Status().error, 0u);
        // Release, Stop and ClearTasks each run once on success too, not only when the job fails.
        EXPECT_EQ(converter.releases, 1);
        EXPECT_EQ(converter.stops, 1);
        EXPECT_EQ(converter.clears, 1);
        // The videos stay for the authoring stage, at the names handed back.
        ASSERT_EQ(converter.outputs.size(), h.tasks.size());
        for (size_t i = 0; i < h.tasks.size(); ++i) {
            EXPECT_EQ(h.tasks[i].destination, converter.outputs[i]);
            // Each task's chapters go with it, so the converter opens a GOP at each.
            EXPECT_EQ(converter.chapters[int32_t(i)], h.tasks[i].chaptersMs);
            EXPECT_TRUE(testsupport::PathExists(converter.outputs[i]));
        }
        // Clear() removes the produced videos, but it must not release the converter again once
        // the job has ended.
        h.stage.Clear();
        EXPECT_FALSE(AnyExists(converter.outputs));
        EXPECT_EQ(converter.releases, 1);
    }
}

// finishWhenIdle is false, so the scripted states survive the idle answer and the stage's final
// check sees the failed, aborted or record-less task. The message names the task index, e.g. 1 for
// /job/title2.seix. Only tasks that have a record get the converter error suffix.
TEST(VideoConverterStage, FailedUnknownOrAbortedTaskFailsTheJob)
{
    const ConverterStandIn::Task running = {kTaskRunning, 30, false}, finished = {kTaskFinished, 0, false},
                                 failed = {kTaskFailed, 0, false}, unknown = {kTaskRunning, 0, true},
                                 aborted = {kTaskAborted, 0, false};
    struct Case {
        const char* name;
        std::vector<ConverterStandIn::Task> tasks;
        bool startSucceeds;
        const char* message; // and the source the converter failed on, on the next line
    } cases[] = {
        {"no record while the first still runs", {running, unknown}, true,
         "Err: Video Converter 1 tasked error\nthe converter could not convert /job/title2.seix"},
        {"the first task failed", {failed, running}, true,
         "Err: Video Converter 0 tasked error\nthe converter could not convert /job/title1.seix (converter error 0)"},
        {"a task ended aborted", {finished, aborted}, true,
         "Err: Video Converter 1 tasked error\nthe converter could not convert /job/title2.seix (converter error 0)"},
        {"the converter does not start", {running, running}, false, "Err: Start Converter process failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConverterStandIn converter;
        converter.script = c.tasks;
        converter.startSucceeds = c.startSucceeds;
        converter.finishWhenIdle = false;
        Harness h(converter);
        ASSERT_TRUE(h.Add(c.tasks.size()));
        EXPECT_FALSE(h.stage.Run());
        EXPECT_STREQ(GetKalvoException()->GetMessage(), c.message);
        EXPECT_EQ(GetKalvoException()->GetCode(), static_cast<uint32_t>(KALVO_ERR_FAILED));
        EXPECT_EQ(h.stage.Status().state, MODULE_FAILED);
        EXPECT_EQ(h.stage.Reason(), c.message) << "the creator passes it on";
        EXPECT_EQ(h.stage.Status().error, static_cast<uint32_t>(VIDEO_CONVERTER_FAILED));
        // The converter is stopped and let go at once, not when the module goes.
        EXPECT_EQ(converter.releases, 1);
        EXPECT_EQ(converter.stops, 1);
        EXPECT_EQ(converter.clears, 1);
    }
}

// The profile and empty-queue checks come before the factory is asked (creates 0). A null
// converter or a refused task is found after one request. Any converter obtained is released, and
// the file already made for the first task in the refused case is removed.
TEST(VideoConverterStage, RefusedJobLeavesNothingBehind)
{
    struct Case {
        const char* name;
        size_t tasks;
        bool noProfile;
        bool noConverter;
        int refuseTask;
        const char* message; // the start of it
        int creates;
    } cases[] = {
        {"no profile", 1, true, false, -1, "Bad pointer", 0},
        {"no task", 0, false, false, -1, "War: Video-Converter tasked queue null", 0},
        {"no converter", 1, false, true, -1, "Bad pointer", 1},
        {"the second task refused", 2, false, false, 1,
         "War: Add video converter tasked failed, Src=/job/title2.seix, Dst=", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConverterStandIn converter;
        // Gives every index a waiting row so that AddTask's script.at never throws.
        converter.script.assign(c.tasks, {kTaskWaiting, 0, false});
        converter.refuseTask = c.refuseTask;
        Harness h(converter);
        if (c.noConverter)
            h.stage.SetConverterFactory(&HandOutNothing);
        EXPECT_FALSE(h.Add(c.tasks, c.noProfile ? nullptr : Profile()));
        // rfind(message, 0) == 0 is a starts-with check; in the refused case the message goes on
        // with the destination the stage chose.
        EXPECT_EQ(std::string(GetKalvoException()->GetMessage()).rfind(c.message, 0), 0u)
            << GetKalvoException()->GetMessage();
        EXPECT_EQ(creates, c.creates);
        EXPECT_EQ(converter.releases, c.creates && !c.noConverter ? 1 : 0);
        EXPECT_FALSE(AnyExists(converter.outputs));
        EXPECT_EQ(h.stage.Status().state, MODULE_NOT_STARTED);
        // Nothing is left to start.
        EXPECT_FALSE(h.stage.Start());
        EXPECT_STREQ(GetKalvoException()->GetMessage(), "War: Video converter tasked queue is null");
    }
}

// Start on a stage that never had tasks fails before it asks the factory for a converter.
TEST(VideoConverterStage, StartNeedsAPreparedJob)
{
    ConverterStandIn converter;
    Harness h(converter);
    EXPECT_FALSE(h.stage.Start());
    EXPECT_STREQ(GetKalvoException()->GetMessage(), "War: Video converter tasked queue is null");
    EXPECT_EQ(h.stage.Status().state, MODULE_NOT_STARTED);
    EXPECT_EQ(creates, 0);
}

// Cancel succeeds even with nothing prepared, and AddTask still works from the cancelling state
// that follows. Cancelling the prepared job then releases the converter and deletes its files, and
// Start afterwards never reaches IsBusy.
TEST(VideoConverterStage, CancelBeforeStartReleasesTheConverter)
{
    ConverterStandIn converter;
    converter.script.assign(2, {kTaskWaiting, 0, false});
    {
        Harness h(converter);
        EXPECT_TRUE(h.stage.Cancel()); // nothing prepared yet
        EXPECT_EQ(h.stage.Status().state, MODULE_CANCELLING);

        ASSERT_TRUE(h.Add(2));
        EXPECT_TRUE(h.stage.Cancel());
        EXPECT_EQ(h.stage.Status().state, MODULE_CANCELLING);
        EXPECT_FALSE(AnyExists(converter.outputs));
        EXPECT_EQ(converter.releases, 1);
        // The cancelled job cannot be started afterwards.
        EXPECT_FALSE(h.stage.Start());
        EXPECT_EQ(converter.polls, 0);
        // Neither Reset nor the Harness leaving scope may release the converter a second time.
        h.stage.Reset();
        EXPECT_EQ(h.stage.Status().state, MODULE_NOT_STARTED);
        EXPECT_EQ(converter.releases, 1);
    }
    EXPECT_EQ(converter.releases, 1);

    // A prepared job that is never started is released with the module.
    ConverterStandIn unused;
    unused.script.assign(1, {kTaskWaiting, 0, false});
    {
        Harness h(unused);
        ASSERT_TRUE(h.Add(1));
    }
    EXPECT_EQ(unused.releases, 1);
    EXPECT_FALSE(AnyExists(unused.outputs));
}

// busyPolls of 1 << 30 keeps the job busy until it is cancelled. The test waits up to 30 s for two
// polls so the progress has been sampled while running: two tasks at 20 each give (20 + 20) / 2 =
// 20.
TEST(VideoConverterStage, CancelWhileRunningStopsAndDeletesTheVideos)
{
    ConverterStandIn converter;
    converter.script.assign(2, {kTaskRunning, 20, false});
    converter.busyPolls = 1 << 30;
    Harness h(converter);
    // Counts set before Start must reach SetCpuCores and SetMaxProcesses, as the checks after the
    // wait confirm.
    h.stage.SetCoreCount(3);
    h.stage.SetProcessCount(2);
    ASSERT_TRUE(h.Add(2));
    ASSERT_TRUE(h.stage.Start());
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (converter.polls < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(converter.polls, 2);
    EXPECT_EQ(h.stage.Status().state, MODULE_RUNNING);
    EXPECT_DOUBLE_EQ(h.stage.Status().progress, 20.0);
    EXPECT_EQ(converter.cores, 3);
    EXPECT_EQ(converter.processes, 2);

    // The checks right after Cancel returns expect the converter to be stopped once, released and
    // its partial videos deleted already.
    EXPECT_TRUE(h.stage.Cancel());
    EXPECT_EQ(h.stage.Status().state, MODULE_CANCELLING);
    EXPECT_EQ(converter.releases, 1);
    EXPECT_EQ(converter.stops, 1);
    EXPECT_FALSE(AnyExists(converter.outputs));
    h.stage.Reset();
    EXPECT_EQ(converter.releases, 1);
}
