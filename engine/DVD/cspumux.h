// CSpumux: the second stage of a DVD job. Every menu video is encoded by the
// outside converter and, when the menu has buttons, its button pictures are
// multiplexed into it by the "spumux" program of the program folder. The
// result of each menu is one ".vob" that the authoring stage takes.
#pragma once

#include "conversion_results.h"
#include "ctempfileset.h"
#include "cstagemodule.h"
#include "kalvo_base_streams.h"
#include "spu_description.h"
#include "sysutils.h"

#include <memory>
#include <string>
#include <vector>

class IAVConverter;
class IAVManager;
class IProfile;

namespace AVBased {

struct SpumuxMenuTask {
    std::string source;        // the menu video's ".seix"
    std::string key;           // its page's key in the results (MenuPageKey); empty: the ".seix"
    uint8_t tvStandard = 2;    // 1 NTSC, anything else PAL
    uint8_t noSubpicture = 0;  // non-zero: a motion video without buttons
    SpuMenuSource buttons;     // pictures, times and buttons from the project view
};

struct SpumuxTask {
    std::string key;
    std::string arguments;  // for spumux; empty without subpictures
    std::string converted;  // what the converter writes
    std::string source;
    std::string result;     // the ".vob"
    uint32_t number = 0;
    uint8_t noSubpicture = 0;
};

enum SpumuxError : uint32_t {
    SPUMUX_TOOL_MISSING = 2,
    SPUMUX_FAILED = 4,
};

class CSpumux final : public CStageModule {
public:
    explicit CSpumux(IAVManager* manager); // throws "Bad pointer" on null
    ~CSpumux();
    CSpumux(const CSpumux&) = delete;
    CSpumux& operator=(const CSpumux&) = delete;

    bool AddTask(ConversionResults& results, const std::vector<SpumuxMenuTask>& menus, IProfile* profile);
    bool Start();
    bool Cancel() override;
    void Clear() override;
    bool Run();

    const std::vector<SpumuxTask>& Tasks() const { return tasks_; }
    // The folder the tool is started from; the program folder unless a test
    // points it elsewhere.
    void SetToolFolder(const std::string& folder) { toolFolder_ = folder; }

protected:
    int32_t WorkLoop(uint32_t kind) override;

private:
    void ConvertMenu(IAVConverter* converter, const SpumuxTask& task, size_t k, double weight);
    void MultiplexMenu(const SpumuxTask& task, size_t k, double weight);
    [[noreturn]] void FailLocked(uint32_t error, const std::string& message);
    [[noreturn]] void Cancelled();
    void WriteLog(const std::string& text);

    IAVManager* manager_;
    SpuDesc description_;
    CTempFileSet intermediate_;
    CTempFileSet resultFiles_;
    std::vector<SpumuxTask> tasks_;
    std::string logPath_;
    KalvoBased::IKalvoStream* log_ = nullptr;
    IProfile* profile_ = nullptr;
    std::string toolFolder_;
};

} // namespace AVBased
