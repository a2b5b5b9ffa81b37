// The setter tree through which the program fills an engine project. Each
// setter points at the model record it changes; parents own their children's
// setters.
#pragma once

#include "disc_project.h"
#include "project_model.h"

#include <memory>
#include <vector>

namespace AVBased {

// Writes the position and function fields of one DiscButton, storing the values unchecked.
class CSetButton final : public ISetButton {
public:
    explicit CSetButton(DiscButton* button) : button_(button) {}
    void SetPosition(uint16_t x0, uint16_t y0, uint16_t xd, uint16_t yd) override;
    void SetFunction(uint32_t function, uint8_t vtsID, uint8_t isMenu, uint8_t langID,
                     uint8_t pgcID, uint8_t chapterID) override;

private:
    // Not owned; points at one entry of a MenuPGCModel's buttons vector.
    DiscButton* button_;
};

// Fills one menu PGC record and owns the setters of the buttons added through it.
class CSetMenuPGC final : public ISetMenuPGC {
public:
    explicit CSetMenuPGC(MenuPGCModel* pgc) : pgc_(pgc) {}
    ISetButton* AddButton() override;
    void SetButtonGroup(const char* norPath, const char* helPath, const char* selPath,
                        double start, double end) override;
    void SetMotionSource(const char* cartoonSeix, const char* seixPath) override;

private:
    MenuPGCModel* pgc_;
    // One setter per AddButton call, in call order, kept alive as long as this setter.
    std::vector<std::unique_ptr<CSetButton>> buttons_;
};

// Fills one title PGC record: its source path and its list of cell start times.
class CSetTitlePGC final : public ISetTitlePGC {
public:
    explicit CSetTitlePGC(TitlePGCModel* pgc) : pgc_(pgc) {}
    void AddCellStart(double time) override;
    void SetSourcePath(const char* path) override;

private:
    TitlePGCModel* pgc_;
};

// Fills one language menu and owns its menu PGC setters.
class CSetDiscMenu final : public ISetDiscMenu {
public:
    explicit CSetDiscMenu(MenuSetModel* menu) : menu_(menu) {}
    ISetMenuPGC* AddMenuPGC() override;
    void SetLanguage(const char* language) override;

private:
    MenuSetModel* menu_;
    std::vector<std::unique_ptr<CSetMenuPGC>> pgcs_;
};

// Fills one title. Its menu setter is a member, so GetTitleMenuSetter returns the same object on
// each call, alive as long as this title setter.
class CSetDiscTitle final : public ISetDiscTitle {
public:
    explicit CSetDiscTitle(TitleModel* title) : title_(title), menu_(&title->menu) {}
    ISetTitlePGC* AddTitlePGC() override;
    ISetDiscMenu* GetTitleMenuSetter() override { return &menu_; }

private:
    TitleModel* title_;
    CSetDiscMenu menu_;
    std::vector<std::unique_ptr<CSetTitlePGC>> pgcs_;
};

// Holds the whole model so SetFirstPlayNavMode can write FPCNavMode, plus a member menu setter for
// vmgmMenu.
class CSetVMGM final : public ISetVMGM {
public:
    explicit CSetVMGM(ProjectModel* model) : model_(model), menu_(&model->vmgmMenu) {}
    ISetDiscMenu* GetMenuSetter() override { return &menu_; }
    void SetFirstPlayNavMode(uint32_t value) override { model_->FPCNavMode = value; }

private:
    ProjectModel* model_;
    CSetDiscMenu menu_;
};

class CSetDiscBaseInfo final : public ISetDiscBaseInfo {
public:
    explicit CSetDiscBaseInfo(BaseInfoModel* info) : info_(info) {}
    void SetBaseInfo(uint32_t menumode, uint32_t createMode, uint32_t navMode, uint32_t optimize,
                     uint8_t MaxRunningTaskNUM, uint8_t CoreCpuCount, uint8_t burnSpeed,
                     const char* outPutPath, const char* profilePath, const char* discLable,
                     const char* cdRomName) override;

private:
    BaseInfoModel* info_;
};

// Root of the tree: the base-info and VMGM setters exist from construction and are rebuilt by
// Clear, and one title setter is added per AddTitle.
class CSetDiscProject final : public ISetDiscProject {
public:
    explicit CSetDiscProject(ProjectModel* model);
    ISetDiscBaseInfo* GetBaseInfoSetter() override { return baseInfo_.get(); }
    ISetVMGM* GetVMGMSetter() override { return vmgm_.get(); }
    ISetDiscTitle* AddTitle() override;
    void Clear() override;

private:
    // Not owned by the setter.
    ProjectModel* model_;
    std::unique_ptr<CSetDiscBaseInfo> baseInfo_;
    std::unique_ptr<CSetVMGM> vmgm_;
    // Owned title setters in AddTitle order; Clear empties this list.
    std::vector<std::unique_ptr<CSetDiscTitle>> titles_;
};

} // namespace AVBased
