/*
 * Runs an engine DVD job from a project file. It loads the creator from the manager, creates and
 * starts it on the project, then polls its status every 200 ms, copying stage, burn step and
 * progress into the task record until the creator stops running. The creator's end state picks
 * finished, failed or aborted, and a failure's engine error is mapped to the record's codes using
 * the project's createMode. Once the creator is obtained, it is released on every return path.
 */
#include "dvd_job.h"

#include "dravik.h"
#include "kalvo_log.h"
#include "mastrel.h"
#include "task_record.h"
#include "xml_document.h"

#include <chrono>
#include <thread>
#include <tinyxml.h>

namespace Brio {

namespace {

// The record's error codes, as the progress dialog names them.
constexpr uint16_t JOB_MISSING_FILES = 2;
constexpr uint16_t JOB_VIDEO = 3;
constexpr uint16_t JOB_MENU = 4;
constexpr uint16_t JOB_DVD_STRUCTURE = 5;
constexpr uint16_t JOB_IMAGE = 6;
constexpr uint16_t JOB_BURN = 8;

// An unreadable file yields 0, and a missing BaseInfo element or createMode attribute leaves mode
// at 0, so DvdJobError treats it as a burn job.
uint32_t ProjectCreateMode(const std::string& path)
{
    TiXmlDocument document;
    std::string why;
    if (!KalvoBased::LoadXmlDocument(&document, path, &why))
        return 0;
    TiXmlElement* base = TiXmlHandle(&document).FirstChild("ProjectConfigure").FirstChild("BaseInfo").ToElement();
    int mode = 0;
    if (base)
        base->QueryIntAttribute("createMode", &mode);
    return static_cast<uint32_t>(mode);
}

// Logs the pending exception's message, stores the record error and returns kTaskFailed, so
// callers can return its result directly.
uint32_t FailJob(ConverterTaskInfo* info, uint16_t error, const char* what)
{
    KALVO_LOG(KALVO_LOG_ERROR, "DVD job: %s: %s", what, GetKalvoException()->GetMessage());
    Publish(&info->error, error);
    return kTaskFailed;
}

} // namespace

// Codes 2 and 4 depend on the stage. For example, error 4 in stage 3 becomes JOB_DVD_STRUCTURE,
// while error 4 in stage 1 stays 4. Error 15 gives JOB_IMAGE for createMode 1 or 2 and JOB_BURN
// otherwise.
uint16_t DvdJobError(uint16_t error, uint8_t stage, uint32_t createMode)
{
    switch (error) {
    case 2:
        return (stage == 2 || stage == 3) ? JOB_MISSING_FILES : error;
    case 4:
        return stage == 2 ? JOB_MENU : stage == 3 ? JOB_DVD_STRUCTURE : error;
    case 12:
        return JOB_VIDEO;
    case 13:
        return JOB_MENU;
    case 14:
        return JOB_DVD_STRUCTURE;
    case 15:
        return (createMode == 1 || createMode == 2) ? JOB_IMAGE : JOB_BURN;
    default:
        return error; // 3, 6, 7, 8 and anything unknown
    }
}

bool IsProjectFile(const std::string& path)
{
    TiXmlDocument document;
    std::string why;
    return KalvoBased::LoadXmlDocument(&document, path, &why) && document.RootElement() &&
           document.RootElement()->ValueStr() == "ProjectConfigure";
}

uint32_t RunDvdJob(IAVManager* manager, const std::string& project, ConverterTaskInfo* info,
                   const std::atomic<bool>& cancel)
{
    auto* creator = manager ? static_cast<AVBased::IMastrel*>(manager->QueryModule("IVantor")) : nullptr;
    if (!creator)
        return FailJob(info, JOB_MISSING_FILES, "the engine could not be loaded");
    if (!creator->Create(project.c_str()) || !creator->Start()) {
        uint32_t state = FailJob(info, JOB_DVD_STRUCTURE, "the job could not be started");
        creator->Release();
        return state;
    }
    Publish(&info->state, uint32_t(kTaskRunning));
    bool cancelAsked = false;
    const AVBased::CreatorStatus* status = creator->GetStatus();
    while (status->state == AVBased::CREATOR_RUNNING) {
        // cancelAsked only becomes true when Cancel accepts, so a refused request is sent again on
        // later polls.
        if (cancel.load() && !cancelAsked)
            cancelAsked = creator->Cancel(); // refused while a disc is written
        Publish(&info->stage, status->stage);
        Publish(&info->burnStep, status->burnStep);
        PublishProgress(info, status->progress);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        status = creator->GetStatus();
    }
    // The job's own end decides: a cancel that came after the job had
    // finished, or while a burn that cannot stop ran on to its end, changes
    // nothing of what was made.
    uint32_t state = kTaskAborted;
    if (status->state == AVBased::CREATOR_FINISHED) {
        PublishProgress(info, 100.0);
        state = kTaskFinished;
    } else if (status->state == AVBased::CREATOR_FAILED) {
        // The loop stops before publishing the last poll, so the failing stage and progress are
        // copied here.
        Publish(&info->stage, status->stage);
        Publish(&info->burnStep, status->burnStep);
        PublishProgress(info, status->progress);
        // The project file is read again only on failure, to fetch createMode.
        state = FailJob(info, DvdJobError(status->error, status->stage, ProjectCreateMode(project)),
                        "the job failed");
    }
    creator->Release();
    return state;
}

} // namespace Brio
