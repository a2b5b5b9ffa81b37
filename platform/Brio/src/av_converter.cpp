/*
 * Runs queued conversion tasks and DVD jobs on threads of their own while callers poll each task's
 * record. AddTask queues a task while no run is busy. Start launches a dispatcher thread that
 * starts waiting tasks in index order, at most maxProcesses_ at a time, and ends when none waits
 * or runs. Each worker runs RunTask, which publishes the final state into the task's record and
 * wakes the dispatcher through changed_. tasks_ and stopping_ are shared under mutex_; Stop,
 * ClearTasks, Release and the destructor cancel everything and join every thread before tasks go
 * away.
 */
#include "av_converter.h"

#include "base_exception.h"
#include "dvd_encoder.h"
#include "dvd_job.h"
#include "kalvo_log.h"
#include "kmmediaselection.h"
#include "seix_file.h"
#include "seix_model.h"
#include "task_record.h"
#include "timeline_renderer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace Brio {

namespace {

const char* const kSource = "Brio\\Converter";

// A task that ends without output removes its destination when that is an
// empty name reservation (callers create the file to reserve the name); a
// real file left from before is kept.
void DropPlaceholder(const std::string& destination)
{
    // Only an empty regular file is removed; a missing path, a directory or a file holding data is
    // left alone.
    struct stat st;
    if (stat(destination.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
        unlink(destination.c_str());
}

// A renderer over a ".seix", or over a plain media file as a one-clip
// timeline. Its sound is 5.1 when the disc's is, so a surround source
// keeps its channels; anything less is mixed from stereo.
std::unique_ptr<MediaCore::TimelineRenderer> OpenTimeline(const std::string& source, int threads,
                                                          const EncodeSettings& settings)
{
    // Never fewer than MediaCore::kChannels: a profile asking for more channels raises the count,
    // one asking for fewer does not lower it.
    int channels = settings.audioChannels > MediaCore::kChannels ? settings.audioChannels : MediaCore::kChannels;
    if (MediaCore::IsSeixName(source))
        return MediaCore::TimelineRenderer::OpenFile(source, MediaCore::NestingChain(), threads, channels);
    return std::make_unique<MediaCore::TimelineRenderer>(MediaCore::OneClipTimeline(source), MediaCore::NestingChain(),
                                                         threads, channels);
}

} // namespace

// Joins every thread before the members go, so no worker outlives the Task it points into.
CAVConverter::~CAVConverter()
{
    Stop(1);
}

void CAVConverter::Release()
{
    // A failure in Stop is caught and reported, so the object is deleted either way.
    try {
        Stop(1);
    }
    KALVO_CATCH_ALL(kSource)
    delete this;
}

int32_t CAVConverter::AddTask(const char* source, const char* destination, IProfile* profile, int32_t, int32_t)
{
    try {
        if (!source || !destination || !profile)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        // While busy_ is set the dispatcher still walks tasks_, so the list only grows between
        // runs.
        if (busy_.load())
            KALVO_THROW(KALVO_ERR_PROCESS_STATE, "War: The converter is running", kSource);
        std::string src = source;
        std::string dst = destination;
        // The source may be a media-selection string; its file must exist.
        CKMMediaSelection selection;
        selection.Parse(src);
        const std::string file = selection.Path();
        struct stat st;
        // Only the file part of a media-selection string is checked; the whole string is kept as
        // the task's source.
        if (stat(file.c_str(), &st) != 0)
            KALVO_THROW(KALVO_ERR_NOT_FOUND, "Err: Source file not found: " + src, kSource);
        // A pipe would block the task that opens it.
        if (!S_ISREG(st.st_mode))
            KALVO_THROW(KALVO_ERR_BAD_FILE, "Err: Cannot open " + file + ": it is not a regular file", kSource);
        auto task = std::make_unique<Task>();
        task->source = src;
        task->destination = dst;
        // An empty destination makes the task a DVD job (kind 1), which needs a project file and a
        // manager.
        if (dst.empty()) {
            // No destination: src is an engine project, run as one DVD job;
            // the engine loads its own profile.
            if (!IsProjectFile(file))
                KALVO_THROW(KALVO_ERR_BAD_FILE, "War: Not an engine project file: " + src, kSource);
            if (!manager_)
                KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
            task->info.kind = 1;
        } else {
            // The profile is read now; later changes to it do not reach this task.
            task->settings = SettingsFromProfile(profile);
        }
        std::lock_guard<std::mutex> lock(mutex_);
        // The menus of a job are converted one after another by one
        // converter: the thumbnails they share stay until it is let go.
        if (task->info.kind == 0 && !thumbnails_)
            thumbnails_ = MediaCore::ThumbnailShare::Hold();
        // Taken from the current core setting; SetCpuCores updates it again for tasks that have
        // not started.
        task->settings.threads = cpuCores_;
        task->info.index = static_cast<uint32_t>(tasks_.size());
        // Tasks are kept by unique_ptr, so the Task* a worker holds stays valid when the vector
        // reallocates.
        tasks_.push_back(std::move(task));
        return static_cast<int32_t>(tasks_.size() - 1);
    }
    KALVO_CATCH_ALL(kSource)
    return -1;
}

bool CAVConverter::SetTaskChapters(int32_t index, const int64_t* startsMs, int32_t count)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A count of zero with a null pointer is accepted and empties the chapter list.
    if (index < 0 || index >= static_cast<int32_t>(tasks_.size()) || count < 0 || (count > 0 && !startsMs))
        return false;
    Task* task = tasks_[static_cast<size_t>(index)].get();
    if (task->started || task->info.kind != 0)
        return false;
    task->settings.chaptersMs.assign(startsMs, startsMs + count);
    return true;
}

bool CAVConverter::Start()
{
    try {
        std::unique_lock<std::mutex> lock(mutex_);
        if (busy_.load())
            KALVO_THROW(KALVO_ERR_PROCESS_STATE, "War: The converter is running", kSource);
        // Example: after every task has finished, Start fails until AddTask adds another.
        bool waiting = std::any_of(tasks_.begin(), tasks_.end(), [](const auto& t) { return !t->started; });
        if (!waiting)
            KALVO_THROW(KALVO_ERR_FAILED, "War: No task to start", kSource);
        // The lock is released while joining: the previous dispatcher takes mutex_ on its way out,
        // and joining while holding it could wait forever.
        lock.unlock();
        if (dispatcher_.joinable())
            dispatcher_.join();
        lock.lock();
        // Cleared so a Stop from an earlier run does not abort the new tasks at once.
        stopping_ = false;
        // Set before the thread exists, so IsBusy is nonzero as soon as Start returns true.
        busy_.store(true);
        dispatcher_ = std::thread(&CAVConverter::Dispatch, this);
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

// Marking the task both started and done keeps the dispatcher from picking or counting it. Every
// caller holds mutex_.
void CAVConverter::EndUnstarted(Task* task)
{
    task->started = task->done = true;
    DropPlaceholder(task->destination);
    Publish(&task->info.state, uint32_t(kTaskAborted));
}

void CAVConverter::Dispatch()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        int running = 0;
        Task* next = nullptr;
        // Counts running tasks and picks the first waiting one, so tasks start in index order.
        for (auto& task : tasks_) {
            if (task->started && !task->done)
                ++running;
            else if (!task->started && !next)
                next = task.get();
        }
        // After Stop, every waiting task ends aborted without a thread; the loop then rescans and
        // exits once the running ones finish.
        if (stopping_ && next) {
            // Tasks that never ran end as aborted.
            for (auto& task : tasks_)
                if (!task->started)
                    EndUnstarted(task.get());
            continue;
        }
        CountContenders();
        // busy_ goes false only here, when nothing waits and nothing runs.
        if (!next && running == 0)
            break;
        if (next && running < maxProcesses_) {
            // A task cancelled before it got a slot ends aborted without a thread.
            if (next->cancel.load()) {
                EndUnstarted(next);
                continue;
            }
            next->started = true;
            Publish(&next->info.state, uint32_t(kTaskRunning));
            next->worker = std::thread(&CAVConverter::RunTask, this, next);
            continue;
        }
        // Woken by RunTask, CancelTask, Stop or SetMaxProcesses; a spurious wakeup only causes a
        // rescan.
        changed_.wait(lock);
    }
    busy_.store(false);
}

// Example: five waiting conversions with maxProcesses_ 2 give 2 contenders; DVD jobs and cancelled
// unstarted tasks are not counted.
void CAVConverter::CountContenders()
{
    int unfinished = 0;
    for (auto& task : tasks_)
        unfinished += !task->done && !(task->cancel.load() && !task->started) && task->info.kind == 0;
    cores_.SetContenders(std::min(unfinished, maxProcesses_));
}

uint32_t CAVConverter::RunConversion(Task* task)
{
    auto began = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return static_cast<int64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count());
    };
    std::string source = task->source;
    // This renderer gives the sound; the pictures come from renderers
    // opened with as many decoder threads as the cores they run on.
    std::unique_ptr<MediaCore::TimelineRenderer> renderer = OpenTimeline(source, 1, task->settings);
    // Microseconds to milliseconds: 90,000,000 becomes 90000.
    int64_t totalMs = renderer->LengthUs() / 1000;
    Publish(&task->info.totalMs, totalMs);
    EncodeSettings settings = task->settings;
    // The factory holds copies of the source and settings, not the Task's fields.
    RendererFactory open = [source, settings](int threads) { return OpenTimeline(source, threads, settings); };
    auto progress = [&](int64_t doneMs) {
        Publish(&task->info.doneMs, doneMs);
        // Example: 45000 of 90000 ms gives 50; a zero total reports 0 instead of dividing by zero.
        PublishProgress(&task->info, totalMs > 0 ? std::min(100.0, doneMs * 100.0 / totalMs) : 0.0);
        Publish(&task->info.elapsedMs, elapsed());
    };
    // The task runs on a core of its own, and on as many more as the
    // other tasks leave free, up to the cores set for one task.
    cores_.TakeFirst();
    std::atomic<int> held{1};
    // Gives back however many cores are held when the function leaves, whether by return or by an
    // exception.
    struct Release {
        CorePool& pool;
        std::atomic<int>& held;
        ~Release() { pool.Give(held.load()); }
    } release{cores_, held};
    // The first callback adds a core when the pool allows it within the task's thread count; the
    // second gives one back.
    CoreGrant grant{[&] {
                        if (!cores_.TakeMore(held.load(), task->settings.threads))
                            return false;
                        ++held;
                        return true;
                    },
                    [&] {
                        --held;
                        cores_.Give(1);
                    }};
    EncodeDvdStream(std::move(renderer), open, task->settings, grant, task->destination, task->cancel, progress);
    PublishProgress(&task->info, 100.0);
    Publish(&task->info.elapsedMs, elapsed());
    return kTaskFinished;
}

