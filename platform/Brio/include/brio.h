// Brio: the converter. Each task renders an edit timeline (".seix", or any
// media name) and encodes it into one DVD-Video MPEG-2 program stream, with
// the settings of an encoding profile; several tasks may run at once.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(BRIO_BUILD)
#define BRIO_API extern "C" __attribute__((visibility("default")))
#else
#define BRIO_API extern "C"
#endif

class IAVManager;
class IProfile;

// The record of one task, read by pollers on other threads.
struct ConverterTaskInfo {
    uint32_t index;
    uint32_t kind;            // 0 conversion, 1 DVD job
    uint32_t reserved8[3];
    uint32_t state;           // 0 waiting, 1 running, 2 reserved, 3 aborted, 4 failed, 5 finished
    int64_t elapsedMs;
    int64_t doneMs;           // media time written so far
    int64_t totalMs;          // the timeline's length
    uint64_t reserved48;
    double progress;          // percent, 0 to 100
    uint8_t stage;
    uint8_t burnStep;
    uint16_t error;
    uint32_t reserved68;
};
typedef ConverterTaskInfo AVConverterTaskInfo;

static_assert(sizeof(ConverterTaskInfo) == 72, "ConverterTaskInfo is 72 bytes");
static_assert(offsetof(ConverterTaskInfo, state) == 20, "state at byte 20");
static_assert(offsetof(ConverterTaskInfo, progress) == 56, "progress at byte 56");
static_assert(offsetof(ConverterTaskInfo, error) == 66, "error at byte 66");

enum ConverterTaskState : uint32_t {
    kTaskWaiting = 0,
    kTaskRunning = 1,
    kTaskAborted = 3,
    kTaskFailed = 4,
    kTaskFinished = 5,
};

class IAVConverter {
public:
    // Stops and joins every task, then ends the converter.
    virtual void Release() = 0;                                            // slot 0
    // A task index (0, 1, ... in order), or negative when refused: no
    // profile, a missing source, or tasks still running. The profile's
    // values are copied now; the two last arguments are reserved.
    virtual int32_t AddTask(const char* source, const char* destination, IProfile* profile,
                            int32_t reserved1, int32_t reserved2) = 0;     // slot 1
    // Starts the waiting tasks, at most SetMaxProcesses at a time, in index
    // order. IsBusy is non-zero once it returns true.
    virtual bool Start() = 0;                                              // slot 2
    // Aborts every task and waits until all have ended (1 = wait).
    virtual void Stop(int32_t wait) = 0;                                   // slot 3
    // Why a failed task failed, in the converter's words ("" until it has
    // failed, or for an unknown index); valid until ClearTasks.
    virtual const char* GetTaskReason(int32_t index) = 0;                  // slot 4
    // Where a waiting task's chapters start, in ms from the title's start:
    // each opens a closed GOP of its own, so an authored chapter lands on
    // its own picture. False for an unknown or started task.
    virtual bool SetTaskChapters(int32_t index, const int64_t* startsMs, int32_t count) = 0; // slot 5
    virtual int32_t Reserved6() = 0;                                       // slot 6
    virtual int32_t Reserved7() = 0;                                       // slot 7
    virtual int32_t Reserved8() = 0;                                       // slot 8
    // Drops every task (stopping them first); the next index is 0 again.
    virtual void ClearTasks() = 0;                                         // slot 9
    // Asks one task to abort and returns at once; it ends in state 3.
    virtual bool CancelTask(int32_t index) = 0;                            // slot 10
    // A stable record for every index AddTask returned, until ClearTasks.
    virtual const ConverterTaskInfo* GetTaskInfo(int32_t index) = 0;       // slot 11
    virtual int32_t IsBusy() = 0;                                          // slot 12
    virtual void SetMaxProcesses(int32_t count) = 0;                       // slot 13
    virtual int32_t Reserved14() = 0;                                      // slot 14
    virtual void SetRunMode(int32_t mode) = 0;                             // slot 15
    // Encoder threads per task (at least 1).
    virtual void SetCpuCores(int32_t count) = 0;                           // slot 16

protected:
    ~IAVConverter() = default;
};

// The manager is kept, not owned; it may be null for plain conversions.
BRIO_API IAVConverter* CreateAVConverter(IAVManager* manager);
