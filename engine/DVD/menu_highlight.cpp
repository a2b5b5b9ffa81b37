// The button a menu page highlights when it is entered. A player keeps the
// highlighted-button register (s8) from one page to the next, so a page of
// fewer buttons than the one before would arrive on a button it does not
// have, and the remote could neither move nor press. Every page therefore
// sets it in its pre commands: the main menu from g2, the button that last
// led away from it, so that every return (a title's end, the Menu and Top
// keys, a back or main-menu button) lights that button again; every other
// page from g3, which the button leading there sets: going back, the button
// that leads to the page just left, else the first.
#include "cmenumanager.h"

namespace AVBased {

namespace {

// s8 counts buttons in units of 1024.
constexpr int kButtonUnit = 1024;
// The main menu's button to light again, and the next page's button to light.
const std::string kMainReturn = "g2";
const std::string kArrival = "g3";

std::string ButtonValue(int button)
{
    return std::to_string(button * kButtonUnit);
}

bool IsMainMenu(uint8_t domain, int id)
{
    return domain == 0 && id == 1;
}

const std::string& ArrivalRegister(uint8_t domain, int id)
{
    return IsMainMenu(domain, id) ? kMainReturn : kArrival;
}

} // namespace

const DiscMenuPGC* CMenuManager::PageRecord(const DiscProjectData& project, const PageRef& page)
{
    if (page.id < 1)
        return nullptr;
    if (page.domain == 0)
        return project.vmgmMenuPgcs && page.id <= project.vmgmMenuPgcCount ? &project.vmgmMenuPgcs[page.id - 1]
                                                                            : nullptr;
    if (!project.titles || page.domain > project.titleCount)
        return nullptr;
    const DiscTitle& title = project.titles[page.domain - 1];
    return title.menuPgcs && page.id <= title.menuPgcCount ? &title.menuPgcs[page.id - 1] : nullptr;
}

bool CMenuManager::TargetPage(uint8_t domain, const DiscButton& button, PageRef* target) const
{
    switch (button.function) {
    case kMainMenu:
    case kMainMenuToo:
    case kMainMenuSkippingMotion:
        *target = {0, button.pgcID};
        return true;
    case kPage:
    case kPageSkippingMotion:
    case kPageSkippingMotionToo:
        *target = {domain, button.pgcID};
        return true;
    case kTitleMenu:
        // The title set's first page, when it has pages; else its title plays.
        *target = {button.vtsID, 1};
        return FirstTitlesetMenuPgc(button.vtsID, 1) >= 0;
    default:
        return false;
    }
}

int CMenuManager::ArrivalButton(const DiscProjectData& project, const PageRef& from, const PageRef& to) const
{
    // Up from a title set's pages, or to an earlier page of the same domain.
    const bool up = to.domain == 0 && from.domain != 0;
    const bool back = up || (to.domain == from.domain && to.id < from.id);
    const DiscMenuPGC* page = PageRecord(project, to);
    if (!back || !page || !page->buttons)
        return 1;
    for (int b = 0; b < page->buttonCount; ++b) {
        PageRef target;
        if (TargetPage(to.domain, page->buttons[b], &target) && (up ? target.domain == from.domain : target == from))
            return b + 1;
    }
    return 1;
}

std::string CMenuManager::HighlightOnEntry(const PageRef& page, int count)
{
    if (count < 1)
        return std::string();
    const std::string& g = ArrivalRegister(page.domain, page.id);
    return "if(" + g + " ge " + ButtonValue(1) + " and " + g + " le " + ButtonValue(count) + ") button = " + g +
           "; else button = " + ButtonValue(1) + ";";
}

std::string CMenuManager::HighlightCommands(const DiscProjectData& project, const PageRef& page, int button) const
{
    std::string text;
    if (IsMainMenu(page.domain, page.id))
        text += kMainReturn + " = " + ButtonValue(button) + ";";
    const DiscMenuPGC* record = PageRecord(project, page);
    PageRef target;
    if (record && record->buttons && button >= 1 && button <= record->buttonCount &&
        TargetPage(page.domain, record->buttons[button - 1], &target) && !IsMainMenu(target.domain, target.id))
        text += kArrival + " = " + ButtonValue(ArrivalButton(project, page, target)) + ";";
    return text;
}

} // namespace AVBased
