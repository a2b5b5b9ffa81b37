// CVideoConverter: the first stage of a DVD job. Every title program chain's
// edit timeline is encoded into a ".mpg" by the outside converter, on the
// stage's own worker thread, with one weighted progress figure.
#pragma once

#include "cstagemodule.h"
#include "ctempfileset.h"

#include <memory>
#include <map>
#include <set>
#include <string>
#include <vector>

class IAVConverter;
class IAVManager;
class IProfile;

namespace AVBased {

struct VideoConvertTask {
    std::string source;      // the program chain's ".seix"
    std::string destination; // filled by AddTask: the ".mpg" to be written
    std::vector<int64_t> chaptersMs; // the chain's chapter starts, as authored
};

enum VideoConverterError : uint32_t {
    VIDEO_CONVERTER_FAILED = 3,
};

class CVideoConverter final : public CStageModule {
public:
    explicit CVideoConverter(IAVManager* manager); // throws "Bad pointer" on null
    ~CVideoConverter();
    CVideoConverter(const CVideoConverter&) = delete;
    CVideoConverter& operator=(const CVideoConverter&) = delete;

    bool AddTask(std::vector<VideoConvertTask>& tasks, IProfile* profile);
    bool Start();
    bool Cancel() override;
    void Clear() override;
    bool Run();

    // Counts handed to the converter at Start.
    void SetProcessCount(uint32_t count) { processCount_ = count; }
    void SetCoreCount(uint32_t count) { coreCount_ = count; }

    // Where AddTask gets its converter; a unit test of this stage hands in
    // a stand-in, everyone else keeps the converter library's own.
    using ConverterFactory = IAVConverter* (*)(IAVManager*);
    void SetConverterFactory(ConverterFactory factory) { createConverter_ = factory; }

protected:
    int32_t WorkLoop(uint32_t kind) override;

private:
    void CheckTasks();
    void ReleaseConverter();
    [[noreturn]] void FailLocked(const std::string& message);
    // `error` is the task's own code, -1 when the converter has no record.
    [[noreturn]] void FailTask(int32_t index, int error);

    IAVManager* manager_;
    std::set<int32_t> taskIndexes_;
    std::map<int32_t, std::string> sources_; // task index -> its ".seix", for failure texts
    ConverterFactory createConverter_;
    IAVConverter* converter_ = nullptr;
    uint32_t processCount_ = 1;
    uint32_t coreCount_ = 1;
    CTempFileSet tempFiles_;
};

} // namespace AVBased
