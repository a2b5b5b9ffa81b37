// CAuthor: the authoring stage. It writes the dvdauthor description of the
// project and runs dvdauthor from the program folder on its own worker
// thread, with progress from the size written so far and the tool's output
// appended to "author.log". The DVD folder is authored fresh: on failure or
// cancel nothing of it is left behind.
#pragma once

#include "author_desc.h"
#include "csubprocessrunner.h"
#include "ctempfileset.h"
#include "cstagemodule.h"
#include "sysutils.h"

#include <deque>
#include <memory>
#include <string>

namespace AVBased {

struct AuthorTask {
    std::unique_ptr<CSubProcessRunner> child;
    uint8_t state = SUBPROCESS_NOT_STARTED;
    int32_t number = 0;
};

// Error codes of the stage's status.
enum AuthorError : uint32_t {
    AUTHOR_TOOL_MISSING = 2,
    AUTHOR_TOOL_FAILED = 4,
};

class CAuthor final : public CStageModule {
public:
    CAuthor();
    ~CAuthor();
    CAuthor(const CAuthor&) = delete;
    CAuthor& operator=(const CAuthor&) = delete;

    bool AddTask(const DiscProjectData* project, const ConversionResults& results, IProfile* profile,
                 const char* outputFolder, uint8_t keepFolder);
    bool Start();
    bool Cancel() override;
    void Clear() override;
    bool Run();

    const CAuthorDesc& Description() const { return desc_; }
    const std::string& XmlPath() const { return xmlPath_; }
    const std::string& LogPath() const { return logPath_; }
    // The folder the tool is started from; the program folder unless a test
    // points it elsewhere.
    void SetToolFolder(const std::string& folder) { toolFolder_ = folder; }

protected:
    int32_t WorkLoop(uint32_t kind) override;

private:
    AuthorTask* NextTask();
    void StartChild(AuthorTask* task);
    void StopChild(AuthorTask* task, const char* note);
    void UpdateProgress(AuthorTask* task);
    void FailTask(AuthorTask* task);
    void RemovePartialOutput();
    void ReleaseLog();

    std::string outputFolder_;
    std::string logPath_;
    KalvoBased::IKalvoStream* log_ = nullptr;
    CTempFileSet tempFiles_;
    CAuthorDesc desc_;
    std::string arguments_;
    std::string xmlPath_;
    std::deque<AuthorTask> tasks_;
    uint64_t sourceSize_ = 0;
    std::string toolFolder_;
    bool outputStarted_ = false;
};

} // namespace AVBased
