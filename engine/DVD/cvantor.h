// CVantor: the engine's root object, handed out as IMastrel. It owns the
// project, the template reader, the burner manager and the stage modules,
// and runs one DVD job's stages in order on its worker thread.
#pragma once

#include "cauthor.h"
#include "cdiscburnmgr.h"
#include "cdiscproject.h"
#include "cjobfolder.h"
#include "cmenumanager.h"
#include "conversion_results.h"
#include "cqxdvdpattern.h"
#include "cspumux.h"
#include "ctempfileset.h"
#include "cvideoconverter.h"
#include "cworkerthread.h"
#include "mastrel.h"

#include <memory>
#include <string>
#include <vector>

class IAVManager;
class IProfile;

namespace AVBased {

// Stage numbers stored in stages_ and passed to StartStage, ReadStage, CancelStage and the other
// per-stage methods; no stage has the value 0.
enum CreatorStage : uint8_t {
    STAGE_VIDEO = 1,
    STAGE_MENU = 2,
    STAGE_AUTHOR = 3,
    STAGE_BURN = 4,
};

// One code for a stage number that matches none of the four, and one setup code for each of the
// four stages.
enum CreatorError : uint16_t {
    CREATOR_UNKNOWN_STAGE = 11,
    CREATOR_VIDEO_SETUP = 12,
    CREATOR_MENU_SETUP = 13,
    CREATOR_AUTHOR_SETUP = 14,
    CREATOR_BURN_SETUP = 15,
};

class CVantor final : public IMastrel, public IWorkerOwner {
public:
    explicit CVantor(IAVManager* manager); // throws "Bad pointer" on null
    ~CVantor();
    CVantor(const CVantor&) = delete;
    CVantor& operator=(const CVantor&) = delete;

    void* GetInterface(const char* name) override;
    bool Create(const char* projectFile) override;
    bool Start() override;
    bool Stop() override;
    bool Reserved1() override { return false; }
    bool Reserved2() override { return false; }
    bool Cancel() override;
    const CreatorStatus* GetStatus() override;
    void Release() override;
    void SetLogFolder(const char* folder) override;

protected:
    // Runs on the worker thread, not on the thread that called Start.
    int32_t WorkLoop(uint32_t kind) override;

private:
    void Teardown();
    void CheckJob();
    static void MakeOutputFolder(const std::string& folder);
    std::string StageReason(uint8_t stage);
    [[noreturn]] void FailWithStageReason(uint8_t stage, const std::string& line);
    void JoinWorker();
    bool CancelStage(uint8_t stage);
    ModuleStatus ReadStage(uint8_t stage);
    void UpdateStatus(uint8_t stage, const ModuleStatus& module);
    void StartStage(uint8_t stage);
    void StartVideoStage();
    void StartMenuStage();
    void StartAuthorStage();
    void StartBurnStage();
    // Like FailWithStageReason, both end by throwing and never return, so code after a call to
    // them is never reached.
    [[noreturn]] void FailStage(uint16_t error, const std::string& message);
    [[noreturn]] void FailStageSetup(uint16_t error, const std::string& message);
    // Fails the job when a source changed since it was checked, once a stage
    // that reads sources is done.
    void FailIfASourceChanged(uint8_t stage);
    std::vector<VideoConvertTask> BuildVideoTasks();
    std::vector<SpumuxMenuTask> BuildMenuTasks();
    void AppendMenuTasks(uint8_t domain, const DiscMenuPGC* pgcs, uint8_t count, std::vector<SpumuxMenuTask>* tasks);

    std::unique_ptr<CDiscBurnMgr> burnMgr_;
    IAVManager* manager_;
    std::unique_ptr<CVideoConverter> videoConverter_;
    std::unique_ptr<CSpumux> spumux_;
    std::unique_ptr<CAuthor> author_;
    std::unique_ptr<CQXDvdPattern> pattern_;
    std::unique_ptr<CDiscProject> project_;
    // Held as a plain pointer, unlike the modules above, and nullptr until it is set.
    IBurnner* burner_ = nullptr;
    std::unique_ptr<CWorkerThread> worker_;
    ConversionResults results_;
    CreatorStatus status_{};
    KalvoBased::mutex_handle lock_ = nullptr;
    // If it came from CDiscProject::GetProjectData, a later Save or Load of that project replaces
    // the view this points into.
    const DiscProjectData* view_ = nullptr;
    IProfile* profile_ = nullptr;
    int32_t tvStandard_ = -1;
    uint8_t keepFolder_ = 0;
    // Room for one entry per CreatorStage value, zero-filled at the start.
    uint8_t stages_[4] = {0, 0, 0, 0};
    uint8_t stageCount_ = 0;
    uint8_t currentStage_ = 0;
    uint32_t burnType_ = 0;
    CJobFolder jobFolder_;
    std::string burnReason_;
    std::string jobName_;
    std::string workFolder_;
    std::string timeStamp_;
};

} // namespace AVBased
