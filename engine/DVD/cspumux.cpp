/*
 * Turns a list of menu videos into ".vob" files on a worker thread. AddTask empties earlier state
 * and gives each menu a result name. For a menu with buttons it also gives an intermediate name, a
 * saved subpicture XML and the spumux arguments, and it points the results map entry at the
 * result. Start opens the log and starts the worker, whose WorkLoop calls Run. Run passes each
 * task through ConvertMenu (the outside converter, four fifths of the task's share of progress)
 * and, with buttons, MultiplexMenu (a spumux child, the last fifth). Cancelling is seen by polling
 * status_.state, and every failure or cancel throws back to Run's catch.
 */
#include "cspumux.h"

#include "base_exception.h"
#include "brio.h"
#include "command_line.h"
#include "csubprocessrunner.h"
#include "crash_dump.h"
#include "cutils.h"

#include <chrono>
#include <cstring>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using KalvoBased::MutexLocker;
using KalvoBased::StringFormat;

namespace AVBased {

namespace {

const char* const kSource = "DVD\\CSpumux";

// Throws with this module's source and never returns.
[[noreturn]] void Fail(int32_t code, const std::string& message)
{
    KALVO_THROW(code, message, kSource);
}

void Sleep100()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// Releases the run's converter on every way out of Run.
struct ConverterHolder {
    // Stopped, emptied and released when Run leaves, even by a throw.
    IAVConverter* converter = nullptr;
    ~ConverterHolder()
    {
        if (converter) {
            converter->Stop(1);
            converter->ClearTasks();
            converter->Release();
        }
    }
};

// spumux writes "<result>.part" and renames it when it is done; a file
// not there yet counts as nothing written, without reporting an error.
int64_t WrittenSoFar(const std::string& result)
{
    struct stat info {};
    std::string partial = result + ".part";
    // The ".part" file is checked first, so progress follows spumux while it writes; after the
    // rename the finished file is measured.
    if (stat(partial.c_str(), &info) == 0 || stat(result.c_str(), &info) == 0)
        return static_cast<int64_t>(info.st_size);
    return 0;
}

} // namespace

CSpumux::CSpumux(IAVManager* manager) : manager_(manager)
{
    if (!manager_)
        Fail(KALVO_ERR_BAD_POINTER, "Bad pointer");
    // Each run's log is appended to this one file in the log folder.
    logPath_ = GetLogFolder() + "spumux.log";
}

CSpumux::~CSpumux()
{
    Reset();
}

void CSpumux::Clear()
{
    worker_.reset();
    tasks_.clear();
    description_.Reset();
    intermediate_.RemoveAll();
    resultFiles_.RemoveAll();
    status_ = ModuleStatus{};
    if (log_) {
        log_->Release();
        log_ = nullptr;
    }
}

bool CSpumux::AddTask(ConversionResults& results, const std::vector<SpumuxMenuTask>& menus, IProfile* profile)
{
    try {
        // Clear empties the temp file sets and earlier tasks, so a second AddTask replaces the
        // first list instead of adding to it.
        Clear();
        uint32_t number = 0;
        for (const SpumuxMenuTask& menu : menus) {
            SpumuxTask task;
            task.source = menu.source;
            // Numbers are 1-based and fix each task's slot in the progress range: task n covers
            // (n-1)*weight up to n*weight.
            task.key = menu.key.empty() ? menu.source : menu.key;
            task.result = resultFiles_.MakeTempFileName(".vob", false);
            task.number = ++number;
            task.noSubpicture = menu.noSubpicture;
            if (task.result.empty())
                Fail(KALVO_ERR_FAILED, "Err: Create temp file failed");
            if (!menu.noSubpicture) {
                task.converted = intermediate_.MakeTempFileName(".mpg", false);
                // description_ is refilled for each menu and saved to that menu's own XML right
                // away, so later menus don't change earlier files.
                FillSpuDescription(menu.buttons, &description_);
                std::string xml = intermediate_.MakeTempFileName(".xml", false);
                if (task.converted.empty() || xml.empty())
                    Fail(KALVO_ERR_FAILED, "Err: Create temp file failed");
                if (!SaveSpuDescription(description_, xml))
                    Fail(KALVO_ERR_FAILED, "Err: Call function failed");
                // The leading space lets MultiplexMenu append this string straight after the
                // quoted program. tvStandard 1 selects -x1; any other value selects -x2.
                task.arguments = " " + QuoteArgument("-i" + task.converted) + " " + QuoteArgument("-o" + task.result) +
                                 (menu.tvStandard == 1 ? " -x1" : " -x2") + " " + QuoteArgument(xml);
            } else {
                // Without subpictures the converter writes the ".vob" itself and no spumux step
                // runs.
                task.converted = task.result;
            }
            auto entry = results.find(task.key);
            // Only a key already in the map is redirected; a menu whose key is missing adds no
            // entry.
            if (entry != results.end())
                entry->second = task.result;
            tasks_.push_back(task);
        }
        profile_ = profile;
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

bool CSpumux::Start()
{
    try {
        // A start without tasks is refused, so Run's per-task weight never divides by zero this
        // way.
        if (tasks_.empty())
            Fail(KALVO_ERR_FAILED, "War: Converter tasked queue null");
        if (log_)
            log_->Release();
        // Any log left open from an earlier start is released first, so each start holds exactly
        // one stream.
        log_ = OpenLogForAppend(logPath_.c_str());
        StartWorker(WORKER_SPUMUX);
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

bool CSpumux::Cancel()
{
    try {
        RequestCancelAndWait(std::chrono::milliseconds(500));
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

int32_t CSpumux::WorkLoop(uint32_t)
{
    // Gives the worker thread a signal stack for the crash handler for the length of the run.
    ThreadCrashStack crashStack;
    return Run() ? 1 : 0;
}

void CSpumux::FailLocked(uint32_t error, const std::string& message)
{
    // Under lock_: the intermediates are emptied and the failure recorded before the throw unwinds
    // to Run's catch.
    MutexLocker lock(lock_);
    intermediate_.RemoveAll();
    MarkFailedLocked(error, message);
    Fail(KALVO_ERR_FAILED, message);
}

void CSpumux::Cancelled()
{
    // Like FailLocked, but records no failure of its own; Run's catch then ends the stage.
    MutexLocker lock(lock_);
    intermediate_.RemoveAll();
    Fail(KALVO_ERR_FAILED, "War: Cancel Spumux");
}

void CSpumux::WriteLog(const std::string& text)
{
    if (log_)
        log_->Write(text.data(), static_cast<uint32_t>(text.size()));
}

void CSpumux::ConvertMenu(IAVConverter* converter, const SpumuxTask& task, size_t k, double weight)
{
    int number = static_cast<int>(k + 1);
    // For example, with 4 tasks the weight is 25; task 2 at 50% shows 25 + 25*0.5*4/5 = 35.
    double base = (task.number - 1) * weight;
    // Cancelling is checked before adding the task, before starting it and on every 100 ms poll.
    if (status_.state == MODULE_CANCELLING)
        Cancelled();
    const std::string cause = "\nthe converter could not convert " + task.source;
    if (converter->AddTask(task.source.c_str(), task.converted.c_str(), profile_, 0, 0) < 0)
        FailLocked(SPUMUX_FAILED, StringFormat("Err: Spumux add menu converter %d task failed", number) + cause);
    if (status_.state == MODULE_CANCELLING)
        Cancelled();
    if (!converter->Start())
        FailLocked(SPUMUX_FAILED, StringFormat("Err: Spumux start menu converter %d task failed", number));
    for (;;) {
        Sleep100();
        if (status_.state == MODULE_CANCELLING) {
            converter->Stop(1);
            converter->ClearTasks();
            Cancelled();
        }
        // The converter restarts its indexes after ClearTasks: this menu is task 0.
        const ConverterTaskInfo* info = converter->GetTaskInfo(0);
        // A missing record counts as a failure too, and the converter's reason is appended only
        // when it is non-empty.
        if (!info || info->state == kTaskFailed || info->state == kTaskAborted) {
            // The converter's own reason names what it could not read (a
            // source cut short under it, a damaged picture).
            const char* why = converter->GetTaskReason(0);
            FailLocked(SPUMUX_FAILED, StringFormat("Err: Spumux menu converter %d task failed", number) + cause +
                                          (why && *why ? std::string("\n") + why : std::string()));
        }
        if (info->state == kTaskFinished)
            break;
        status_.progress = base + weight * (info->progress / 100.0) * 4.0 / 5.0;
    }
    status_.progress = base + weight * 4.0 / 5.0;
    // Emptying the converter here keeps the next menu at task index 0.
    converter->ClearTasks();
}

void CSpumux::MultiplexMenu(const SpumuxTask& task, size_t k, double weight)
{
    int number = static_cast<int>(k + 1);
    double base = (task.number - 1) * weight;
    int64_t convertedSize = GetFileSize(task.converted.c_str());
    // A missing or empty conversion is caught here, before spumux would fail on it.
    if (convertedSize <= 0)
        FailLocked(SPUMUX_FAILED, "Err: Spumux Menu converter file error");
    std::string folder = toolFolder_.empty() ? GetModuleFolder() : KalvoBased::include_trailing_backslash(toolFolder_);
    std::string program = folder + kSpumuxProgram;
    // A name that exists but cannot be run (no run bit, a dangling link)
    // would only fail once started.
    if (access(program.c_str(), X_OK) != 0)
        FailLocked(SPUMUX_TOOL_MISSING, StringFormat("Err: Spumux %d error, spumux.exe file not exist", 0) +
                                            "\nspumux cannot be run: " + program + ": " + strerror(errno));
    if (status_.state == MODULE_CANCELLING)
        Cancelled();
    std::string command = QuoteArgument(program) + task.arguments;
    // Moves to the end so this menu's section follows what earlier runs wrote; the child is also
    // handed the log for its output.
    if (log_)
        log_->Seek(log_->GetSize(), 0);
    WriteLog("\nSpumux " + std::to_string(task.number) + "\n");
    std::unique_ptr<CSubProcessRunner> child;
    try {
        child = std::make_unique<CSubProcessRunner>(command.c_str(), log_);
    } catch (const CBaseException& e) {
        WriteLog(e.message() + "\n");
        // A child that cannot be started has its reason logged, then fails the task like any other
        // spumux failure.
        FailLocked(SPUMUX_FAILED, StringFormat("Err: Spumux menu spumux %d task failed", number) +
                                      "\nspumux could not be started: " + program + ": " + e.message());
    }
    for (;;) {
        bool running = child->PollSubProcess();
        // The poll result is taken before the cancel check, so a cancel always kills the child,
        // even one that has just finished.
        if (status_.state == MODULE_CANCELLING) {
            child->KillSubProcess();
            WriteLog("Force Cancel!\n");
            Cancelled();
        }
        if (!running) {
            // Any state but success fails the task, with the signal that killed the child and its
            // failure text appended when present.
            if (child->State() != SUBPROCESS_SUCCEEDED) {
                const std::string killed = child->SignalText("spumux");
                const std::string cause = child->FailureText();
                FailLocked(SPUMUX_FAILED, StringFormat("Err: Spumux menu spumux %d task failed", number) +
                                              (killed.empty() ? "" : "\n" + killed) +
                                              (cause.empty() ? "" : "\nspumux: " + cause));
            }
            break;
        }
        // The 4096 bytes of slack keep the ratio below 1 for a typical result. Once it reaches 1
        // it is held at 0.9 until spumux exits. For example, 500000 of 1000000 bytes gives 0.498;
        // with weight 25 on task 2 that shows 25 + 20 + 2.49 ≈ 47.5.
        double ratio = static_cast<double>(WrittenSoFar(task.result)) / (convertedSize + 4096);
        if (ratio >= 1.0)
            ratio = 0.9;
        status_.progress = base + weight * 4.0 / 5.0 + weight * ratio / 5.0;
        Sleep100();
    }
}

bool CSpumux::Run()
{
    ConverterHolder holder;
    try {
        holder.converter = CreateAVConverter(manager_);
        if (!holder.converter)
            FailLocked(SPUMUX_FAILED, "Bad pointer");
        // One mode, one core and one process: menus are converted one at a time, each as task 0.
        holder.converter->SetRunMode(1);
        holder.converter->SetCpuCores(1);
        holder.converter->SetMaxProcesses(1);
        // Each task gets an equal share of the 0 to 100 progress range.
        double weight = 100.0 / static_cast<double>(tasks_.size());
        for (size_t k = 0; k < tasks_.size(); ++k) {
            const SpumuxTask& task = tasks_[k];
            ConvertMenu(holder.converter, task, k, weight);
            if (!task.noSubpicture)
                MultiplexMenu(task, k, weight);
            // Snaps progress to the end of the task's share, e.g. 25, 50, 75 and 100 for 4 tasks.
            status_.progress = task.number * weight;
        }
        intermediate_.RemoveAll();
        // Intermediates are dropped only after every menu is done, since each spumux step reads
        // its menu's converted file.
        FinishUnlessCancelled();
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    // Whatever ended the run, a stage still marked running would be polled
    // for ever.
    EndFailed(SPUMUX_FAILED);
    return false;
}

} // namespace AVBased
