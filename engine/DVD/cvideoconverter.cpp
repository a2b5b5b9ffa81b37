/*
 * Drives the outside video converter for the first DVD stage. AddTask clears any previous job,
 * creates a converter through the factory, names a temporary ".mpg" for each task and records each
 * task index with its source. Start passes the core and process counts and launches the worker
 * thread, whose WorkLoop calls Run. Run starts the converter, polls every task each 100 ms into
 * one weighted progress figure, and fails on any task that failed or did not finish.
 * ReleaseConverter ends the converter and forgets the indexes; Clear also drops the worker and
 * deletes the temporary files.
 */
#include "cvideoconverter.h"

#include "base_exception.h"
#include "brio.h"
#include "crash_dump.h"
#include "cutils.h"

#include <algorithm>
#include <chrono>
#include <thread>

using KalvoBased::MutexLocker;
using KalvoBased::StringFormat;

namespace AVBased {

namespace {

const char* const kSource = "DVD\\CVideoConverter";

// Every failure in this file ends here and is thrown with this module's source name, so a call
// never returns.
[[noreturn]] void Fail(int32_t code, const std::string& message)
{
    KALVO_THROW(code, message, kSource);
}

} // namespace

// The converter library's own factory is the default; SetConverterFactory must swap it before
// AddTask, which is where it is called.
CVideoConverter::CVideoConverter(IAVManager* manager) : manager_(manager), createConverter_(&CreateAVConverter)
{
    if (!manager_)
        Fail(KALVO_ERR_BAD_POINTER, "Bad pointer");
}

CVideoConverter::~CVideoConverter()
{
    Reset();
}

// The converter is stopped and its tasks are cleared before Release. The pointer is then nulled,
// so a second call skips the converter and only empties the maps.
void CVideoConverter::ReleaseConverter()
{
    if (converter_) {
        converter_->Stop(1);
        converter_->ClearTasks();
        converter_->Release();
        converter_ = nullptr;
    }
    taskIndexes_.clear();
    sources_.clear();
}

void CVideoConverter::Clear()
{
    ReleaseConverter();
    worker_.reset();
    // A value-initialised block is all zeros, which reads as MODULE_NOT_STARTED with 0 progress.
    status_ = ModuleStatus{};
    tempFiles_.RemoveAll();
}

bool CVideoConverter::AddTask(std::vector<VideoConvertTask>& tasks, IProfile* profile)
{
    try {
        // Each call starts from nothing. The previous job's converter, indexes and temporary files
        // go first, even when this call then fails.
        Clear();
        if (!profile)
            Fail(KALVO_ERR_BAD_POINTER, "Bad pointer");
        if (tasks.empty())
            Fail(KALVO_ERR_FAILED, "War: Video-Converter tasked queue null");
        converter_ = createConverter_(manager_);
        if (!converter_)
            Fail(KALVO_ERR_BAD_POINTER, "Bad pointer");
        converter_->SetRunMode(1);
        for (VideoConvertTask& task : tasks) {
            // The name comes from tempFiles_, so Clear and Cancel delete the file later. An empty
            // name means the set raised an error, which is thrown here.
            task.destination = tempFiles_.MakeTempFileName(".mpg", false);
            if (task.destination.empty())
                KalvoBased::ThrowPendingError();
            int32_t index = converter_->AddTask(task.source.c_str(), task.destination.c_str(), profile, 0, 0);
            if (index < 0)
                Fail(KALVO_ERR_FAILED, StringFormat("War: Add video converter tasked failed, Src=%s, Dst=%s!",
                                                    task.source.c_str(), task.destination.c_str()));
            // If the converter returned an index twice, the set would keep one entry and sources_
            // would keep the later source.
            taskIndexes_.insert(index);
            // Each chapter opens a GOP of its own, where dvdauthor will look for it.
            if (!task.chaptersMs.empty() &&
                !converter_->SetTaskChapters(index, task.chaptersMs.data(), static_cast<int32_t>(task.chaptersMs.size())))
                Fail(KALVO_ERR_FAILED, StringFormat("War: Add video converter tasked failed, Src=%s, Dst=%s!",
                                                    task.source.c_str(), task.destination.c_str()));
            sources_[index] = task.source;
        }
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    // Nothing of a half-prepared job stays behind; the reason stays pending.
    {
        KalvoBased::PendingErrorKeeper keep;
        Clear();
    }
    return false;
}

bool CVideoConverter::Start()
{
    try {
        if (!converter_)
            Fail(KALVO_ERR_FAILED, "War: Video converter tasked queue is null");
        // Both counts are 1 unless SetCoreCount or SetProcessCount changed them.
        converter_->SetCpuCores(static_cast<int32_t>(coreCount_));
        converter_->SetMaxProcesses(static_cast<int32_t>(processCount_));
        // A worker left from an earlier run is dropped before a new one starts.
        worker_.reset();
        if (taskIndexes_.empty())
            Fail(KALVO_ERR_FAILED, "War: Video converter tasked queue is null");
        StartWorker(WORKER_VIDEO_CONVERTER);
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

bool CVideoConverter::Cancel()
{
    try {
        RequestCancelAndWait(std::chrono::milliseconds(100));
        // A job cancelled before it started still holds its converter; once
        // its names are gone it must not start and write videos nobody owns.
        ReleaseConverter();
        // A cancelled job keeps none of its videos, not even those the
        // converter finished just before the cancel arrived.
        tempFiles_.RemoveAll();
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

int32_t CVideoConverter::WorkLoop(uint32_t)
{
    ThreadCrashStack crashStack;
    // The crash stack lives for the whole run. Run's result reaches the worker as 1 for success
    // and 0 for failure.
    return Run() ? 1 : 0;
}

void CVideoConverter::FailLocked(const std::string& message)
{
    // The lock is held while the converter is released and the failure is marked. Throwing unwinds
    // the locker, so the lock is freed on the way out.
    MutexLocker lock(lock_);
    ReleaseConverter();
    MarkFailedLocked(VIDEO_CONVERTER_FAILED, message);
    Fail(KALVO_ERR_FAILED, message);
}

void CVideoConverter::FailTask(int32_t index, int error)
{
    std::string message = StringFormat("Err: Video Converter %d tasked error", index);
    auto source = sources_.find(index);
    if (source != sources_.end())
        message += "\nthe converter could not convert " + source->second +
                   (error >= 0 ? StringFormat(" (converter error %d)", error) : std::string());
    const char* why = converter_ ? converter_->GetTaskReason(index) : nullptr;
    if (why && *why)
        message += std::string("\n") + why;
    FailLocked(message);
}

void CVideoConverter::CheckTasks()
{
    // With four tasks each weighs 0.25. If one has finished and one is running at 40%, sum is 0.25
    // + 0.1 = 0.35, so progress reads 35. Start refuses an empty index set, so the count is never
    // zero when Run is reached through Start.
    double weight = 1.0 / static_cast<double>(taskIndexes_.size());
    double sum = 0.0;
    for (int32_t index : taskIndexes_) {
        const ConverterTaskInfo* info = converter_->GetTaskInfo(index);
        // FailTask never returns, so info is non-null on the lines below.
        if (!info || info->state == kTaskFailed)
            FailTask(index, info ? static_cast<int>(info->error) : -1);
        if (info->state == kTaskFinished)
            sum += weight;
        else if (info->state == kTaskRunning)
            sum += weight * info->progress / 100.0;
    }
    // The floor of 1 keeps progress above zero from the first poll on, even before any task has
    // advanced.
    status_.progress = std::max(1.0, 100.0 * sum);
}

bool CVideoConverter::Run()
{
    try {
        if (!converter_->Start())
            FailLocked("Err: Start Converter process failed");
        CheckTasks();
        while (converter_->IsBusy() != 0) {
            // A cancel is seen only between polls, so it can arrive up to one 100 ms sleep late.
            if (status_.state == MODULE_CANCELLING) {
                ReleaseConverter();
                Fail(KALVO_ERR_FAILED, "War: Force Cancel");
            }
            CheckTasks();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // A task that ended aborted is no success.
        for (int32_t index : taskIndexes_) {
            const ConverterTaskInfo* info = converter_->GetTaskInfo(index);
            if (!info || info->state != kTaskFinished)
                FailTask(index, info ? static_cast<int>(info->error) : -1);
        }
        ReleaseConverter();
        FinishUnlessCancelled();
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    EndFailed(VIDEO_CONVERTER_FAILED);
    return false;
}

} // namespace AVBased
