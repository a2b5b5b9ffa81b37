#include "cauthor.h"

#include "base_exception.h"
#include "crash_dump.h"
#include "command_line.h"
#include "cutils.h"
#include "file_replace.h"
#include "kalvo_log.h"
#include "tessar.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>

using KalvoBased::MutexLocker;
using KalvoBased::StringFormat;

namespace AVBased {

namespace {

const char* const kSource = "DVD\\CAuthor";
const char* const kForceCancel = "Force Cancel!\n";

[[noreturn]] void Fail(const std::string& message)
{
    KALVO_THROW(KALVO_ERR_FAILED, message, kSource);
}

// Less room than this on the disk of a failed disc means it ran out.
constexpr uint64_t kFullBelow = 4u << 20;

// "" unless the disk `folder` is on (or would be) has next to no room left;
// then a sentence naming the disk, by where it is mounted, and the folder.
std::string FullDiskText(const std::string& folder)
{
    std::string on = folder;
    struct stat st;
    while (stat(on.c_str(), &st) != 0 && on.find('/') != std::string::npos)
        on = on.substr(0, on.find_last_of('/')).empty() ? "/" : on.substr(0, on.find_last_of('/'));
    struct statvfs disk;
    if (statvfs(on.c_str(), &disk) != 0 || uint64_t(disk.f_bavail) * disk.f_frsize >= kFullBelow)
        return std::string();
    // The mount point: the last folder upwards on the same device.
    std::string mount = on;
    for (std::string up = mount; up != "/";) {
        up = up.substr(0, up.find_last_of('/'));
        if (up.empty())
            up = "/";
        struct stat above;
        if (stat(up.c_str(), &above) != 0 || above.st_dev != st.st_dev)
            break;
        mount = up;
    }
    return "The disk " + mount + " is full: there is no room to write the disc to " + folder;
}

void Sleep100()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

bool PathExists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

bool IsEmptyFolder(const std::string& path)
{
    DIR* dir = opendir(path.c_str());
    if (!dir)
        return false;
    bool empty = true;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") {
            empty = false;
            break;
        }
    }
    closedir(dir);
    return empty;
}

} // namespace

CAuthor::CAuthor()
{
    logPath_ = GetLogFolder() + "author.log";
    toolFolder_ = GetModuleFolder();
}

CAuthor::~CAuthor()
{
    Reset();
}

int32_t CAuthor::WorkLoop(uint32_t /*kind*/)
{
    ThreadCrashStack crashStack;
    return Run() ? 0 : 1;
}

void CAuthor::ReleaseLog()
{
    if (log_) {
        log_->Release();
        log_ = nullptr;
    }
}

void CAuthor::Clear()
{
    ReleaseLog();
    worker_.reset();
    desc_.Clear();
    tempFiles_.RemoveAll();
    tasks_.clear();
    arguments_.clear();
    xmlPath_.clear();
    status_ = ModuleStatus{};
    sourceSize_ = 0;
    outputStarted_ = false;
}

