// CProjectDataView: the flat record view of a project model, with the storage
// behind its texts and arrays. A view is built whole from a model and never
// changed afterwards.
#pragma once

#include "disc_project.h"
#include "project_model.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace AVBased {

class CProjectDataView {
public:
    // The model's counts must fit the view's 8-bit fields (see CheckModelFits).
    explicit CProjectDataView(const ProjectModel& model);
    CProjectDataView(const CProjectDataView&) = delete;
    CProjectDataView& operator=(const CProjectDataView&) = delete;

    const DiscProjectData* Data() const { return &root_; }

private:
    char* Copy(const std::string& text);
    DiscMenuPGC* CopyMenus(const MenuSetModel& menu, uint8_t* count);

    DiscProjectData root_{};
    std::deque<std::string> texts_;
    std::deque<std::vector<DiscMenuPGC>> menuArrays_;
    std::deque<std::vector<DiscButton>> buttonArrays_;
    std::deque<std::vector<double>> cellArrays_;
    std::deque<std::vector<DiscTitlePGC>> titlePgcArrays_;
    std::vector<DiscTitle> titles_;
};

// Throws 10021008 with the writer's message when a count of the model does
// not fit its 8-bit field of the view (more than 255 titles, program chains,
// buttons or cells), so that nothing wraps to a smaller number.
void CheckModelFits(const ProjectModel& model, const char* sourceFile);

} // namespace AVBased
