// The engine library's one export. A loader (the media manager) calls
// CreateMastrel with its manager object and the name "IVantor" and gets the
// creator, through which every other engine object is reached:
//
//   IMastrel* creator = CreateMastrel(manager, "IVantor");
//   creator->GetInterface("MastrelProject");      // IDiscProject
//   creator->GetInterface("DiscPatternTemplate"); // IDVDPattern
//   creator->GetInterface("DiscBurn");            // IBurnnerMgr
//   creator->Create("/path/project.xml");         // one DVD job
//   creator->Start();
//   while (creator->GetStatus()->state == 1) ... // poll
//   creator->Release();
//
// A failing call returns false or null; the reason is the calling thread's
// pending error (GetKalvoException of Ostra).
#pragma once

#include <cstdint>

#if defined(MASTREL_BUILD)
#define MASTREL_API extern "C" __attribute__((visibility("default")))
#else
#define MASTREL_API extern "C"
#endif

namespace AVBased {

enum CreatorState : uint8_t {
    CREATOR_IDLE = 0,
    CREATOR_RUNNING = 1,
    CREATOR_CANCELLED = 3,
    CREATOR_FAILED = 4,
    CREATOR_FINISHED = 5,
};

// Stage ids: 1 video conversion, 2 menu subpictures, 3 authoring, 4 burn.
struct CreatorStatus {
    uint8_t state;
    uint8_t stage;
    uint8_t burnStep; // during stage 4: 1 image, 3 erase, 4 burn
    uint8_t reserved;
    uint16_t error;   // 11..15 set-up failures, else the failing stage's own code
    uint8_t reserved2[2];
    double progress;  // percent of the stage in hand; 100 when the job finished
};
static_assert(sizeof(CreatorStatus) == 16, "the creator status is 16 bytes");

class IMastrel {
public:
    // "MastrelProject", "DiscBurn" or "DiscPatternTemplate"; owned by the creator.
    virtual void* GetInterface(const char* name) = 0;         // slot 0
    virtual bool Create(const char* projectFile) = 0;         // slot 1
    virtual bool Start() = 0;                                 // slot 2
    virtual bool Stop() = 0;                                  // slot 3
    virtual bool Reserved1() = 0;                             // slot 4
    virtual bool Reserved2() = 0;                             // slot 5
    virtual bool Cancel() = 0;                                // slot 6
    // Once a job has failed, the reason also becomes the calling thread's
    // pending error.
    virtual const CreatorStatus* GetStatus() = 0;             // slot 7
    virtual void Release() = 0;                               // slot 8
    // The folder of the job's temporary files.
    virtual void SetLogFolder(const char* folder) = 0;        // slot 9

protected:
    ~IMastrel() = default;
};

} // namespace AVBased

// Returns the creator for "IVantor"; null for "IVelmora" (nothing reported)
// and for any other name, after reporting 10021008 "War: Unknow Mastrel
// Interface" to the calling thread's pending error.
MASTREL_API AVBased::IMastrel* CreateMastrel(void* manager, const char* interfaceName);

typedef AVBased::IMastrel* (*CreateMastrelFunc)(void* manager, const char* interfaceName);
