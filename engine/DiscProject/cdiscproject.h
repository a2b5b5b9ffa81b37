// CDiscProject: the engine project object, its setter tree, its file and its
// flat view.
#pragma once

#include "disc_project.h"
#include "project_model.h"
#include "project_setters.h"
#include "project_view.h"

#include <memory>

namespace AVBased {

class CDiscProject final : public IDiscProject {
public:
    CDiscProject();
    ~CDiscProject();
    CDiscProject(const CDiscProject&) = delete;
    CDiscProject& operator=(const CDiscProject&) = delete;

    int32_t Reserved() override { return 0; }
    bool Save(const char* path) override;
    bool Load(const char* path) override;
    void Release() override;
    const DiscProjectData* GetProjectData() override;
    ISetDiscProject* GetProjectSetter() override { return &setter_; }

private:
    ProjectModel model_;
    CSetDiscProject setter_;
    std::unique_ptr<CProjectDataView> view_;
};

} // namespace AVBased
