/*
 * Implements the setter tree. Each setter writes straight into the model record it was built with.
 * The Add* methods append a default record to the model's vector, wrap that record in a new setter
 * kept by the parent, and return the setter as a plain pointer that lives as long as the parent
 * keeps it. Nothing here checks values or counts.
 */
#include "project_setters.h"

namespace AVBased {

namespace {
// Callers pass non-null texts; a null one is stored as empty rather than crash.
std::string Text(const char* text)
{
    return text ? std::string(text) : std::string();
}
} // namespace

void CSetButton::SetPosition(uint16_t x0, uint16_t y0, uint16_t xd, uint16_t yd)
{
    button_->x0 = x0;
    button_->y0 = y0;
    button_->xd = xd;
    button_->yd = yd;
}

void CSetButton::SetFunction(uint32_t function, uint8_t vtsID, uint8_t isMenu, uint8_t langID,
                             uint8_t pgcID, uint8_t chapterID)
{
    button_->function = function;
    button_->vtsID = vtsID;
    button_->isMenu = isMenu;
    button_->langID = langID;
    button_->pgcID = pgcID;
    button_->chapterID = chapterID;
}

ISetButton* CSetMenuPGC::AddButton()
{
    // A default button is appended first, so the new setter points at the model's last button,
    // which stays zeroed until SetPosition and SetFunction are called.
    pgc_->buttons.push_back(DiscButton{});
    buttons_.push_back(std::make_unique<CSetButton>(&pgc_->buttons.back()));
    return buttons_.back().get();
}

void CSetMenuPGC::SetButtonGroup(const char* norPath, const char* helPath, const char* selPath,
                                 double start, double end)
{
    pgc_->norPath = Text(norPath);
    pgc_->helPath = Text(helPath);
    pgc_->selPath = Text(selPath);
    pgc_->start = start;
    pgc_->end = end;
}

void CSetMenuPGC::SetMotionSource(const char* cartoonSeix, const char* seixPath)
{
    pgc_->cartoonSeix = Text(cartoonSeix);
    pgc_->seixPath = Text(seixPath);
}

void CSetTitlePGC::AddCellStart(double time)
{
    // Times are stored as given; truncation and the TimeFits check happen only when the project is
    // written.
    pgc_->cellStarts.push_back(time);
}

void CSetTitlePGC::SetSourcePath(const char* path)
{
    pgc_->seixPath = Text(path);
}

ISetMenuPGC* CSetDiscMenu::AddMenuPGC()
{
    // Same pattern as AddButton: the model record is added first, then a setter owned by pgcs_.
    menu_->pgcs.emplace_back();
    pgcs_.push_back(std::make_unique<CSetMenuPGC>(&menu_->pgcs.back()));
    return pgcs_.back().get();
}

void CSetDiscMenu::SetLanguage(const char* language)
{
    menu_->language = Text(language);
}

ISetTitlePGC* CSetDiscTitle::AddTitlePGC()
{
    title_->pgcs.emplace_back();
    pgcs_.push_back(std::make_unique<CSetTitlePGC>(&title_->pgcs.back()));
    return pgcs_.back().get();
}

void CSetDiscBaseInfo::SetBaseInfo(uint32_t menumode, uint32_t createMode, uint32_t navMode,
                                   uint32_t optimize, uint8_t MaxRunningTaskNUM,
                                   uint8_t CoreCpuCount, uint8_t burnSpeed, const char* outPutPath,
                                   const char* profilePath, const char* discLable,
                                   const char* cdRomName)
{
    info_->menumode = menumode;
    info_->createMode = createMode;
    info_->navMode = navMode;
    info_->optimize = optimize;
    info_->MaxRunningTaskNUM = MaxRunningTaskNUM;
    info_->CoreCpuCount = CoreCpuCount;
    info_->burnSpeed = burnSpeed;
    info_->outPutPath = Text(outPutPath);
    info_->profilePath = Text(profilePath);
    info_->discLable = Text(discLable);
    info_->cdRomName = Text(cdRomName);
}

// vmgm_ gets the whole model because it sets both FPCNavMode and vmgmMenu.
CSetDiscProject::CSetDiscProject(ProjectModel* model)
    : model_(model),
      baseInfo_(std::make_unique<CSetDiscBaseInfo>(&model->baseInfo)),
      vmgm_(std::make_unique<CSetVMGM>(model))
{
}

ISetDiscTitle* CSetDiscProject::AddTitle()
{
    model_->titles.emplace_back();
    titles_.push_back(std::make_unique<CSetDiscTitle>(&model_->titles.back()));
    return titles_.back().get();
}

void CSetDiscProject::Clear()
{
    // The setters are destroyed first, so none refers into the model while it is replaced. The
    // model is then reset to a default ProjectModel, and fresh base-info and VMGM setters are
    // built for it. Every setter pointer returned before Clear, including those from
    // GetBaseInfoSetter and GetVMGMSetter, is destroyed.
    titles_.clear();
    vmgm_.reset();
    baseInfo_.reset();
    *model_ = ProjectModel();
    baseInfo_ = std::make_unique<CSetDiscBaseInfo>(&model_->baseInfo);
    vmgm_ = std::make_unique<CSetVMGM>(model_);
}

} // namespace AVBased
