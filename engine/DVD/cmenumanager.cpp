/*
 * Turns a disc project into the navigation command texts an authoring description needs: the
 * first-play command, pre and post commands for every VMGM and title-set PGC, and each menu
 * button's command. Build must come first. It reads the menu mode, then registers every PGC in
 * pgcMap_ by domain (0 for the VMGM, else the title number), group, page or title id and PGC
 * number. Afterwards it flattens that map into vmgmPgcs_ and titleSets_, which the getters read.
 * The register g1 carries state between domains: 0 and 1 act as a flag, and a chapter button's
 * value makes a title set's entry PGC jump on to that chapter.
 */
#include "cmenumanager.h"

#include "base_exception.h"
#include "kalvo_log.h"

#include <algorithm>
#include <set>

using KalvoBased::StringFormat;

namespace AVBased {

namespace {

const char* const kSource = "DVD\\CMenuManager";
// CheckTitle rejects titles outside 1..99 and CheckPgc rejects PGC numbers outside 1..265. Chapter
// IDs outside 1..50 are skipped in ChapterEntries and rejected in ButtonCommand.
constexpr int kMaxTitle = 99;
constexpr int kMaxPgcNumber = 265;
constexpr int kMaxChapter = 50;

// Never returns, so a function may end with it instead of a return, as ButtonCommand does.
[[noreturn]] void Fail(const std::string& message)
{
    KALVO_THROW(KALVO_ERR_FAILED, message, kSource);
}

// PGC numbers in commands must name an existing menu of the domain.
uint32_t CheckPgc(int number, const char* message)
{
    // `message` is a format string that takes the offending number through one %d.
    if (number < 1 || number > kMaxPgcNumber)
        Fail(StringFormat(message, number));
    return static_cast<uint32_t>(number);
}

uint32_t CheckVmgmPgc(int number)
{
    return CheckPgc(number, "War: vmgm menu-id err, menu=%d");
}

void CheckTitle(int title, const char* message)
{
    if (title < 1 || title > kMaxTitle)
        Fail(StringFormat(message, title));
}

// A null pointer and an empty string both count as no text.
bool HasText(const char* text)
{
    return text && *text;
}

// Every title set's entry PGC ends its pre with this, after the chapter tests. If g1 is 0, the set
// was not entered through a VMGM title-menu jump, so it sets g1 and goes back to main menu PGC 1.
// Otherwise it clears g1 and falls through to the jump appended after it.
const std::string kEntryPre = "if(g1 == 0){g1 = 1;jump vmgm menu 1;}g1 = 0;";

} // namespace

CMenuManager::CMenuManager() = default;

// Jump commands come back without a trailing ";", and callers append it. The g1 assignments carry
// their own, and the two if-kinds return only the condition. `chapter` is read only by
// kJumpChapter, and an unknown kind gives "".
std::string CMenuManager::MakeCommand(int kind, uint32_t n, uint32_t chapter)
{
    std::string number = std::to_string(n);
    switch (kind) {
    case kJumpCell:
        return "jump cell " + number;
    case kJumpTitle:
        return "jump title " + number;
    case kJumpMenu:
        return "jump menu " + number;
    case kJumpVmgmMenu:
        return "jump vmgm menu " + number;
    case kCallVmgmMenu:
        return "call vmgm menu " + number;
    case kJumpTitlesetMenu:
        return "jump titleset " + number + " menu ";
    case kJumpChapter:
        return "jump title " + number + " chapter " + std::to_string(chapter);
    case kResetG1:
        return "g1 = 0;";
    case kSetG1:
        return "g1 = 1;";
    case kIfG1Set:
        return "if(g1 == 1)";
    case kIfG1Reset:
        return "if(g1 == 0)";
    default:
        return std::string();
    }
}

// Example: a title with menu pages whose first title PGC has one cell gets pages only when
// project.optimize is nonzero. With three cells it gets them either way.
bool CMenuManager::BuildsTitleMenuPages(const DiscProjectData& project, const DiscTitle& title)
{
    // A title without pages of its own has nothing to show: it plays as in
    // menu mode 1 whatever its chapters.
    if (title.menuPgcCount == 0 || !title.menuPgcs)
        return false;
    // Only the first title PGC is counted, and a title without title PGCs counts as 0 cells.
    int cells = title.titlePgcCount > 0 && title.titlePgcs ? title.titlePgcs[0].cellCount : 0;
    return cells > 1 || project.optimize != 0;
}

// The same function writes the value in a VMGM chapter button and tests it in the entry PGC, so
// the two sides always agree.
std::string CMenuManager::ChapterEntryValue(uint32_t chapter)
{
    return std::to_string(kChapterEntryBase + chapter);
}

// The VMGM cannot jump to a chapter; its chapter buttons set g1 to a value
// above 1 and enter the title set, whose entry PGC jumps on to the chapter.
std::string CMenuManager::ChapterEntries(const DiscProjectData& project, int titleSet) const
{
    // A set removes duplicates and sorts, so two buttons for chapter 3 produce one test, and tests
    // come out in chapter order.
    std::set<uint32_t> chapters;
    // A null page array or button array simply yields no iterations.
    for (int i = 0; i < project.vmgmMenuPgcCount && project.vmgmMenuPgcs; ++i) {
        const DiscMenuPGC& page = project.vmgmMenuPgcs[i];
        for (int b = 0; b < page.buttonCount && page.buttons; ++b) {
            const DiscButton& button = page.buttons[b];
            if (button.function == kChapter && ChapterTitle(button) == titleSet && button.chapterID >= 1 &&
                button.chapterID <= kMaxChapter)
                chapters.insert(button.chapterID);
        }
    }
    std::string text;
    // Each test resets g1 before leaving, for example "if(g1 == <value for 3>){g1 = 0;jump title 1
    // chapter 3;}". Title 1 is the only title of each set.
    for (uint32_t chapter : chapters)
        text += "if(g1 == " + ChapterEntryValue(chapter) + "){" + MakeCommand(kResetG1, 0) +
                MakeCommand(kJumpChapter, 1, chapter) + ";}";
    return text;
}

int CMenuManager::ChapterTitle(const DiscButton& button)
{
    // A button with vtsID 0 belongs to title 1.
    return button.vtsID == 0 ? 1 : button.vtsID;
}

void CMenuManager::Clear()
{
    failureCause_.clear();
    // -1 marks the modes as not yet read, so Build fails on them until MakeFirstPlay runs.
    menuMode_ = -1;
    navMode_ = -1;
    firstPlayCommand_.clear();
    vmgmPgcs_.clear();
    titleSets_.clear();
    pgcMap_.clear();
    titlePosts_.clear();
}

bool CMenuManager::Build(const DiscProjectData* project)
{
    try {
        Clear();
        if (!project)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        // This must run first: it sets menuMode_, which the switch below reads.
        MakeFirstPlay(*project);
        switch (menuMode_) {
        case 0:
            BuildNoMenuLayout(*project);
            break;
        case 1:
        case 2:
            // The VMGM must be registered before MakeTitlePosts, which looks up VMGM PGC numbers.
            // The tables are flattened only after every registration is done.
            if (!MakeVmgmCommands(*project) || !MakeTitleSetMenus(*project) || !MakeTitlePosts(*project))
                Fail("Err: Call function failed");
            BuildVmgmTable(*project);
            BuildTitleSetTables(*project, menuMode_ == 2);
            break;
        default:
            Fail("War: Unknow menu mode");
        }
        return true;
    }
    // failureCause_ may have been set by AddButtons, so it survives the reset while everything
    // else is cleared.
    KALVO_CATCH_ALL(kSource)
    std::string cause = failureCause_;
    Clear();
    failureCause_ = cause;
    return false;
}

void CMenuManager::MakeFirstPlay(const DiscProjectData& project)
{
    menuMode_ = static_cast<int32_t>(project.menumode);
    navMode_ = static_cast<int32_t>(project.navMode);
    // First play always clears g1, then picks its jump from FPCNavMode.
    firstPlayCommand_ = MakeCommand(kResetG1, 0);
    // FPCNavMode 0 jumps to VMGM menu 1 in every menu mode. Any value other than 0 or 1 fails,
    // unless menu mode is 0, where it plays title 1.
    if (project.FPCNavMode == 0)
        firstPlayCommand_ += MakeCommand(kJumpVmgmMenu, 1) + ";";
    else if (project.FPCNavMode == 1 || menuMode_ == 0)
        firstPlayCommand_ += MakeCommand(kJumpTitle, 1) + ";";
    else
        Fail("Err:Unknown fpc type");
}

// No menus: VMGM PGC k plays title k, and every title calls the next VMGM
// PGC when it ends, the last one PGC 1, so the disc loops.
void CMenuManager::BuildNoMenuLayout(const DiscProjectData& project)
{
    int count = project.titleCount;
    if (count == 0 || !project.titles)
        KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
    for (int k = 1; k <= count; ++k) {
        CheckTitle(k, "War: title-id err, title=%d");
        // With no menus, VMGM PGC k is simply "jump title k;", registered under title-play jumps
        // with id k.
        Register(0, kTitlePlayJumps, k, static_cast<uint16_t>(k), MakeCommand(kJumpTitle, k) + ";", "");
    }
    CopyTexts(pgcMap_[0], &vmgmPgcs_);
    // Every title must have produced exactly one VMGM PGC.
    if (static_cast<int>(vmgmPgcs_.size()) != count)
        Fail("War: VMGM menu pgc error");
    titleSets_.resize(count);
    for (int t = 1; t <= count; ++t) {
        // Example with three titles: title 1 calls VMGM PGC 2, title 2 calls PGC 3, and title 3
        // calls PGC 1, so the disc loops.
        int next = t < count ? t + 1 : 1;
        std::string post = MakeCommand(kCallVmgmMenu, CheckVmgmPgc(next)) + ";";
        std::vector<PgcCommands>& pgcs = titleSets_[t - 1].titlePgcs;
        // Every title PGC of the title gets the same post, and their pre stays empty.
        pgcs.resize(project.titles[t - 1].titlePgcCount);
        for (PgcCommands& pgc : pgcs)
            pgc.post = post;
    }
}

bool CMenuManager::MakeVmgmCommands(const DiscProjectData& project)
{
    // The three groups exist even when empty: a project without main menu
    // pages still has its title jumps.
    GroupMap& vmgm = pgcMap_[0];
    // operator[] creates the empty groups, so BuildVmgmTable's presence checks pass even without
    // pages.
    vmgm[kMenuPages];
    vmgm[kTitleMenuJumps];
    vmgm[kTitlePlayJumps];
    // One counter runs through all three loops, so VMGM PGCs are numbered consecutively. Main menu
    // pages come first, then title-menu jumps, then title-play jumps.
    int pgc = 0;
    for (int i = 1; i <= project.vmgmMenuPgcCount; ++i) {
        const DiscMenuPGC& page = project.vmgmMenuPgcs[i - 1];
        // A page with motion video takes two PGCs, a motion one and then its still. Example: page
        // 1 with motion uses PGCs 1 and 2, and page 2 without motion uses PGC 3. Two titles then
        // take PGCs 4–5 for menu jumps and 6–7 for play jumps.
        if (HasText(page.cartoonSeix)) {
            ++pgc;
            uint32_t still = CheckVmgmPgc(pgc + 1);
            // Arriving with g1 set (back from a title menu) skips the motion.
            std::string pre = MakeCommand(kIfG1Set, 0) + "{" + MakeCommand(kResetG1, 0) +
                              MakeCommand(kJumpVmgmMenu, still) + ";}";
            // The motion PGC's post moves on to its still once the motion ends.
            Register(0, kMenuPages, i, static_cast<uint16_t>(pgc), pre, MakeCommand(kJumpVmgmMenu, still) + ";");
        }
        // A page without still video fails the whole build through Build's check.
        if (!HasText(page.seixPath))
            return false;
        ++pgc;
        // Arriving at a main menu page ends "entered through a title-menu
        // jump": with g1 left at 1, the menu key during a title would play
        // the title again instead of returning here.
        Register(0, kMenuPages, i, static_cast<uint16_t>(pgc),
                 MakeCommand(kResetG1, 0) + HighlightOnEntry({0, i}, page.buttonCount),
                 MakeCommand(kJumpCell, 1) + ";");
    }
    for (int t = 1; t <= project.titleCount; ++t) {
        CheckTitle(t, "War: title id err, title=%d");
        ++pgc;
        // Setting g1 to 1 here is what lets kEntryPre in the target set fall through instead of
        // returning to the main menu.
        Register(0, kTitleMenuJumps, t, static_cast<uint16_t>(pgc),
                 MakeCommand(kSetG1, 0) + MakeCommand(kJumpTitlesetMenu, t) + ";", "");
    }
    for (int t = 1; t <= project.titleCount; ++t) {
        CheckTitle(t, "War: title-id err, title=%d");
        ++pgc;
        Register(0, kTitlePlayJumps, t, static_cast<uint16_t>(pgc), MakeCommand(kJumpTitle, t) + ";", "");
    }
    return true;
}

bool CMenuManager::MakeTitleSetMenus(const DiscProjectData& project)
{
    for (int t = 1; t <= project.titleCount; ++t) {
        uint8_t domain = static_cast<uint8_t>(t);
        const DiscTitle& title = project.titles[t - 1];
        std::string entry = ChapterEntries(project, t) + kEntryPre;
        // Menu mode 1 has no title menus. Each entry PGC, after the chapter and g1 tests, plays
        // the title directly.
        if (menuMode_ == 1) {
            Register(domain, kTitleSetEntry, 1, 1, entry + MakeCommand(kJumpTitle, 1) + ";", "");
            continue;
        }
        if (!BuildsTitleMenuPages(project, title)) {
            Register(domain, kTitleSetEntry, 0, 1, entry + MakeCommand(kJumpTitle, 1) + ";", "");
            continue;
        }
        // The entry PGC is menu PGC 1 and jumps to PGC 2, where the first page starts, so page
        // numbering continues from 1.
        Register(domain, kTitleSetEntry, 0, 1, entry + MakeCommand(kJumpMenu, 2) + ";", "");
        int pgc = 1;
        for (int j = 1; j <= title.menuPgcCount; ++j) {
            const DiscMenuPGC& page = title.menuPgcs[j - 1];
            if (HasText(page.cartoonSeix)) {
                ++pgc;
                uint32_t still = CheckPgc(pgc + 1, "War: title menu-id err, menu=%d");
                // Unlike on the main menu, a title-set motion PGC has no test for g1 and only
                // clears it.
                Register(domain, kMenuPages, j, static_cast<uint16_t>(pgc), MakeCommand(kResetG1, 0),
                         MakeCommand(kJumpMenu, still) + ";");
            }
            if (!HasText(page.seixPath))
                return false;
            ++pgc;
            // As on the main menu: a chapter page ends what g1 = 1 meant.
            Register(domain, kMenuPages, j, static_cast<uint16_t>(pgc),
                     MakeCommand(kResetG1, 0) + HighlightOnEntry({domain, j}, page.buttonCount),
                     MakeCommand(kJumpCell, 1) + ";");
        }
    }
    return true;
}

bool CMenuManager::MakeTitlePosts(const DiscProjectData& project)
{
    int count = project.titleCount;
    if (count <= 0)
        return false;
    for (int t = 1; t <= count; ++t) {
        int target = -1;
        // Mode 0 returns to the first main menu page after every title. Mode 1 plays the next
        // title, and after the last it returns to the main menu. Mode 2 plays the next title, and
        // after the last it plays title 1 again.
        switch (navMode_) {
        case 0:
            target = FirstVmgmPgc(kMenuPages, 1);
            break;
        case 1:
            target = t < count ? FirstVmgmPgc(kTitlePlayJumps, t + 1) : FirstVmgmPgc(kMenuPages, 1);
            break;
        case 2:
            target = FirstVmgmPgc(kTitlePlayJumps, t < count ? t + 1 : 1);
            break;
        case 3:
            // Mode 3 restarts the title at cell 1 and needs no VMGM target, so the lookup below is
            // skipped.
            titlePosts_[t].post = MakeCommand(kJumpCell, 1) + ";";
            continue;
        default:
            return false;
        }
        // -1 means the group or id was never registered, for example no main menu page 1 under
        // mode 0.
        if (target < 0)
            return false;
        titlePosts_[t].post = MakeCommand(kCallVmgmMenu, CheckVmgmPgc(target)) + ";";
    }
    return true;
}

std::string CMenuManager::ButtonCommand(bool inTitleSet, const DiscButton& button) const
{
    // Jumps land on the lowest PGC of the entry, so a page with motion video is entered at its
    // motion PGC.
    auto vmgmJump = [&](int group, int id, const std::string& missing) {
        int pgc = FirstVmgmPgc(group, id);
        if (pgc < 0)
            Fail(missing);
        return MakeCommand(kJumpVmgmMenu, CheckVmgmPgc(pgc)) + ";";
    };
    auto pageJump = [&]() {
        if (!inTitleSet)
            return vmgmJump(kMenuPages, button.pgcID, StringFormat("War: Vmgm pgc=%d not exist", button.pgcID));
        // Inside a title set the button's vtsID names the domain whose menu page is searched.
        int pgc = FirstTitlesetMenuPgc(button.vtsID, button.pgcID);
        if (pgc < 0)
            Fail(StringFormat("War: TitleSet=%d or title-pgc=%d not exist", button.vtsID, button.pgcID));
        return MakeCommand(kJumpMenu, CheckPgc(pgc, "War: title menu-id err, menu=%d")) + ";";
    };
    switch (button.function) {
    case kPlayTitle:
    case kPlayTitleToo:
        return vmgmJump(kTitlePlayJumps, button.vtsID, StringFormat("War: TitleSet=%d not exist", button.vtsID));
    case kMainMenu:
    case kMainMenuToo:
        return vmgmJump(kMenuPages, button.pgcID, StringFormat("War: Vmgm pgc=%d not exist", button.pgcID));
    case kChapter: {
        if (button.chapterID < 1 || button.chapterID > kMaxChapter)
            Fail(StringFormat("War: title and chapter id err, title=%d, chapter=%d", 1, button.chapterID));
        if (inTitleSet)
            return MakeCommand(kJumpChapter, 1, button.chapterID) + ";";
        // The video manager has no chapter jump: through the title set's
        // entry PGC, which reads the chapter from g1.
        int title = ChapterTitle(button);
        // The title must own a title-menu jump, which only exists in modes 1 and 2 for titles
        // 1..titleCount.
        if (FirstVmgmPgc(kTitleMenuJumps, title) < 0)
            Fail(StringFormat("War: TitleSet=%d not exist", title));
        // Example: chapter 3 of title 2 gives "g1 = <value for 3>;jump titleset 2 menu ;". Title
        // set 2's entry PGC matches that value, resets g1 and jumps to chapter 3.
        return "g1 = " + ChapterEntryValue(button.chapterID) + ";" + MakeCommand(kJumpTitlesetMenu, title) + ";";
    }
    case kTitleMenu:
        return vmgmJump(kTitleMenuJumps, button.vtsID, StringFormat("War: TitleSet=%d not exist", button.vtsID));
    case kPage:
        return pageJump();
    case kPageSkippingMotion:
    case kPageSkippingMotionToo:
        // With g1 set, a main menu motion PGC's pre clears it and jumps straight to the still.
        return MakeCommand(kSetG1, 0) + pageJump();
    case kMainMenuSkippingMotion:
        return MakeCommand(kSetG1, 0) +
               vmgmJump(kMenuPages, button.pgcID, StringFormat("War: Vmgm pgc=%d not exist", button.pgcID));
    default:
        break;
    }
    Fail("War: Unknow btn function type");
}

void CMenuManager::BuildVmgmTable(const DiscProjectData& project)
{
    auto vmgm = pgcMap_.find(0);
    if (vmgm == pgcMap_.end())
        Fail("War: vmgm null");
    // A highest PGC below 1 means nothing at all was registered for the VMGM.
    if (HighestPgc(vmgm->second) < 1)
        Fail("War: VMGM mapping pgc table null");
    const GroupMap& groups = vmgm->second;
    if (!groups.count(kMenuPages))
        Fail("War: vmgm fasten menu null");
    if (!groups.count(kTitleMenuJumps) || !groups.count(kTitlePlayJumps))
        Fail("War: Title set null");
    CopyTexts(groups, &vmgmPgcs_);
    AddButtons(project, 0, groups.at(kMenuPages), &vmgmPgcs_);
}

void CMenuManager::BuildTitleSetTables(const DiscProjectData& project, bool withButtons)
{
    // There is one table pair per title, since each title is its own title set.
    titleSets_.resize(project.titleCount);
    for (int t = 1; t <= project.titleCount; ++t) {
        const DiscTitle& title = project.titles[t - 1];
        TitleSetTables& tables = titleSets_[t - 1];
        tables.titlePgcs.resize(title.titlePgcCount);
        auto post = titlePosts_.find(t);
        if (post == titlePosts_.end())
            Fail(StringFormat("War: Titleset=%d not exist", t));
        // Only the first title PGC carries the pre and post, and the others stay empty.
        if (!tables.titlePgcs.empty()) {
            tables.titlePgcs[0].pre = post->second.pre;
            tables.titlePgcs[0].post = post->second.post;
        }
        auto menus = pgcMap_.find(static_cast<uint8_t>(t));
        if (menus == pgcMap_.end())
            Fail(StringFormat("War: Titleset=%d not exist", t));
        if (HighestPgc(menus->second) < 1)
            Fail("War: Title menu pgc null");
        CopyTexts(menus->second, &tables.menuPgcs);
        auto pages = menus->second.find(kMenuPages);
        // The pages group exists only where a title has pages of its own, and only menu mode 2
        // gives title menus buttons.
        if (withButtons && pages != menus->second.end())
            AddButtons(project, static_cast<uint8_t>(t), pages->second, &tables.menuPgcs);
    }
}

// Every menu page's buttons go to its still PGC, the page's last one.
void CMenuManager::AddButtons(const DiscProjectData& project, uint8_t domain, const IdMap& pages,
                              std::vector<PgcCommands>* table) const
{
    const bool inTitleSet = domain != 0;
    for (const auto& [id, pgcs] : pages) {
        const DiscMenuPGC* record = PageRecord(project, {domain, id});
        // Ids with no PGCs or no matching page record get no buttons.
        if (pgcs.empty() || !record)
            continue;
        const DiscMenuPGC& page = *record;
        // Table slots are PGC numbers minus one, and the highest PGC of a page is its still.
        PgcCommands& still = (*table)[pgcs.rbegin()->first - 1];
        for (int b = 0; b < page.buttonCount; ++b) {
            std::string command;
            try {
                command = HighlightCommands(project, {domain, id}, b + 1) + ButtonCommand(inTitleSet, page.buttons[b]);
            } catch (const CBaseException& e) {
                KALVO_LOG(KALVO_LOG_WARNING, "%s", e.message().c_str());
                failureCause_ = StringFormat("%s menu page %d, button %d: ", inTitleSet ? "title" : "main", id, b + 1) +
                                e.message();
                Fail("Err: Call function failed");
            }
            // Buttons are named by their 1-based number as text, e.g. "1", which GetButtonCommand
            // matches.
            still.buttons.push_back({std::to_string(b + 1), command});
        }
    }
}

void CMenuManager::Register(uint8_t domain, int group, int id, uint16_t pgc, const std::string& pre,
                            const std::string& post)
{
    // operator[] creates every missing level, and registering the same slot twice keeps the last
    // texts.
    PrePost& texts = pgcMap_[domain][group][id][pgc];
    texts.pre = pre;
    texts.post = post;
}

// Returns null when any level is missing or the id has no PGCs, so callers never see an empty set.
const CMenuManager::PgcNumbers* CMenuManager::FindPgcs(uint8_t domain, int group, int id) const
{
    auto groups = pgcMap_.find(domain);
    if (groups == pgcMap_.end())
        return nullptr;
    auto ids = groups->second.find(group);
    if (ids == groups->second.end())
        return nullptr;
    auto pgcs = ids->second.find(id);
    if (pgcs == ids->second.end() || pgcs->second.empty())
        return nullptr;
    return &pgcs->second;
}

int CMenuManager::LowestPgc(uint8_t domain, int group, int id) const
{
    const PgcNumbers* pgcs = FindPgcs(domain, group, id);
    // The map is ordered, so begin() holds the lowest PGC number.
    return pgcs ? pgcs->begin()->first : -1;
}

int CMenuManager::FirstVmgmPgc(int group, int id) const
{
    return LowestPgc(0, group, id);
}

int CMenuManager::FirstTitlesetMenuPgc(uint8_t domain, int id) const
{
    return LowestPgc(domain, kMenuPages, id);
}

// This is FindPgcs for callers that treat a missing entry as an error rather than -1.
const CMenuManager::PgcNumbers& CMenuManager::FindPgcMap(int group, uint8_t domain, int id) const
{
    const PgcNumbers* pgcs = FindPgcs(domain, group, id);
    if (!pgcs)
        Fail("Err: Call function failed");
    return *pgcs;
}

int CMenuManager::HighestPgc(const GroupMap& groups)
{
    // Starting at 0 means a domain with nothing registered reports 0, which callers test against
    // 1.
    int highest = 0;
    for (const auto& [group, ids] : groups) {
        for (const auto& [id, pgcs] : ids) {
            if (!pgcs.empty())
                highest = std::max<int>(highest, pgcs.rbegin()->first);
        }
    }
    return highest;
}

void CMenuManager::CopyTexts(const GroupMap& groups, std::vector<PgcCommands>* table)
{
    // The table has one slot per number up to the highest. Example: PGCs 1..7 give seven slots,
    // and any number never registered stays an empty PgcCommands.
    table->assign(static_cast<size_t>(HighestPgc(groups)), PgcCommands());
    for (const auto& [group, ids] : groups) {
        for (const auto& [id, pgcs] : ids) {
            for (const auto& [number, texts] : pgcs) {
                (*table)[number - 1].pre = texts.pre;
                (*table)[number - 1].post = texts.post;
            }
        }
    }
}

const std::vector<PgcCommands>& CMenuManager::TitlePgcs(uint16_t titleSet) const
{
    // Title sets are numbered from 1, so 0 and anything past the title count fail.
    if (titleSet < 1 || titleSet > titleSets_.size())
        Fail(StringFormat("War: vts=%d not exist", titleSet));
    return titleSets_[titleSet - 1].titlePgcs;
}

const std::vector<PgcCommands>& CMenuManager::TitleSetMenuPgcs(uint16_t titleSet) const
{
    if (titleSet < 1 || titleSet > titleSets_.size())
        Fail(StringFormat("War: vts=%d not exist", titleSet));
    return titleSets_[titleSet - 1].menuPgcs;
}

int CMenuManager::GetMenuPgcCount(uint8_t domain) const
{
    auto groups = pgcMap_.find(domain);
    if (groups == pgcMap_.end())
        return -1;
    int highest = HighestPgc(groups->second);
    // -1 covers both an unknown domain and one with no PGCs.
    return highest > 0 ? highest : -1;
}

bool CMenuManager::GetPgcCommand(uint8_t domain, int group, int id, bool isMenu, bool first, int which,
                                 std::string* out) const
{
    out->clear();
    const PgcCommands* record = nullptr;
    // Title PGCs exist only in title sets, never in the VMGM.
    if (domain == 0 && !isMenu)
        Fail("VMGM not include video-pgc");
    if (!isMenu) {
        const std::vector<PgcCommands>& titles = TitlePgcs(domain);
        record = titles.empty() ? nullptr : &titles[0];
    } else {
        const PgcNumbers& pgcs = FindPgcMap(group, domain, id);
        // A page has at most a motion and a still PGC, so more than two means the id is not a menu
        // page.
        if (pgcs.size() > 2)
            Fail(StringFormat("War: vtsId=%d, pgcId=%d, not include cartoon video", domain, id));
        // `first` picks the motion PGC and otherwise the still. Without motion video both name the
        // same PGC.
        uint16_t number = first ? pgcs.begin()->first : pgcs.rbegin()->first;
        const std::vector<PgcCommands>& table = domain == 0 ? vmgmPgcs_ : TitleSetMenuPgcs(domain);
        if (number >= 1 && number <= table.size())
            record = &table[number - 1];
    }
    if (!record)
        return false;
    // `which` 0 gives pre and 2 gives post. Any other value still returns true with an empty text.
    if (which == 0)
        *out = record->pre;
    else if (which == 2)
        *out = record->post;
    return true;
}

bool CMenuManager::GetButtonCommand(uint8_t domain, int id, const std::string& name, std::string* out) const
{
    out->clear();
    const PgcNumbers& pgcs = FindPgcMap(kMenuPages, domain, id);
    const std::vector<PgcCommands>& table = domain == 0 ? vmgmPgcs_ : TitleSetMenuPgcs(domain);
    bool found = false;
    // Every PGC of the page is searched, and if names repeat, the last match wins.
    for (const auto& [number, texts] : pgcs) {
        if (number < 1 || number > table.size())
            Fail(StringFormat("War: VMGM menu pgc=%d not exist", number));
        for (const ButtonEntry& entry : table[number - 1].buttons) {
            if (entry.name == name) {
                *out = entry.command;
                found = true;
            }
        }
    }
    return found;
}

} // namespace AVBased