void CAVConverter::RunTask(Task* task)
{
    // Starts as failed, so an exception other than EncodeCancelled leaves the task failed.
    uint32_t state = kTaskFailed;
    try {
        state = task->info.kind == 1 ? RunDvdJob(manager_, task->source, &task->info, task->cancel)
                                      : RunConversion(task);
    } catch (const EncodeCancelled&) {
        state = kTaskAborted;
    } catch (...) {
        KalvoBased::ReportCurrentException(__LINE__, kSource);
    }
    // A cancelled conversion that did not finish ends aborted; a DVD job
    // ends as its creator ended, which already counts a cancel.
    if (task->cancel.load() && state != kTaskFinished && task->info.kind == 0)
        state = kTaskAborted;
    if (state == kTaskFailed)
        KALVO_LOG(KALVO_LOG_ERROR, "%s %s failed: %s", task->info.kind == 1 ? "DVD job" : "conversion of",
                  task->source.c_str(), GetKalvoException()->GetMessage());
    // DVD jobs are excluded; only a conversion's empty reservation is removed.
    if (state != kTaskFinished && task->info.kind == 0)
        DropPlaceholder(task->destination);
    // State, reason and done change together under mutex_, so the dispatcher never sees one
    // without the others.
    std::lock_guard<std::mutex> lock(mutex_);
    if (state == kTaskFailed) {
        const char* why = GetKalvoException()->GetMessage();
        task->reason = why ? why : "";
    }
    ReleaseKalvoException();
    Publish(&task->info.state, state);
    // Set last, just before the notify, so the dispatcher's next pass counts the task as finished.
    task->done = true;
    changed_.notify_all();
}