bool CAuthor::AddTask(const DiscProjectData* project, const ConversionResults& results, IProfile* profile,
                      const char* outputFolder, uint8_t keepFolder)
{
    try {
        Clear();
        if (!project || !profile || !outputFolder)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        uint8_t standard = ReadTvStandard(profile);
        outputFolder_ = outputFolder;

        if (!project->titles)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        if (results.empty())
            Fail("War: Author dvd-source list null");
        sourceSize_ = 0;
        for (const UsedSource& source : UsedSources(*project)) {
            const std::string* found = FindMenuVideo(results, source.key, source.seix);
            if (!found)
                Fail(StringFormat("War: Author specify source file=%s not exist", source.seix.c_str()));
            int64_t size = GetFileSize(found->c_str());
            if (size <= 0)
                Fail("Err: Call function failed");
            sourceSize_ += static_cast<uint64_t>(size);
        }

        xmlPath_ = tempFiles_.MakeTempFileName(".xml", false);
        if (xmlPath_.empty())
            Fail("War: Create temp file failed");
        std::string text;
        try {
            desc_.Build(project, results, profile, standard, outputFolder_);
            text = desc_.FormatXml();
        } catch (const CBaseException&) {
            // The caller keeps the description's own reason (too many titles,
            // a missing video, ...), which says more than that it failed.
            KALVO_LOG(KALVO_LOG_ERROR, "War: Set author-xml data failed");
            throw;
        }
        try {
            KalvoBased::WriteFileReplacing(KalvoBased::utf8_to_ansi(xmlPath_.c_str()), text, kSource);
        } catch (const CBaseException&) {
            KALVO_LOG(KALVO_LOG_ERROR, "Err: Write xml=%s failed", xmlPath_.c_str());
            Fail(StringFormat("War: Save data to %s xml file error", xmlPath_.c_str()));
        }
        arguments_ = " " + QuoteArgument("-x" + xmlPath_);
        tasks_.emplace_back();
        if (!keepFolder)
            tempFiles_.Add(outputFolder_.c_str());
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

bool CAuthor::Start()
{
    try {
        if (arguments_.empty() || tasks_.empty())
            Fail("War: DVD author task queue null");
        ReleaseLog();
        log_ = OpenLogForAppend(logPath_.c_str());
        StartWorker(WORKER_AUTHOR);
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

bool CAuthor::Cancel()
{
    try {
        RequestCancelAndWait(std::chrono::milliseconds(500));
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

bool CAuthor::Run()
{
    try {
        for (;;) {
            AuthorTask* task = NextTask();
            if (!task)
                break;
            if (status_.state == MODULE_CANCELLING) {
                MutexLocker guard(lock_);
                if (task->state == SUBPROCESS_RUNNING)
                    StopChild(task, kForceCancel);
                Fail("War: Cancel!");
            }
            if (task->state == SUBPROCESS_RUNNING) {
                task->child->PollSubProcess();
                task->state = task->child->State();
                UpdateProgress(task);
                Sleep100();
                Sleep100();
            } else {
                StartChild(task);
                UpdateProgress(task);
                Sleep100();
            }
        }
        FinishUnlessCancelled();
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    EndFailed(AUTHOR_TOOL_FAILED);
    // A DVD folder that dvdauthor began is incomplete: remove it all. The
    // removal clears the pending error, so the reason is kept around it.
    {
        KalvoBased::PendingErrorKeeper keep;
        RemovePartialOutput();
    }
    return false;
}

AuthorTask* CAuthor::NextTask()
{
    for (AuthorTask& task : tasks_) {
        switch (task.state) {
        case 2:
        case SUBPROCESS_KILLED:
        case SUBPROCESS_FAILED:
            FailTask(&task);
            break;
        case SUBPROCESS_SUCCEEDED:
            task.child.reset();
            continue;
        default:
            return &task;
        }
    }
    return nullptr;
}

void CAuthor::FailTask(AuthorTask* task)
{
    std::string message = StringFormat("Err: Author %d sub process error", task->number);
    {
        MutexLocker guard(lock_);
        std::string cause = task->child ? task->child->FailureText() : std::string();
        // A child killed from outside (the memory killer, a user's kill) is
        // named so: it said nothing of its own.
        const std::string killed = task->child ? task->child->SignalText("dvdauthor") : std::string();
        if (!killed.empty())
            message = StringFormat("Err: Author %d: ", task->number) + killed;
        // Before the partial disc is removed, which frees the room: dvdauthor
        // itself reports a full disk as "Error 0 -- Success".
        const std::string full = FullDiskText(outputFolder_);
        if (!full.empty())
            message += "\n" + full;
        if (!cause.empty())
            message += "\ndvdauthor: " + cause;
        StopChild(task, nullptr);
        // Pollers see the failure only once the half-made disc is gone.
        {
            KalvoBased::PendingErrorKeeper keep;
            RemovePartialOutput();
        }
        MarkFailedLocked(AUTHOR_TOOL_FAILED, message);
    }
    Fail(message);
}

void CAuthor::StartChild(AuthorTask* task)
{
    MutexLocker guard(lock_);
    std::string program = toolFolder_ + kDvdauthorProgram;
    if (access(program.c_str(), X_OK) != 0) {
        std::string message = StringFormat("Err: Author %d error, author.exe file not exist", status_.step) +
                              "\ndvdauthor cannot be run: " + program + ": " + strerror(errno);
        MarkFailedLocked(AUTHOR_TOOL_MISSING, message);
        Fail(message);
    }
    // dvdauthor adds a title set to a folder that already holds a disc, so it
    // only ever writes into a folder that is new (or empty).
    if (PathExists(outputFolder_)) {
        if (!IsEmptyFolder(outputFolder_)) {
            std::string message = StringFormat("War: Author output folder=%s is not empty", outputFolder_.c_str());
            MarkFailedLocked(AUTHOR_TOOL_FAILED, message);
            Fail(message);
        }
        rmdir(outputFolder_.c_str());
    }
    try {
        outputStarted_ = true;
        if (log_)
            log_->Seek(log_->GetSize(), 0);
        task->child = std::make_unique<CSubProcessRunner>((QuoteArgument(program) + arguments_).c_str(), log_);
        task->state = SUBPROCESS_RUNNING;
    } catch (const CBaseException& e) {
        KALVO_LOG(KALVO_LOG_ERROR, "%s", e.message().c_str());
        std::string message = StringFormat("Err: Author %d error, start sub process failed", status_.step) +
                              "\ndvdauthor could not be started: " + e.message();
        MarkFailedLocked(AUTHOR_TOOL_FAILED, message);
        Fail(message);
    }
}

void CAuthor::StopChild(AuthorTask* task, const char* note)
{
    if (!task->child)
        return;
    task->child->KillSubProcess();
    if (note && log_)
        log_->Write(note, static_cast<uint32_t>(strlen(note)));
    task->child.reset();
}


void CAuthor::UpdateProgress(AuthorTask* task)
{
    if (task->state == SUBPROCESS_FAILED || task->state == SUBPROCESS_KILLED)
        FailTask(task);
    double written = PathExists(outputFolder_) ? static_cast<double>(GetFolderSize(outputFolder_.c_str())) : 0.0;
    double progress = sourceSize_ > 0 ? written / static_cast<double>(sourceSize_) * 100.0 : 0.0;
    // Navigation files and packs push the written size past the sources; only
    // the end of the run means done.
    status_.progress = std::clamp(progress, 1.0, 99.0);
}

void CAuthor::RemovePartialOutput()
{
    if (outputStarted_ && !outputFolder_.empty())
        RemovePath(outputFolder_.c_str());
    outputStarted_ = false;
}

} // namespace AVBased
