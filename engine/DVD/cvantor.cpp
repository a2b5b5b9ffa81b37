#include "cvantor.h"

#include "base_exception.h"
#include "crash_dump.h"
#include "cutils.h"
#include "idevice.h"
#include "kalvo_log.h"
#include "tessar.h"

#include <chrono>
#include <cstring>
#include <thread>

using KalvoBased::MutexLocker;
using KalvoBased::StringFormat;

namespace AVBased {

namespace {

const char* const kSource = "DVD\\CVantor";

[[noreturn]] void Fail(int32_t code, const std::string& message)
{
    KALVO_THROW(code, message, kSource);
}

void Sleep100()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

bool Empty(const char* text)
{
    return !text || !*text;
}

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
    if (folder)
        SetEngineTempFolder(KalvoBased::include_trailing_backslash(folder));
}

bool CVantor::Create(const char* projectFile)
{
    try {
        Teardown();
        if (!projectFile)
            Fail(KALVO_ERR_BAD_POINTER, "Bad pointer");
        if (!project_->Load(projectFile))
            Fail(KALVO_ERR_FAILED, StringFormat("War: Load Vantor project file=%s failed", projectFile));
        view_ = project_->GetProjectData();
        if (!view_)
            Fail(KALVO_ERR_BAD_POINTER, "Bad pointer");
        if (Empty(view_->outPutPath))
            Fail(KALVO_ERR_FAILED, "War: Dont specify temp file path");

        timeStamp_ = MakeTimeStampName();
        jobName_ = Empty(view_->discLable) ? MakeTimeStampName() : std::string(view_->discLable);
        std::string output = KalvoBased::include_trailing_backslash(view_->outPutPath);
        workFolder_ = output + timeStamp_;

        // The job's temporary folder lies inside the output folder, which
        // is made first when it does not exist yet.
        KalvoBased::create_directory(view_->outPutPath);
        std::string tempFolder = MakeUniqueTempName(output, "");
        if (tempFolder.empty())
            Fail(KALVO_ERR_BAD_POINTER, "Bad pointer");
        if (KalvoBased::directory_exists(tempFolder.c_str()))
            RemovePath(tempFolder.c_str());
        KalvoBased::create_directory(tempFolder.c_str());
        SetLogFolder(tempFolder.c_str());
        tempFiles_.Add(tempFolder.c_str());

        profile_ = CreateProfile();
        if (!profile_)
            Fail(KALVO_ERR_BAD_POINTER, "Bad pointer");
        if (!profile_->LoadFromFile(view_->profilePath ? view_->profilePath : ""))
            Fail(KALVO_ERR_FAILED, "Err: Call function failed");
        // A job refuses any format that names neither standard as a bad pointer.
        uint8_t standard = TV_UNKNOWN;
        try {
            standard = ReadTvStandard(profile_);
        } catch (const CBaseException&) {
        }
        if (standard == TV_UNKNOWN)
            Fail(KALVO_ERR_BAD_POINTER, "Bad pointer");
        tvStandard_ = standard;

        uint32_t mode = view_->createMode;
        static const uint32_t kBurnTypes[7] = {0, BURN_MAKE_IMAGE, BURN_MAKE_IMAGE, BURN_FOLDER,
                                               BURN_FOLDER_BY_IMAGE, BURN_FOLDER, BURN_FOLDER_BY_IMAGE};
        static const uint8_t kKeepFolder[7] = {1, 0, 1, 0, 0, 1, 1};
        if (mode >= 1 && mode <= 6) {
            burner_ = burnMgr_->CreateBurnner(Empty(view_->cdRomName) ? nullptr : view_->cdRomName);
            if (!burner_)
                Fail(KALVO_ERR_BAD_POINTER, "Bad pointer");
        }
        if (mode > 6)
            Fail(KALVO_ERR_FAILED, StringFormat("War: Unknow Vantor mode=%d", static_cast<int>(mode)));
        stages_[0] = STAGE_VIDEO;
        stages_[1] = STAGE_MENU;
        stages_[2] = STAGE_AUTHOR;
        stages_[3] = STAGE_BURN;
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

bool CVantor::Start()
{
    try {
        if (currentStage_ >= stageCount_ || !view_)
            Fail(KALVO_ERR_FAILED, "War: Vantor tasked queue null");
        worker_.reset();
        worker_ = std::make_unique<CWorkerThread>(this, WORKER_CREATOR);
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
        if (status_.stage == STAGE_BURN && (status_.burnStep == BURN_STEP_ERASE || status_.burnStep == BURN_STEP_BURN))
            Fail(KALVO_ERR_FAILED, "War: Mastrel task cancel failed");
        {
            MutexLocker lock(lock_);
            status_.state = CREATOR_CANCELLED;
        }
        JoinWorker();
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

bool CVantor::Stop()
{
    if (status_.state != CREATOR_CANCELLED)
        Cancel();
    KalvoBased::PendingErrorKeeper keep;
    Teardown();
    return true;
}

void CVantor::JoinWorker()
{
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
    worker_.reset();
    videoConverter_->Reset();
    spumux_->Reset();
    author_->Reset();
    if (burner_) {
        burner_->Release();
        burner_ = nullptr;
    }
    std::string engineTemp = GetEngineTempFolder();
    tempFiles_.RemoveAll();
    if (!engineTemp.empty() && !KalvoBased::directory_exists(engineTemp.c_str()))
        SetEngineTempFolder("");
    status_ = CreatorStatus{};
    memset(stages_, 0, sizeof stages_);
    stageCount_ = 0;
    currentStage_ = 0;
    if (profile_) {
        profile_->Release();
        profile_ = nullptr;
    }
    tvStandard_ = -1;
    workFolder_.clear();
    jobName_.clear();
    view_ = nullptr;
    keepFolder_ = 0;
    burnType_ = 0;
    results_.clear();
}

bool CVantor::CancelStage(uint8_t stage)
{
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
        const BurnnerStatus* burn = burner_ ? burner_->GetStatus() : nullptr;
        if (burn) {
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
        status_.error = static_cast<uint16_t>(module.error & 0xFFFF);
        status_.stage = stage;
        if (stage == STAGE_BURN)
            status_.burnStep = static_cast<uint8_t>(module.step);
        switch (stage) {
        case STAGE_VIDEO:
            Fail(KALVO_ERR_FAILED, "Err: Vantor video-converter moudle task error");
        case STAGE_MENU:
            Fail(KALVO_ERR_FAILED, "Err: Vantor video-converter moudle error");
        case STAGE_AUTHOR:
            Fail(KALVO_ERR_FAILED, "Err: Vantor dvdauthor-gen moudle task state error");
        case STAGE_BURN:
            Fail(KALVO_ERR_FAILED, StringFormat("Err: Vantor Burn moudle task=%d state error", module.step));
        default:
            status_.error = CREATOR_UNKNOWN_STAGE;
            Fail(KALVO_ERR_FAILED, "Err: Vantor task unknow type");
        }
    }
    if (stage < STAGE_VIDEO || stage > STAGE_BURN) {
        MutexLocker lock(lock_);
        status_.state = CREATOR_FAILED;
        status_.error = CREATOR_UNKNOWN_STAGE;
        Fail(KALVO_ERR_FAILED, "Err: Vantor task unknow type");
    }
    status_.progress = module.progress;
    status_.stage = stage;
    if (stage == STAGE_BURN)
        status_.burnStep = static_cast<uint8_t>(module.step);
}

int32_t CVantor::WorkLoop(uint32_t)
{
    ThreadCrashStack crashStack;
    try {
        for (;;) {
            if (currentStage_ >= stageCount_) {
                status_.progress = 100.0;
                status_.state = CREATOR_FINISHED;
                return 1;
            }
            uint8_t stage = stages_[currentStage_];
            if (status_.state == CREATOR_CANCELLED) {
                uint32_t current = ReadStage(stage).state;
                if (current != MODULE_FINISHED && current != MODULE_NOT_STARTED) {
                    bool cancelled;
                    {
                        MutexLocker lock(lock_);
                        cancelled = CancelStage(stage);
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
                Fail(KALVO_ERR_FAILED, "War: Vantor Cancel!");
            }
            ModuleStatus module = ReadStage(stage);
            if (module.state == MODULE_NOT_STARTED) {
                StartStage(stage);
                continue;
            }
            if (module.state == MODULE_FINISHED) {
                ++currentStage_;
                continue;
            }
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

void CVantor::FailStage(uint16_t error, const std::string& message)
{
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
    if (view_->MaxRunningTaskNUM >= 1 && view_->MaxRunningTaskNUM <= 4 && view_->CoreCpuCount >= 1 &&
        view_->CoreCpuCount <= 8) {
        videoConverter_->SetProcessCount(view_->MaxRunningTaskNUM);
        videoConverter_->SetCoreCount(view_->CoreCpuCount);
    }
    std::vector<VideoConvertTask> tasks;
    try {
        tasks = BuildVideoTasks();
    } catch (CBaseException& e) {
        FailStage(CREATOR_VIDEO_SETUP, e.message());
    }
    if (tasks.empty())
        FailStage(CREATOR_VIDEO_SETUP, "Err: Vantor VideoConverter moudle get task describe failed");
    if (!videoConverter_->AddTask(tasks, profile_))
        FailStageSetup(CREATOR_VIDEO_SETUP, "Err: Vantor VideoConverter moudle AddTask failed");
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
    if (!author_->AddTask(view_, results_, profile_, workFolder_.c_str(), keepFolder_))
        FailStageSetup(CREATOR_AUTHOR_SETUP, "Err: Vantor Author moudle AddTask failed");
    if (!author_->Start())
        FailStageSetup(CREATOR_AUTHOR_SETUP, "Err: Vantor Author moudle Start failed");
}

void CVantor::StartBurnStage()
{
    videoConverter_->Reset();
    spumux_->Reset();
    status_.stage = STAGE_BURN;
    status_.progress = 0.0;
    status_.burnStep = 0;

    std::string image = KalvoBased::include_trailing_backslash(view_->outPutPath) + timeStamp_ + ".iso";
    BurnTaskParam task{};
    task.type = burnType_;
    task.folder = workFolder_.c_str();
    task.image = image.c_str();
    task.label = jobName_.c_str();
    uint32_t burnSpeed = view_->burnSpeed;
    task.writeSpeed = burnSpeed >= 2 && burnSpeed <= 10 ? burnSpeed : 1;
    if (view_->createMode >= 3 && view_->createMode <= 6) {
        IDevice* device = burnMgr_->GetDeviceByPath(view_->cdRomName ? view_->cdRomName : "");
        if (device) {
            int32_t count = 0;
            const uint32_t* eraseModes = device->GetEraseModes(&count);
            task.eraseMode = !device->IsDiscBlank() && eraseModes && count >= 2 ? 2 : 0;
            const uint32_t* recordModes = device->GetRecordModes(&count);
            for (uint32_t mode : {1u, 2u, 3u}) {
                if (Holds(recordModes, count, mode)) {
                    task.recordMode = mode;
                    break;
                }
            }
        }
    }
    if (!burner_ || !burner_->SetTask(&task))
        FailStageSetup(CREATOR_BURN_SETUP, "Err: Vantor Burn moudle AddTask failed");
    if (!burner_->Start())
        FailStageSetup(CREATOR_BURN_SETUP, "Err: Vantor Burn moudle Start failed");
}

std::vector<VideoConvertTask> CVantor::BuildVideoTasks()
{
    std::vector<VideoConvertTask> tasks;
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
            results_.emplace(seix, std::string());
            tasks.push_back(VideoConvertTask{seix, std::string()});
        }
    }
    return tasks;
}

void CVantor::AppendMenuTasks(const DiscMenuPGC* pgcs, uint8_t count, std::vector<SpumuxMenuTask>* tasks)
{
    for (uint8_t i = 0; i < count; ++i) {
        const DiscMenuPGC& pgc = pgcs[i];
        if (Empty(pgc.seixPath))
            continue;
        SpumuxMenuTask menu;
        menu.source = pgc.seixPath;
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
        results_.emplace(pgc.seixPath, std::string());
        if (!Empty(pgc.cartoonSeix)) {
            SpumuxMenuTask motion;
            motion.source = pgc.cartoonSeix;
            motion.tvStandard = static_cast<uint8_t>(tvStandard_);
            motion.noSubpicture = 1;
            tasks->push_back(motion);
            results_.emplace(pgc.cartoonSeix, std::string());
        }
    }
}

std::vector<SpumuxMenuTask> CVantor::BuildMenuTasks()
{
    std::vector<SpumuxMenuTask> tasks;
    if (view_->menumode == 2) {
        for (uint8_t t = 0; t < view_->titleCount; ++t) {
            const DiscTitle& title = view_->titles[t];
            if (CMenuManager::BuildsTitleMenuPages(*view_, title))
                AppendMenuTasks(title.menuPgcs, title.menuPgcCount, &tasks);
        }
    }
    if (view_->menumode == 1 || view_->menumode == 2)
        AppendMenuTasks(view_->vmgmMenuPgcs, view_->vmgmMenuPgcCount, &tasks);
    return tasks;
}

} // namespace AVBased
