// CAVConverter: the task list, the dispatcher that runs at most N tasks at
// once, and the records pollers read.
#pragma once

#include "brio.h"
#include "core_pool.h"
#include "encode_settings.h"
#include "thumbnail_share.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Brio {

class CAVConverter final : public IAVConverter {
public:
    explicit CAVConverter(IAVManager* manager) : manager_(manager) {}
    ~CAVConverter();

    void Release() override;
    int32_t AddTask(const char* source, const char* destination, IProfile* profile, int32_t reserved1,
                    int32_t reserved2) override;
    bool Start() override;
    void Stop(int32_t wait) override;
    const char* GetTaskReason(int32_t index) override;
    bool SetTaskChapters(int32_t index, const int64_t* startsMs, int32_t count) override;
    int32_t Reserved6() override { return 0; }
    int32_t Reserved7() override { return 0; }
    int32_t Reserved8() override { return 0; }
    void ClearTasks() override;
    bool CancelTask(int32_t index) override;
    const ConverterTaskInfo* GetTaskInfo(int32_t index) override;
    int32_t IsBusy() override { return busy_.load() ? 1 : 0; }
    void SetMaxProcesses(int32_t count) override;
    int32_t Reserved14() override { return 0; }
    void SetRunMode(int32_t mode) override { runMode_ = mode; }
    void SetCpuCores(int32_t count) override;

private:
    struct Task {
        ConverterTaskInfo info{};
        std::string source;
        std::string destination;
        EncodeSettings settings;
        std::atomic<bool> cancel{false};
        std::thread worker;
        bool started = false;
        bool done = false;
        std::string reason; // set before a failed state is published
    };
    // A task that never ran ends as aborted; called with the lock held.
    static void EndUnstarted(Task* task);
    void Dispatch();
    void RunTask(Task* task);
    uint32_t RunConversion(Task* task);
    void JoinAll();
    // Tells the core pool how many tasks share it now; called with the lock held.
    void CountContenders();

    IAVManager* manager_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::unique_ptr<Task>> tasks_;
    std::thread dispatcher_;
    std::atomic<bool> busy_{false};
    bool stopping_ = false;
    CorePool cores_;
    int maxProcesses_ = 1;
    int cpuCores_ = 1;
    int runMode_ = 1;
    MediaCore::ThumbnailShare::Token thumbnails_;
};

} // namespace Brio
