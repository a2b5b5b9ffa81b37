/*
 * Turns a ProjectModel into the flat DiscProjectData records, whose texts and arrays are raw
 * pointers into storage the view owns. CheckModelFits is meant to run first, because the records
 * keep counts in 8-bit fields. The constructor copies every text and array once, and CopyMenus
 * handles the menu layout shared by the VMGM and each title.
 */
#include "project_view.h"

#include "base_exception.h"

namespace AVBased {

namespace {
// The largest count an 8-bit field of the view holds.
constexpr size_t kMaxCount = 255;

template <typename T>
uint8_t Count(const T& list)
{
    // Narrowing cast: a size of 256 would become 0, which is why CheckModelFits refuses such
    // models first.
    return static_cast<uint8_t>(list.size());
}

bool MenuFits(const MenuSetModel& menu)
{
    if (menu.pgcs.size() > kMaxCount)
        return false;
    for (const MenuPGCModel& pgc : menu.pgcs) {
        if (pgc.buttons.size() > kMaxCount)
            return false;
    }
    return true;
}
} // namespace

void CheckModelFits(const ProjectModel& model, const char* sourceFile)
{
    // The VMGM menu is checked before the titles, so its failure has its own message.
    if (!MenuFits(model.vmgmMenu))
        KALVO_THROW(KALVO_ERR_FAILED, "can not write vmgm", sourceFile);
    bool fits = model.titles.size() <= kMaxCount;
    // Checking stops at the first title that does not fit. Any title, menu, PGC or cell list over
    // 255 gives "can not write title".
    for (const TitleModel& title : model.titles) {
        if (!fits)
            break;
        fits = MenuFits(title.menu) && title.pgcs.size() <= kMaxCount;
        for (const TitlePGCModel& pgc : title.pgcs)
            fits = fits && pgc.cellStarts.size() <= kMaxCount;
    }
    if (!fits)
        KALVO_THROW(KALVO_ERR_FAILED, "can not write title", sourceFile);
}

CProjectDataView::CProjectDataView(const ProjectModel& model)
{
    const BaseInfoModel& info = model.baseInfo;
    root_.menumode = info.menumode;
    root_.createMode = info.createMode;
    root_.navMode = info.navMode;
    root_.optimize = info.optimize;
    root_.MaxRunningTaskNUM = info.MaxRunningTaskNUM;
    root_.CoreCpuCount = info.CoreCpuCount;
    root_.burnSpeed = info.burnSpeed;
    root_.outPutPath = Copy(info.outPutPath);
    root_.profilePath = Copy(info.profilePath);
    root_.discLable = Copy(info.discLable);
    root_.cdRomName = Copy(info.cdRomName);
    root_.FPCNavMode = model.FPCNavMode;
    root_.vmgmLanguage = Copy(model.vmgmMenu.language);
    root_.vmgmMenuPgcs = CopyMenus(model.vmgmMenu, &root_.vmgmMenuPgcCount);

    // titles_ is sized once and never grows afterwards, so the data pointer taken at the end stays
    // valid.
    titles_.resize(model.titles.size(), DiscTitle{});
    for (size_t i = 0; i < model.titles.size(); ++i) {
        const TitleModel& title = model.titles[i];
        DiscTitle& record = titles_[i];
        record.menuLanguage = Copy(title.menu.language);
        record.menuPgcs = CopyMenus(title.menu, &record.menuPgcCount);
        // Arrays live in deques, whose emplace_back keeps existing elements in place, so pointers
        // handed out for earlier arrays and texts stay valid as more are added.
        std::vector<DiscTitlePGC>& pgcs = titlePgcArrays_.emplace_back(title.pgcs.size(), DiscTitlePGC{});
        for (size_t j = 0; j < title.pgcs.size(); ++j) {
            const TitlePGCModel& pgc = title.pgcs[j];
            pgcs[j].seixPath = Copy(pgc.seixPath);
            pgcs[j].cellCount = Count(pgc.cellStarts);
            std::vector<double>& cells = cellArrays_.emplace_back(pgc.cellStarts);
            // An empty list is published as a null pointer with count 0 rather than the data
            // pointer of an empty vector.
            pgcs[j].cellStarts = cells.empty() ? nullptr : cells.data();
        }
        record.titlePgcCount = Count(title.pgcs);
        record.titlePgcs = pgcs.empty() ? nullptr : pgcs.data();
    }
    root_.titleCount = Count(model.titles);
    root_.titles = titles_.empty() ? nullptr : titles_.data();
}

char* CProjectDataView::Copy(const std::string& text)
{
    // Each text gets its own stored copy; an empty string still yields a pointer to its
    // terminating null, never nullptr.
    return &texts_.emplace_back(text)[0];
}

DiscMenuPGC* CProjectDataView::CopyMenus(const MenuSetModel& menu, uint8_t* count)
{
    std::vector<DiscMenuPGC>& pgcs = menuArrays_.emplace_back(menu.pgcs.size(), DiscMenuPGC{});
    for (size_t i = 0; i < menu.pgcs.size(); ++i) {
        const MenuPGCModel& pgc = menu.pgcs[i];
        DiscMenuPGC& record = pgcs[i];
        record.cartoonSeix = Copy(pgc.cartoonSeix);
        record.seixPath = Copy(pgc.seixPath);
        record.norPath = Copy(pgc.norPath);
        record.helPath = Copy(pgc.helPath);
        record.selPath = Copy(pgc.selPath);
        record.start = pgc.start;
        record.end = pgc.end;
        record.buttonCount = Count(pgc.buttons);
        std::vector<DiscButton>& buttons = buttonArrays_.emplace_back(pgc.buttons.begin(), pgc.buttons.end());
        record.buttons = buttons.empty() ? nullptr : buttons.data();
    }
    *count = Count(menu.pgcs);
    return pgcs.empty() ? nullptr : pgcs.data();
}

} // namespace AVBased