// Called without mutex_: the dispatcher and the workers take it before they end.
void CAVConverter::JoinAll()
{
    if (dispatcher_.joinable())
        dispatcher_.join();
    for (auto& task : tasks_)
        if (task->worker.joinable())
            task->worker.join();
}

// Whatever the argument, cancels every task and joins every thread.
void CAVConverter::Stop(int32_t)
{
    try {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // stopping_ makes the dispatcher end the waiting tasks; the cancel flags reach the
            // running ones.
            stopping_ = true;
            for (auto& task : tasks_)
                task->cancel.store(true);
            changed_.notify_all();
        }
        JoinAll();
    }
    KALVO_CATCH_ALL(kSource)
}

// Stop runs first, so no thread still holds a Task* when the tasks are destroyed.
void CAVConverter::ClearTasks()
{
    try {
        Stop(1);
        std::lock_guard<std::mutex> lock(mutex_);
        tasks_.clear();
        stopping_ = false;
    }
    KALVO_CATCH_ALL(kSource)
}

bool CAVConverter::CancelTask(int32_t index)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (index < 0 || index >= static_cast<int32_t>(tasks_.size()))
        return false;
    Task* task = tasks_[index].get();
    task->cancel.store(true);
    // A running task only gets the flag and ends when its run checks it; a waiting one ends
    // aborted now.
    if (!task->started) {
        EndUnstarted(task);
        changed_.notify_all();
    }
    return true;
}

