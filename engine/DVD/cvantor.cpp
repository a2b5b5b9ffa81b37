/*
 * Runs a DVD job as a row of stages (video conversion, menu subpictures, authoring and, for create
 * modes 1 to 6, a burn) on one creator worker thread. Create loads the project, refuses anything a
 * later stage would refuse, makes the folders and picks the burn type. Start launches the worker,
 * and WorkLoop then polls the current stage every 100 ms: it starts the stage when it has not
 * started, moves on when it is finished, mirrors its progress into status_ and turns a failure
 * into a thrown reason. Cancel, Stop and Teardown mark the job cancelled under lock_ and wait for
 * the worker, which hands the cancel on to the running stage. results_ maps each source or menu
 * key to its output and is passed from stage to stage.
 */
#include "cvantor.h"

#include "base_exception.h"
#include "crash_dump.h"
#include "cutils.h"
#include "held_files.h"
#include "idevice.h"
#include "kalvo_log.h"
#include "tessar.h"
#include "xml_guard.h"

#include <cctype>
#include <chrono>
#include <cstring>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

using KalvoBased::MutexLocker;
using KalvoBased::StringFormat;

namespace AVBased {

namespace {

// Source tag given with every error thrown from this file.
const char* const kSource = "DVD\\CVantor";

// Never returns: callers rely on the throw, so nothing after a Fail call runs.
[[noreturn]] void Fail(int32_t code, const std::string& message)
{
    KALVO_THROW(code, message, kSource);
}

// The poll interval of WorkLoop, used both between status reads and while a burn refuses to be
// cancelled.
void Sleep100()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// Null and "" both count as empty.
bool Empty(const char* text)
{
    return !text || !*text;
}

// dvdauthor takes a two-letter code only; a longer one overflows its buffer.
void CheckLanguage(const char* language, const std::string& where)
{
    // No language is allowed; otherwise it must be exactly two letters, so "en" passes and "eng"
    // or "e1" fail. The cast keeps bytes above 127 valid for isalpha.
    if (!Empty(language) && !(strlen(language) == 2 && isalpha(static_cast<unsigned char>(language[0])) &&
                              isalpha(static_cast<unsigned char>(language[1]))))
        Fail(KALVO_ERR_FAILED, StringFormat("War: Vantor menu language=\"%s\" of %s is not a two-letter code",
                                            KalvoBased::EchoValue(language).c_str(), where.c_str()));
}

// The menu pages the subpicture stage will make: their three pictures and
// their buttons' corners.
void CheckMenuPages(const DiscMenuPGC* pgcs, uint8_t count, const std::string& where)
{
    // A page without seixPath is skipped, as AppendMenuTasks skips it, so only the pages that will
    // be built are checked.
    for (uint8_t i = 0; i < count; ++i) {
        const DiscMenuPGC& pgc = pgcs[i];
        if (Empty(pgc.seixPath))
            continue;
        const std::string page = StringFormat("<MenuPGC> %d of %s", i + 1, where.c_str());
        // Each of the three pictures must be named and readable by this process.
        for (const char* picture : {pgc.norPath, pgc.helPath, pgc.selPath})
            if (Empty(picture) || access(picture, R_OK) != 0)
                Fail(KALVO_ERR_FAILED, StringFormat("War: Vantor button picture=%s of %s not exist",
                                                    picture ? picture : "", page.c_str()));
        // A null buttons array means no button is checked, whatever buttonCount says.
        for (uint8_t b = 0; b < pgc.buttonCount && pgc.buttons; ++b) {
            const DiscButton& button = pgc.buttons[b];
            // Equal corners pass; x0=10 with xd=5 fails.
            if (button.xd < button.x0 || button.yd < button.y0)
                Fail(KALVO_ERR_FAILED,
                     StringFormat("War: Vantor <Button> %d of %s: its corner xd=%u yd=%u lies before x0=%u y0=%u",
                                  b + 1, page.c_str(), button.xd, button.yd, button.x0, button.y0));
        }
    }
}

// A null array or a count of zero or less holds nothing.
bool Holds(const uint32_t* values, int32_t count, uint32_t value)
{
    for (int32_t i = 0; values && i < count; ++i) {
        if (values[i] == value)
            return true;
    }
    return false;
}


} // namespace

CVantor::CVantor(IAVManager* manager) : manager_(manager)
{
    // A null manager throws before any part is made.
    if (!manager_)
        Fail(KALVO_ERR_BAD_POINTER, "Bad pointer");
    lock_ = KalvoBased::mutex_init();
    videoConverter_ = std::make_unique<CVideoConverter>(manager_);
    spumux_ = std::make_unique<CSpumux>(manager_);
    author_ = std::make_unique<CAuthor>();
    pattern_ = std::make_unique<CQXDvdPattern>();
    burnMgr_ = std::make_unique<CDiscBurnMgr>();
    project_ = std::make_unique<CDiscProject>();
    status_ = CreatorStatus{};
}

CVantor::~CVantor()
{
    // Stop cancels and tears the job down first, since the worker uses the parts reset below.
    Stop();
    videoConverter_.reset();
    spumux_.reset();
    author_.reset();
    burnMgr_.reset();
    pattern_.reset();
    project_.reset();
    if (lock_)
        KalvoBased::mutex_destroy(lock_);
}

void CVantor::Release()
{
    delete this;
}

// The parts stay owned by this object. A null or unknown name is caught below, leaving its reason
// pending and returning nullptr.
void* CVantor::GetInterface(const char* name)
{
    try {
        if (!name)
            Fail(KALVO_ERR_BAD_POINTER, "Bad pointer");
        if (strcmp(name, "MastrelProject") == 0)
            return static_cast<IDiscProject*>(project_.get());
        if (strcmp(name, "DiscBurn") == 0)
            return static_cast<IBurnnerMgr*>(burnMgr_.get());
        if (strcmp(name, "DiscPatternTemplate") == 0)
            return static_cast<IDVDPattern*>(pattern_.get());
        Fail(KALVO_ERR_FAILED, StringFormat("War: Dont support %s interface", name));
    }
    KALVO_CATCH_ALL(kSource)
    return nullptr;
}

void CVantor::SetLogFolder(const char* folder)
{
    // A null folder leaves the engine's temp folder as it was.
    if (folder)
        SetEngineTempFolder(KalvoBased::include_trailing_backslash(folder));
}

bool CVantor::Create(const char* projectFile)
{
    try {
        // Whatever an earlier job left (worker, burner, job folder, profile) is gone before the
        // new project loads.
        Teardown();
        if (!projectFile)
            Fail(KALVO_ERR_BAD_POINTER, "Bad pointer");
        // The loader's own pending message is added on the line after ours.
        if (!project_->Load(projectFile)) {
            const char* why = GetKalvoException()->GetMessage();
            Fail(KALVO_ERR_FAILED, StringFormat("War: Load Vantor project file=%s failed", projectFile) +
                                       (why && *why ? std::string("\n") + why : std::string()));
        }
        view_ = project_->GetProjectData();
        if (!view_)
            Fail(KALVO_ERR_BAD_POINTER, "Bad pointer");
        if (Empty(view_->outPutPath))
            Fail(KALVO_ERR_FAILED, "War: Dont specify temp file path");
        // Everything a later stage would refuse is refused now, before hours
        // of encoding, each with its own reason.
        CheckJob();

        timeStamp_ = MakeTimeStampName();
        // With no disc label, the job name comes from a second call, apart from timeStamp_.
        jobName_ = Empty(view_->discLable) ? MakeTimeStampName() : std::string(view_->discLable);
        std::string output = KalvoBased::include_trailing_backslash(view_->outPutPath);
        // The work folder is the output folder, with a trailing separator, followed by the
        // timestamp; only the output folder itself is made here.
        workFolder_ = output + timeStamp_;
        MakeOutputFolder(view_->outPutPath);

        // The job's temporary files lie outside the output folder, in a job
        // folder that a later job removes should this one be killed.
        jobFolder_.Create(timeStamp_);
        SetLogFolder(jobFolder_.Path().c_str());

        uint32_t mode = view_->createMode;
        static const uint32_t kBurnTypes[7] = {0, BURN_MAKE_IMAGE, BURN_MAKE_IMAGE, BURN_FOLDER,
                                               BURN_FOLDER_BY_IMAGE, BURN_FOLDER, BURN_FOLDER_BY_IMAGE};
        static const uint8_t kKeepFolder[7] = {1, 0, 1, 0, 0, 1, 1};
        // Both tables are indexed by mode, which CheckJob has limited to 0..6. Mode 3, for
        // example, gives BURN_FOLDER, does not keep the folder, gets a burner and runs four
        // stages.
        if (mode >= 1 && mode <= 6) {
            burner_ = burnMgr_->CreateBurnner(Empty(view_->cdRomName) ? nullptr : view_->cdRomName);
            if (!burner_)
                Fail(KALVO_ERR_BAD_POINTER, "Bad pointer");
        }
        stages_[0] = STAGE_VIDEO;
        stages_[1] = STAGE_MENU;
        stages_[2] = STAGE_AUTHOR;
        stages_[3] = STAGE_BURN;
        // With mode 0 the burn slot is filled but never reached, and no burner exists.
        stageCount_ = mode == 0 ? 3 : 4;
        currentStage_ = 0;
        keepFolder_ = kKeepFolder[mode];
        burnType_ = kBurnTypes[mode];
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    KalvoBased::PendingErrorKeeper keep;
    Teardown();
    return false;
}

void CVantor::CheckJob()
{
    // Refuses everything a later stage would refuse, one throw per check. It also sets profile_
    // and tvStandard_, which the stages use later.
    uint32_t mode = view_->createMode;
    if (view_->titleCount > 99)
        Fail(KALVO_ERR_FAILED, StringFormat("Err: DVD support max title count = 99, curent title count = %d",
                                            static_cast<int>(view_->titleCount)));
    if (mode > 6)
        Fail(KALVO_ERR_FAILED, StringFormat("War: Unknow Vantor mode=%d", static_cast<int>(mode)));
    if (view_->menumode > 2)
        Fail(KALVO_ERR_FAILED, StringFormat("War: Vantor menu mode=%u unknown (0, 1 or 2)", view_->menumode));
    if (view_->navMode > 3)
        Fail(KALVO_ERR_FAILED, StringFormat("War: Vantor title end navigation=%u unknown (0 to 3)", view_->navMode));
    const char* outputPath = view_->outPutPath;
    // outPutPath is not empty here, since Create checked it; a backslash anywhere in it refuses
    // the job.
    if (strchr(outputPath, '\\'))
        Fail(KALVO_ERR_FAILED, StringFormat("War: Vantor output folder=%s: a folder name holding '\\' "
                                            "cannot be used for a DVD job",
                                            outputPath));

    // The profile: its file, its TV standard and an audio rate DVD-Video has.
    profile_ = CreateProfile();
    // profile_ is released in Teardown, even when a check below throws.
    if (!profile_)
        Fail(KALVO_ERR_BAD_POINTER, "Bad pointer");
    const char* profilePath = view_->profilePath ? view_->profilePath : "";
    // access is tried first, so that errno can say why the file cannot be read before the loader
    // is tried.
    if (access(profilePath, R_OK) != 0)
        Fail(KALVO_ERR_FAILED, StringFormat("War: Vantor profile file=%s cannot be read: %s", profilePath,
                                            strerror(errno)));
    if (!profile_->LoadFromFile(profilePath)) {
        const char* why = GetKalvoException()->GetMessage();
        Fail(KALVO_ERR_FAILED, StringFormat("War: Vantor profile file=%s cannot be loaded", profilePath) +
                                   (why && *why ? std::string("\n") + why : std::string()));
    }
    uint8_t standard = TV_UNKNOWN;
    // A throw from ReadTvStandard counts as an unknown standard, so both cases end in the same
    // message.
    try {
        standard = ReadTvStandard(profile_);
    } catch (const CBaseException&) {
    }
    if (standard == TV_UNKNOWN)
        Fail(KALVO_ERR_FAILED, StringFormat("War: Vantor profile file=%s names no TV standard (PAL or NTSC)",
                                            profilePath));
    tvStandard_ = standard;
    IAudioSettings* audio = profile_->GetAudioSettings();
    // Missing audio settings give a rate of 0, which is refused.
    int32_t rate = audio ? audio->GetSampleRate() : 0;
    if (rate != 48000 && rate != 96000)
        Fail(KALVO_ERR_FAILED, StringFormat("War: DVD audio sample rate=%d Hz not supported", rate));

    // Titles, menu languages, pictures and buttons the later stages would
    // refuse after the encoding.
    CheckLanguage(view_->vmgmLanguage, "<VMGM>");
    for (uint8_t t = 0; t < view_->titleCount; ++t) {
        const DiscTitle& title = view_->titles[t];
        const std::string where = StringFormat("<SubTitle> %d", t + 1);
        // A title with no program chain would give no video task in BuildVideoTasks.
        if (title.titlePgcCount == 0)
            Fail(KALVO_ERR_FAILED, StringFormat("War: Vantor %s has no title program chain (<TitlePGC> "
                                                "TitlePGCCount is 0 or missing)",
                                                where.c_str()));
        CheckLanguage(title.menuLanguage, where + " <TitleMenu>");
        // Same condition as BuildMenuTasks, so only the title menu pages that will be built are
        // checked.
        if (view_->menumode == 2 && CMenuManager::BuildsTitleMenuPages(*view_, title))
            CheckMenuPages(title.menuPgcs, title.menuPgcCount, where + " <TitleMenu>");
    }
    // The VMGM pages are checked in menu modes 1 and 2, as BuildMenuTasks builds them.
    if (view_->menumode == 1 || view_->menumode == 2)
        CheckMenuPages(view_->vmgmMenuPgcs, view_->vmgmMenuPgcCount, "<VMGM>");

    // Every button must reach something; the authoring stage would find out
    // only after the encoding.
    CMenuManager navigation;
    if (!navigation.Build(view_)) {
        const char* why = GetKalvoException()->GetMessage();
        // The navigation's own cause comes first, then the pending message.
        std::string cause = navigation.FailureCause().empty() ? (why ? why : "") : navigation.FailureCause();
        Fail(KALVO_ERR_FAILED, "War: Vantor menu navigation cannot be made\n" + cause);
    }

    // A burn needs its drive.
    if (mode >= 3 && mode <= 6) {
        if (Empty(view_->cdRomName))
            Fail(KALVO_ERR_FAILED, StringFormat("War: Vantor create mode=%d burns a disc but names no drive",
                                                static_cast<int>(mode)));
        if (!burnMgr_->GetDeviceByPath(view_->cdRomName))
            Fail(KALVO_ERR_FAILED, StringFormat("War: Vantor drive=%s not found", view_->cdRomName));
    }
}

void CVantor::MakeOutputFolder(const std::string& folder)
{
    // Made piece by piece on '/' only, so nothing is made when a piece fails.
    std::string built = folder[0] == '/' ? "/" : "";
    size_t start = 0;
    // The `<=` takes in the piece after the last '/'. Empty pieces from "//" or a trailing '/' are
    // skipped by `end > start`. "/a/b" makes "/a", then "/a/b".
    while (start <= folder.size()) {
        size_t end = folder.find('/', start);
        if (end == std::string::npos)
            end = folder.size();
        if (end > start) {
            built += folder.substr(start, end - start);
            // Folders that already exist are accepted.
            if (mkdir(built.c_str(), 0755) != 0 && errno != EEXIST)
                Fail(KALVO_ERR_FAILED, StringFormat("War: Vantor output folder=%s cannot be made: %s: %s",
                                                    folder.c_str(), built.c_str(), strerror(errno)));
            built += "/";
        }
        start = end + 1;
    }
    struct stat info {};
    // A file already lying at the path passes mkdir through EEXIST and is refused here.
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        Fail(KALVO_ERR_FAILED, StringFormat("War: Vantor output folder=%s is not a folder", folder.c_str()));
    // The folder must allow both writing and entering.
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        Fail(KALVO_ERR_FAILED, StringFormat("War: Vantor output folder=%s cannot be written: %s", folder.c_str(),
                                            strerror(errno)));
}

bool CVantor::Start()
{
    try {
        // After a Teardown, stageCount_ is 0, so Start fails until a new Create.
        if (currentStage_ >= stageCount_ || !view_)
            Fail(KALVO_ERR_FAILED, "War: Vantor tasked queue null");
        // A job runs once: after its end or a cancel, its stages hold what
        // that run left, and only a new Create starts afresh.
        if (status_.state == CREATOR_RUNNING)
            Fail(KALVO_ERR_FAILED, "War: Vantor job is already running");
        // A Cancel before Start also leaves the job cancelled, which this refuses.
        if (status_.state != CREATOR_IDLE)
            Fail(KALVO_ERR_FAILED, "War: Vantor job has ended; Create it again to run it again");
        worker_.reset();
        worker_ = std::make_unique<CWorkerThread>(this, WORKER_CREATOR);
        // Set before the thread starts, so a poll right after Start sees the job running.
        status_.state = CREATOR_RUNNING;
        worker_->Start();
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

const CreatorStatus* CVantor::GetStatus()
{
    // The job's reason lives on its worker thread; hand it to the caller.
    // A failed worker is at its very end, so the short wait is bounded.
    if (status_.state == CREATOR_FAILED && worker_ && worker_->WaitFinished(std::chrono::seconds(5)))
        GetKalvoException()->SetException(&worker_->LastError());
    return &status_;
}

bool CVantor::Cancel()
{
    try {
        // Only a running erase or write cannot stop; a job that ended there
        // (failed, or finished) has nothing left running.
        if (status_.state == CREATOR_RUNNING && status_.stage == STAGE_BURN &&
            (status_.burnStep == BURN_STEP_ERASE || status_.burnStep == BURN_STEP_BURN))
            Fail(KALVO_ERR_FAILED, "War: Mastrel task cancel failed");
        {
            MutexLocker lock(lock_);
            // WorkLoop sees this state on its next pass and hands the cancel on to the current
            // stage.
            status_.state = CREATOR_CANCELLED;
        }
        // Waits with no time limit; a burn that cannot stop makes this wait for its end.
        JoinWorker();
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

bool CVantor::Stop()
{
    // Stopping says nothing of how the job ended: the caller's pending
    // reason (a failed job's, read just before) is kept.
    KalvoBased::PendingErrorKeeper keep;
    // A refused Cancel during a burn still reaches Teardown, which waits for the burn to end.
    if (status_.state != CREATOR_CANCELLED)
        Cancel();
    Teardown();
    return true;
}

void CVantor::JoinWorker()
{
    // With no worker, there is nothing to wait for.
    if (!worker_)
        return;
    while (!worker_->WaitFinished(std::chrono::milliseconds(100))) {
    }
}

void CVantor::Teardown()
{
    // The worker may still be running a stage: ask it to end and wait for
    // it before anything it uses goes away. A running burn cannot be
    // cancelled, so this waits for its end.
    if (worker_ && !worker_->IsFinished()) {
        {
            MutexLocker lock(lock_);
            status_.state = CREATOR_CANCELLED;
        }
        JoinWorker();
    }
    // The worker has ended by this point, so the parts below are no longer in use.
    worker_.reset();
    videoConverter_->Reset();
    spumux_->Reset();
    author_->Reset();
    if (burner_) {
        burner_->Release();
        burner_ = nullptr;
    }
    if (!jobFolder_.Path().empty()) {
        // The engine's temp folder is cleared only while it still points into this job folder; a
        // different folder set since is left alone.
        if (GetEngineTempFolder() == KalvoBased::include_trailing_backslash(jobFolder_.Path()))
            SetEngineTempFolder("");
        jobFolder_.Remove();
    }
    status_ = CreatorStatus{};
    memset(stages_, 0, sizeof stages_);
    stageCount_ = 0;
    currentStage_ = 0;
    if (profile_) {
        profile_->Release();
        profile_ = nullptr;
    }
    // -1 means no standard has been read.
    tvStandard_ = -1;
    workFolder_.clear();
    jobName_.clear();
    view_ = nullptr;
    keepFolder_ = 0;
    burnType_ = 0;
    results_.clear();
    burnReason_.clear();
}

bool CVantor::CancelStage(uint8_t stage)
{
    // Called by WorkLoop under lock_. A true result means the stage stopped; for the burn, no
    // burner or a refusing burner gives false.
    switch (stage) {
    case STAGE_VIDEO:
        return videoConverter_->Cancel();
    case STAGE_MENU:
        return spumux_->Cancel();
    case STAGE_AUTHOR:
        return author_->Cancel();
    case STAGE_BURN:
        return burner_ && burner_->Cancel();
    default:
        return false;
    }
}

// Our line first, then the stage's own reason after it.
void CVantor::FailWithStageReason(uint8_t stage, const std::string& line)
{
    std::string reason = StageReason(stage);
    Fail(KALVO_ERR_FAILED, reason.empty() ? line : line + "\n" + reason);
}

std::string CVantor::StageReason(uint8_t stage)
{
    switch (stage) {
    case STAGE_VIDEO:
        return videoConverter_->Reason();
    case STAGE_MENU:
        return spumux_->Reason();
    case STAGE_AUTHOR:
        return author_->Reason();
    case STAGE_BURN:
        // For the burn, this is the reason that ReadStage stored when the burn failed.
        return burnReason_;
    default:
        return std::string();
    }
}

ModuleStatus CVantor::ReadStage(uint8_t stage)
{
    switch (stage) {
    case STAGE_VIDEO:
        return videoConverter_->Status();
    case STAGE_MENU:
        return spumux_->Status();
    case STAGE_AUTHOR:
        return author_->Status();
    case STAGE_BURN: {
        ModuleStatus module{};
        // Cleared so that a message pending after GetStatus belongs to this read.
        GetKalvoException()->Clear();
        const BurnnerStatus* burn = burner_ ? burner_->GetStatus() : nullptr;
        if (burn) {
            // A failed burn job keeps its reason (the step, the recorder's
            // message and the drive's answer in words) beside its status.
            if (burn->state == MODULE_FAILED) {
                const char* why = burner_->GetReason();
                // Falls back to the pending message when the burner gives no reason.
                if (!why || !*why)
                    why = GetKalvoException()->GetMessage();
                burnReason_ = why ? why : "";
            }
            // With no burner or no status, the default ModuleStatus is returned.
            module.state = burn->state;
            module.progress = burn->progress;
            module.step = burn->step;
            module.error = burn->error;
        }
        return module;
    }
    default:
        return ModuleStatus{};
    }
}

void CVantor::UpdateStatus(uint8_t stage, const ModuleStatus& module)
{
    if (module.state == MODULE_FAILED) {
        MutexLocker lock(lock_);
        status_.state = CREATOR_FAILED;
        // Keeps the low 16 bits, so 0x12345 becomes 0x2345.
        status_.error = static_cast<uint16_t>(module.error & 0xFFFF);
        status_.stage = stage;
        status_.progress = module.progress; // how far the stage came
        if (stage == STAGE_BURN)
            status_.burnStep = static_cast<uint8_t>(module.step);
        // Each case throws through FailWithStageReason, so none runs on into the next.
        switch (stage) {
        case STAGE_VIDEO:
            FailWithStageReason(stage, "Err: Vantor video-converter moudle task error");
        case STAGE_MENU:
            FailWithStageReason(stage, "Err: Vantor video-converter moudle error");
        case STAGE_AUTHOR:
            FailWithStageReason(stage, "Err: Vantor dvdauthor-gen moudle task state error");
        case STAGE_BURN:
            FailWithStageReason(stage, StringFormat("Err: Vantor Burn moudle task=%d state error", module.step));
        default:
            status_.error = CREATOR_UNKNOWN_STAGE;
            Fail(KALVO_ERR_FAILED, "Err: Vantor task unknow type");
        }
    }
    // A stage outside the four known stages fails even when its module has not failed.
    if (stage < STAGE_VIDEO || stage > STAGE_BURN) {
        MutexLocker lock(lock_);
        status_.state = CREATOR_FAILED;
        status_.error = CREATOR_UNKNOWN_STAGE;
        Fail(KALVO_ERR_FAILED, "Err: Vantor task unknow type");
    }
    // Progress of a stage that has not failed is written without the lock.
    status_.progress = module.progress;
    status_.stage = stage;
    if (stage == STAGE_BURN)
        status_.burnStep = static_cast<uint8_t>(module.step);
}

int32_t CVantor::WorkLoop(uint32_t)
{
    // Held for the whole life of the worker thread.
    ThreadCrashStack crashStack;
    try {
        for (;;) {
            // Every stage is done: the job is finished and the thread returns 1.
            if (currentStage_ >= stageCount_) {
                status_.progress = 100.0;
                status_.state = CREATOR_FINISHED;
                return 1;
            }
            uint8_t stage = stages_[currentStage_];
            if (status_.state == CREATOR_CANCELLED) {
                uint32_t current = ReadStage(stage).state;
                // A stage that is running or failed is asked to stop; one not started needs
                // nothing.
                if (current != MODULE_FINISHED && current != MODULE_NOT_STARTED) {
                    bool cancelled;
                    {
                        MutexLocker lock(lock_);
                        cancelled = CancelStage(stage);
                        // A refusing stage (a burn mid-erase or mid-write) puts the job back to
                        // running, so the loop polls it to its end and the cancel is dropped.
                        if (!cancelled)
                            status_.state = CREATOR_RUNNING; // a running burn goes on to its end
                    }
                    if (!cancelled) {
                        Sleep100();
                        continue;
                    }
                    current = ReadStage(stage).state;
                }
                if (current == MODULE_FINISHED) {
                    // The stage ended before the cancel reached it: its work
                    // stands, and the cancel falls to the next stage, or the
                    // job is done.
                    ++currentStage_;
                    continue;
                }
                // The stage stopped without finishing: the job ends with state still cancelled, so
                // the failure log below is skipped.
                Fail(KALVO_ERR_FAILED, "War: Vantor Cancel!");
            }
            ModuleStatus module = ReadStage(stage);
            if (module.state == MODULE_NOT_STARTED) {
                StartStage(stage);
                continue;
            }
            if (module.state == MODULE_FINISHED) {
                // Throws, without advancing, when a source changed under the video or menu stage.
                FailIfASourceChanged(stage);
                ++currentStage_;
                continue;
            }
            // Throws when the stage failed; otherwise it mirrors progress and the loop waits one
            // step.
            UpdateStatus(stage, module);
            Sleep100();
        }
    }
    KALVO_CATCH_ALL(kSource)
    if (status_.state == CREATOR_FAILED)
        KALVO_LOG(KALVO_LOG_ERROR, "DVD job failed in stage %d with error %d: %s", status_.stage, status_.error,
                  GetKalvoException()->GetMessage());
    return 0;
}

void CVantor::FailIfASourceChanged(uint8_t stage)
{
    // The titles and the menus are all the stages that read the user's
    // files. Each reads a file cut short under it as far as it goes, and a
    // file rewritten in place of the same size to its end: once they are
    // done, any source not as it was when the output checked it means a
    // title or a menu may not hold what the user made, and nothing may call
    // that disc done.
    if (stage != STAGE_VIDEO && stage != STAGE_MENU)
        return;
    // An empty line means no held source changed.
    const std::string changed = KalvoBased::ChangedHeldFileLine();
    if (changed.empty())
        return;
    MutexLocker lock(lock_);
    status_.state = CREATOR_FAILED;
    status_.stage = stage;
    // The error names the stage whose output can no longer be trusted.
    status_.error = static_cast<uint16_t>(stage == STAGE_VIDEO ? int(VIDEO_CONVERTER_FAILED) : int(SPUMUX_FAILED));
    Fail(KALVO_ERR_BAD_FILE, (stage == STAGE_VIDEO ? "Err: Vantor video-converter moudle task error\n"
                                                   : "Err: Vantor video-converter moudle error\n") +
                                 changed);
}

void CVantor::FailStage(uint16_t error, const std::string& message)
{
    // Always throws, with the job marked failed under lock_.
    MutexLocker lock(lock_);
    status_.state = CREATOR_FAILED;
    status_.error = error;
    Fail(KALVO_ERR_FAILED, message);
}

void CVantor::FailStageSetup(uint16_t error, const std::string& message)
{
    // The stage module left its own reason (a missing file, a refused
    // task) pending on this thread; the user needs it, not just our line.
    const char* pending = GetKalvoException()->GetMessage();
    std::string reason = pending ? pending : "";
    // With no pending reason, FailStage throws here and the warning below is not logged.
    if (reason.empty())
        FailStage(error, message);
    KALVO_LOG(KALVO_LOG_WARNING, "%s: %s", message.c_str(), reason.c_str());
    FailStage(error, message + " (" + reason + ")");
}

void CVantor::StartStage(uint8_t stage)
{
    // Whatever is pending from the stage before is not this set-up's reason.
    GetKalvoException()->Clear();
    switch (stage) {
    case STAGE_VIDEO:
        return StartVideoStage();
    case STAGE_MENU:
        return StartMenuStage();
    case STAGE_AUTHOR:
        return StartAuthorStage();
    case STAGE_BURN:
        return StartBurnStage();
    default:
        FailStage(CREATOR_UNKNOWN_STAGE, "Err: Vantor task mode unknow type");
    }
}

void CVantor::StartVideoStage()
{
    status_.stage = STAGE_VIDEO;
    status_.progress = 0.0;
    status_.burnStep = 0;
    // Both counts apply only when both are in range (1..4 processes, 1..8 cores); otherwise the
    // converter keeps its own.
    if (view_->MaxRunningTaskNUM >= 1 && view_->MaxRunningTaskNUM <= 4 && view_->CoreCpuCount >= 1 &&
        view_->CoreCpuCount <= 8) {
        videoConverter_->SetProcessCount(view_->MaxRunningTaskNUM);
        videoConverter_->SetCoreCount(view_->CoreCpuCount);
    }
    std::vector<VideoConvertTask> tasks;
    try {
        tasks = BuildVideoTasks();
    } catch (CBaseException& e) {
        // Errors from building the tasks are thrown again with the setup error code.
        FailStage(CREATOR_VIDEO_SETUP, e.message());
    }
    if (tasks.empty())
        FailStage(CREATOR_VIDEO_SETUP, "Err: Vantor VideoConverter moudle get task describe failed");
    if (!videoConverter_->AddTask(tasks, profile_))
        FailStageSetup(CREATOR_VIDEO_SETUP, "Err: Vantor VideoConverter moudle AddTask failed");
    // Records each task's destination as it stands after AddTask, overwriting the empty entry
    // BuildVideoTasks made.
    for (const VideoConvertTask& task : tasks)
        results_[task.source] = task.destination;
    if (!videoConverter_->Start())
        FailStageSetup(CREATOR_VIDEO_SETUP, "Err: Vantor VideoConverter moudle Start failed");
}

void CVantor::StartMenuStage()
{
    status_.stage = STAGE_MENU;
    status_.progress = 0.0;
    status_.burnStep = 0;
    // Menu mode 0 skips the stage by moving on at once; the next pass reads the author stage.
    if (view_->menumode == 0) {
        status_.progress = 100.0;
        ++currentStage_;
        return;
    }
    std::vector<SpumuxMenuTask> tasks;
    try {
        tasks = BuildMenuTasks();
    } catch (CBaseException& e) {
        FailStage(CREATOR_MENU_SETUP, e.message());
    }
    if (tasks.empty())
        FailStage(CREATOR_MENU_SETUP, "Err: Vantor Spumux moudle get task describe failed");
    // Spumux gets results_, holding the video outputs and the menu keys.
    if (!spumux_->AddTask(results_, tasks, profile_))
        FailStageSetup(CREATOR_MENU_SETUP, "Err: Vantor Spumux moudle AddTask failed");
    if (!spumux_->Start())
        FailStageSetup(CREATOR_MENU_SETUP, "Err: Vantor Spumux moudle Start failed");
}

void CVantor::StartAuthorStage()
{
    status_.stage = STAGE_AUTHOR;
    status_.progress = 0.0;
    status_.burnStep = 0;
    // The author gets results_, the work folder and whether that folder is kept after the job.
    if (!author_->AddTask(view_, results_, profile_, workFolder_.c_str(), keepFolder_))
        FailStageSetup(CREATOR_AUTHOR_SETUP, "Err: Vantor Author moudle AddTask failed");
    if (!author_->Start())
        FailStageSetup(CREATOR_AUTHOR_SETUP, "Err: Vantor Author moudle Start failed");
}

void CVantor::StartBurnStage()
{
    // The converter and spumux are reset before the burn, so their jobs end before writing starts.
    videoConverter_->Reset();
    spumux_->Reset();
    status_.stage = STAGE_BURN;
    status_.progress = 0.0;
    status_.burnStep = 0;

    // The image lies in the output folder beside the work folder, named by the same timestamp.
    std::string image = KalvoBased::include_trailing_backslash(view_->outPutPath) + timeStamp_ + ".iso";
    BurnTaskParam task{};
    task.type = burnType_;
    task.folder = workFolder_.c_str();
    task.image = image.c_str();
    task.label = jobName_.c_str();
    uint32_t burnSpeed = view_->burnSpeed;
    // Speeds 2..10 are kept; anything else becomes 1, so 16 becomes 1.
    task.writeSpeed = burnSpeed >= 2 && burnSpeed <= 10 ? burnSpeed : 1;
    if (view_->createMode >= 3 && view_->createMode <= 6) {
        IDevice* device = burnMgr_->GetDeviceByPath(view_->cdRomName ? view_->cdRomName : "");
        if (device) {
            int32_t count = 0;
            const uint32_t* eraseModes = device->GetEraseModes(&count);
            // Erase mode 2 is used only when the disc is not blank and the drive lists at least
            // two erase modes; otherwise it is 0.
            task.eraseMode = !device->IsDiscBlank() && eraseModes && count >= 2 ? 2 : 0;
            const uint32_t* recordModes = device->GetRecordModes(&count);
            // The first of modes 1, 2 and 3 that the drive lists is used; with none of them,
            // recordMode stays 0.
            for (uint32_t mode : {1u, 2u, 3u}) {
                if (Holds(recordModes, count, mode)) {
                    task.recordMode = mode;
                    break;
                }
            }
        }
    }
    // A missing burner fails here through the pending reason, and so never reaches the Start call
    // below.
    if (!burner_ || !burner_->SetTask(&task))
        FailStageSetup(CREATOR_BURN_SETUP, "Err: Vantor Burn moudle AddTask failed");
    if (!burner_->Start())
        FailStageSetup(CREATOR_BURN_SETUP, "Err: Vantor Burn moudle Start failed");
}

std::vector<VideoConvertTask> CVantor::BuildVideoTasks()
{
    std::vector<VideoConvertTask> tasks;
    // Cleared here, as this is the first stage to fill results_.
    results_.clear();
    if (view_->titleCount > 99)
        Fail(KALVO_ERR_FAILED, StringFormat("Err: DVD support max title count = 99, curent title count = %d",
                                            static_cast<int>(view_->titleCount)));
    for (uint8_t t = 0; t < view_->titleCount; ++t) {
        const DiscTitle& title = view_->titles[t];
        for (uint8_t p = 0; p < title.titlePgcCount; ++p) {
            const char* seix = title.titlePgcs[p].seixPath;
            if (Empty(seix))
                Fail(KALVO_ERR_FAILED, "Err: DVD title converter seix name empty");
            // emplace keeps the first entry, so a seix path used twice has one entry but two
            // tasks.
            results_.emplace(seix, std::string());
            const DiscTitlePGC& pgc = title.titlePgcs[p];
            // In whole ms, as the authoring description writes them.
            std::vector<int64_t> chapters;
            // A null cellStarts gives no chapters.
            for (int c = 0; pgc.cellStarts && c < pgc.cellCount; ++c)
                chapters.push_back(static_cast<int64_t>(pgc.cellStarts[c]));
            tasks.push_back(VideoConvertTask{seix, std::string(), chapters});
        }
    }
    return tasks;
}

void CVantor::AppendMenuTasks(uint8_t domain, const DiscMenuPGC* pgcs, uint8_t count,
                              std::vector<SpumuxMenuTask>* tasks)
{
    for (uint8_t i = 0; i < count; ++i) {
        const DiscMenuPGC& pgc = pgcs[i];
        if (Empty(pgc.seixPath))
            continue;
        SpumuxMenuTask menu;
        menu.source = pgc.seixPath;
        // The key is built from the domain and the 1-based page number.
        menu.key = MenuPageKey(domain, i + 1, false);
        menu.tvStandard = static_cast<uint8_t>(tvStandard_);
        menu.noSubpicture = 0;
        menu.buttons.norPath = pgc.norPath;
        menu.buttons.helPath = pgc.helPath;
        menu.buttons.selPath = pgc.selPath;
        menu.buttons.start = pgc.start;
        menu.buttons.end = pgc.end;
        menu.buttons.buttonCount = pgc.buttonCount;
        menu.buttons.buttons = pgc.buttons;
        tasks->push_back(menu);
        results_.emplace(menu.key, std::string());
        // A motion menu is a second task from its own source, with no subpicture and no buttons.
        if (!Empty(pgc.cartoonSeix)) {
            SpumuxMenuTask motion;
            motion.source = pgc.cartoonSeix;
            motion.key = MenuPageKey(domain, i + 1, true);
            motion.tvStandard = static_cast<uint8_t>(tvStandard_);
            motion.noSubpicture = 1;
            tasks->push_back(motion);
            results_.emplace(motion.key, std::string());
        }
    }
}

std::vector<SpumuxMenuTask> CVantor::BuildMenuTasks()
{
    std::vector<SpumuxMenuTask> tasks;
    if (view_->menumode == 2) {
        // Title menus come first, with domain t+1, and the VMGM menus follow with domain 0.
        for (uint8_t t = 0; t < view_->titleCount; ++t) {
            const DiscTitle& title = view_->titles[t];
            if (CMenuManager::BuildsTitleMenuPages(*view_, title))
                AppendMenuTasks(static_cast<uint8_t>(t + 1), title.menuPgcs, title.menuPgcCount, &tasks);
        }
    }
    if (view_->menumode == 1 || view_->menumode == 2)
        AppendMenuTasks(0, view_->vmgmMenuPgcs, view_->vmgmMenuPgcCount, &tasks);
    // results_ is not cleared here, so the menu keys join the video entries.
    return tasks;
}

} // namespace AVBased
