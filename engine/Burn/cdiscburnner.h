// CDiscBurnner: one burn job on one drive, handed out as IBurnner. It checks
// its task against the files and the drive description, plans its steps
// (make an ISO image, erase, burn) and runs them on its worker (kind 4)
// through a CWinBurnner; callers poll the status record.
#pragma once

#include "burn.h"
#include "cburnsource.h"
#include "cdevicelock.h"
#include "cwinburnner.h"
#include "cworkerthread.h"
#include "idevice.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace AVBased {

class CDiscBurnner final : public IBurnner, public IWorkerOwner {
public:
    // Keeps its own clone of the device (null: a job that only makes images).
    // With the manager's drive lock, the erase and burn steps hold it, so
    // that drive changes are applied only after the disc is written.
    explicit CDiscBurnner(IDevice* device, std::shared_ptr<CDeviceLock> driveLock = nullptr);
    CDiscBurnner(const CDiscBurnner&) = delete;
    CDiscBurnner& operator=(const CDiscBurnner&) = delete;

    bool SetTask(const BurnTaskParam* task) override;
    bool Start() override;
    bool Cancel() override;
    bool Reserved1() override { return false; }
    bool Reserved2() override { return false; }
    const BurnnerStatus* GetStatus() override { return &status_; }
    bool Reset() override;
    void Release() override { delete this; }
    const char* GetReason() override;

    int32_t WorkLoop(uint32_t kind) override;

    // The kept folder of a folder text: the text itself when its last part is
    // VIDEO_TS (without a trailing separator), else the text joined with VIDEO_TS.
    static std::string NormaliseFolder(const std::string& text);
    // Throws with the messages of the checks; true when the folder passes.
    static bool CheckFolder(const std::string& folder);
    static bool CheckImage(const std::string& image);
    static uint32_t RateOfSpeedCode(uint32_t code);

private:
    struct Step {
        uint8_t state = 0; // 0 not started, 1 started, 4 failed
        uint32_t kind = 0;
        double progress = 0;
    };

    ~CDiscBurnner();
    bool CheckTask();
    bool CheckDriveAndDisc(int64_t size);
    bool CheckErase();
    bool PlanSteps();
    // The step `currentStep_` names; null before a plan and after its last step.
    Step* CurrentStep();
    bool MakeEraseParam(WinEraseParam* param);
    bool MakeBurnParam(WinBurnParam* param);
    void StartStep(Step& step);
    void PollStep(Step& step);
    void HoldDrive();
    void FreeDrive();
    void SetStatus(uint8_t state, uint8_t step, double progress, uint32_t error);
    // Ends the job failed in the step: keeps and logs the reason (the
    // message, then the cause), publishes state 4 and throws the message.
    [[noreturn]] void FailStep(Step& step, double progress, uint32_t error, const std::string& message,
                               const std::string& cause);
    double JobProgress(double stepProgress) const;

    std::unique_ptr<CWinBurnner> recorder_;
    // The checked image or folder, held open from the check to the end of
    // the burn (null for a job that burns what it makes itself).
    std::unique_ptr<CBurnSource> source_;
    std::mutex lock_;
    IDevice* device_ = nullptr;
    uint32_t type_ = 0;
    std::string folder_, image_, label_;
    uint32_t eraseMode_ = 0, recordMode_ = 0, writeSpeed_ = 0;
    BurnnerStatus status_{};
    std::string reason_; // written before state 4 is published
    std::unique_ptr<CWorkerThread> worker_;
    std::vector<Step> steps_; // in the order they run
    uint8_t currentStep_ = 0; // 1-based; 0 before a plan
    std::shared_ptr<CDeviceLock> driveLock_;
    bool driveHeld_ = false; // the worker alone takes and frees it
};

} // namespace AVBased
