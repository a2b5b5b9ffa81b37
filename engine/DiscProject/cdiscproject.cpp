/*
 * Implements the engine project object. The setter edits model_ directly. Save checks that the
 * model fits the file, rebuilds the flat view and writes its XML. Load reads a file into a scratch
 * model and only then replaces model_ and view_. GetProjectData returns the view from the last
 * Save or Load that got that far, or nullptr before either has.
 */
#include "cdiscproject.h"

#include "base_exception.h"
#include "file_replace.h"
#include "kalvo_log.h"
#include "project_reader.h"
#include "project_writer.h"

namespace AVBased {

namespace {
const char* const kSource = "DiscProject\\CDiscProject";
}

// The setter holds the address of model_ for the object's lifetime, one reason copying is deleted.
CDiscProject::CDiscProject() : setter_(&model_) {}

CDiscProject::~CDiscProject() = default;

void CDiscProject::Release()
{
    delete this;
}

const DiscProjectData* CDiscProject::GetProjectData()
{
    return view_ ? view_->Data() : nullptr;
}

bool CDiscProject::Save(const char* path)
{
    try {
        if (!path)
            KALVO_THROW(KALVO_ERR_WRITE, "Can't save to file", kSource);
        CheckModelFits(model_, kSource);
        // The view is replaced before writing, so a failed write still leaves GetProjectData
        // showing the checked model, and earlier data pointers point into a freed view.
        view_ = std::make_unique<CProjectDataView>(model_);
        std::string text = FormatProjectXml(*view_->Data());
        // Written beside and renamed, so a failure keeps the previous file.
        try {
            KalvoBased::WriteFileReplacing(path, text, kSource);
        } catch (const CBaseException& e) {
            KALVO_LOG(KALVO_LOG_ERROR, "%s", e.message().c_str());
            KALVO_THROW(KALVO_ERR_WRITE, "Can't save to file", kSource);
        }
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

bool CDiscProject::Load(const char* path)
{
    try {
        // The setter is cleared even when the path or the read then fails.
        setter_.Clear();
        if (!path)
            KALVO_THROW(KALVO_ERR_FAILED, "The path pointer is illegality", kSource);
        ProjectModel scratch;
        // The file is read into a scratch model, so a failed read leaves model_ and view_ as they
        // were.
        ReadProjectFile(path, &scratch);
        auto view = std::make_unique<CProjectDataView>(scratch);
        model_ = std::move(scratch);
        view_ = std::move(view);
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

} // namespace AVBased