const ConverterTaskInfo* CAVConverter::GetTaskInfo(int32_t index)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (index < 0 || index >= static_cast<int32_t>(tasks_.size()))
        return nullptr;
    // The address stays valid until ClearTasks destroys the task.
    return &tasks_[index]->info;
}

const char* CAVConverter::GetTaskReason(int32_t index)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (index < 0 || index >= static_cast<int32_t>(tasks_.size()))
        return "";
    return tasks_[index]->reason.c_str();
}

void CAVConverter::SetMaxProcesses(int32_t count)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Example: 0 becomes 1 and 40 becomes 16; the notify lets the dispatcher start more tasks at
    // once.
    maxProcesses_ = std::clamp(count, 1, 16);
    changed_.notify_all();
}

void CAVConverter::SetCpuCores(int32_t count)
{
    std::lock_guard<std::mutex> lock(mutex_);
    cpuCores_ = std::clamp(count, 1, 64);
    // Running tasks keep the thread count they started with.
    for (auto& task : tasks_)
        if (!task->started)
            task->settings.threads = cpuCores_;
}

} // namespace Brio

BRIO_API IAVConverter* CreateAVConverter(IAVManager* manager)
{
    // A failure while constructing is reported and null returned.
    try {
        return new Brio::CAVConverter(manager);
    }
    KALVO_CATCH_ALL("Brio\\Converter")
    return nullptr;
}
