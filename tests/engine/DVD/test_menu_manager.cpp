/*
 * Checks that CMenuManager turns a saved disc project into DVD command strings for first play,
 * VMGM PGCs, title set menu PGCs, title PGC post commands and button commands. Each test fills a
 * project through the Projects helper, which uses the setters, saves the project and hands back
 * its flat data, then calls Build on that data. The expected strings fix a register scheme: g1
 * marks a crossing between the VMGM and a title set, and g2 and g3 hold the highlighted main menu
 * button and page button as button number times 1024. Failures show up in two ways: a Build that
 * returns false leaves its message in the global exception that Pending reads, while direct
 * command and lookup calls throw CBaseException.
 */
#include "base_exception.h"
#include "cdiscproject.h"
#include "cmenumanager.h"
#include "ostra.h"
#include "project_samples.h"
#include "test_environment.h"

#include <gtest/gtest.h>

using namespace AVBased;

namespace {

// One button as passed to SetFunction: a function code followed by its target ids, with zeros in
// SetFunction's third and fourth positions.
struct ButtonSpec {
    uint32_t function;
    uint8_t vtsID;
    uint8_t pgcID;
    uint8_t chapterID;
};

// The defaults give a still page that has a video source and no buttons; hasVideo false leaves the
// video path empty, which makes Build fail.
struct PageSpec {
    bool motion = false;
    std::vector<ButtonSpec> buttons;
    bool hasVideo = true;
};

// cells sets how many cell starts the title's only PGC gets; pages become the title set's menu
// pages.
struct TitleSpec {
    int cells = 1;
    std::vector<PageSpec> pages;
};

// A project built through the setters and saved, so that its flat view is
// what the engine reads.
class Projects {
public:
    // Clears the one shared project on every call, so a single Projects object serves a whole loop
    // of cases; each test hands the returned data to Build before it calls Make again.
    const DiscProjectData* Make(uint32_t menuMode, uint32_t navMode, uint32_t optimize, uint32_t fpc,
                                const std::vector<PageSpec>& mainPages, const std::vector<TitleSpec>& titles)
    {
        ISetDiscProject* root = project_->GetProjectSetter();
        root->Clear();
        // Only menuMode, navMode and optimize vary between tests; the remaining values stay fixed
        // for every project.
        root->GetBaseInfoSetter()->SetBaseInfo(menuMode, 0, navMode, optimize, 1, 1, 1, "/out", "/p.xml", "D", "");
        root->GetVMGMSetter()->SetFirstPlayNavMode(fpc);
        AddPages(root->GetVMGMSetter()->GetMenuSetter(), mainPages);
        for (const TitleSpec& spec : titles) {
            ISetDiscTitle* title = root->AddTitle();
            ISetTitlePGC* pgc = title->AddTitlePGC();
            pgc->SetSourcePath("/t.seix");
            // Cell starts are spaced 1000 apart, so cells = 3 gives starts at 0, 1000 and 2000.
            for (int c = 0; c < spec.cells; ++c)
                pgc->AddCellStart(c * 1000.0);
            AddPages(title->GetTitleMenuSetter(), spec.pages);
        }
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value; a failed save is still reported and the data is returned anyway.
        EXPECT_TRUE(project_->Save((folder_ + "/p.xml").c_str()));
        return project_->GetProjectData();
    }
    // The project is freed through Release, not delete.
    ~Projects() { project_->Release(); }

private:
    static void AddPages(ISetDiscMenu* menu, const std::vector<PageSpec>& pages)
    {
        for (const PageSpec& spec : pages) {
            ISetMenuPGC* page = menu->AddMenuPGC();
            // An empty motion path marks a still page, and an empty video path marks a page with
            // no video.
            page->SetMotionSource(spec.motion ? "/motion.seix" : "", spec.hasVideo ? "/menu.seix" : "");
            for (const ButtonSpec& b : spec.buttons)
                page->AddButton()->SetFunction(b.function, b.vtsID, 0, 0, b.pgcID, b.chapterID);
        }
    }
    // Created once per Projects object and reused by every Make call.
    CDiscProject* project_ = new CDiscProject();
    // Each Projects object saves into its own fresh temporary folder.
    std::string folder_ = testsupport::MakeTempDir();
};

// Build reports failure only through its bool, so the text is read from the global exception
// object; a null message becomes "" so that it can be compared.
std::string Pending()
{
    const char* message = GetKalvoException()->GetMessage();
    return message ? message : "";
}

// Returns the pre commands in PGC order, so one vector comparison checks a whole domain.
std::vector<std::string> Pres(const std::vector<PgcCommands>& table)
{
    std::vector<std::string> out;
    for (const PgcCommands& pgc : table)
        out.push_back(pgc.pre);
    return out;
}

// Returns the post commands in the same order as Pres.
std::vector<std::string> Posts(const std::vector<PgcCommands>& table)
{
    std::vector<std::string> out;
    for (const PgcCommands& pgc : table)
        out.push_back(pgc.post);
    return out;
}

// Returns the post command of the first title PGC of the title set; at() throws if that title set
// has no title PGC.
std::string TitlePost(const CMenuManager& manager, uint16_t titleSet)
{
    return manager.TitlePgcs(titleSet).at(0).post;
}

// kStill is a still page with video and no buttons; kMotion differs only in having a motion
// source.
const PageSpec kStill{};
const PageSpec kMotion{true, {}};

} // namespace

// Codes 0 to 10 each map to one fixed fragment. Codes 3, 5 and 6 leave the semicolon to the
// caller, while 7 and 8 already end in one. Codes 9 and 10 are bare conditions without braces.
// Code 5 keeps a blank after "menu", and code 11 gives an empty string.
TEST(MenuManager, CommandVocabulary)
{
    EXPECT_EQ(CMenuManager::MakeCommand(0, 1), "jump cell 1");
    EXPECT_EQ(CMenuManager::MakeCommand(1, 12), "jump title 12");
    EXPECT_EQ(CMenuManager::MakeCommand(2, 3), "jump menu 3");
    EXPECT_EQ(CMenuManager::MakeCommand(3, 2) + ";", "jump vmgm menu 2;");
    EXPECT_EQ(CMenuManager::MakeCommand(4, 265), "call vmgm menu 265");
    EXPECT_EQ(CMenuManager::MakeCommand(5, 3) + ";", "jump titleset 3 menu ;");
    EXPECT_EQ(CMenuManager::MakeCommand(6, 1, 4) + ";", "jump title 1 chapter 4;");
    EXPECT_EQ(CMenuManager::MakeCommand(7, 9), "g1 = 0;");
    EXPECT_EQ(CMenuManager::MakeCommand(8, 9), "g1 = 1;");
    EXPECT_EQ(CMenuManager::MakeCommand(9, 0), "if(g1 == 1)");
    EXPECT_EQ(CMenuManager::MakeCommand(10, 0), "if(g1 == 0)");
    EXPECT_EQ(CMenuManager::MakeCommand(11, 5), "");
}

// fpc 0 opens VMGM menu 1 and fpc 1 plays title 1. fpc 2 plays title 1 only in menu mode 0 and
// fails in modes 1 and 2. Every first-play command starts by clearing g1.
TEST(MenuManager, FirstPlayByNavigationValueAndMenuMode)
{
    Projects projects;
    struct Case {
        uint32_t menuMode, fpc;
        // A null expected string marks a case whose Build must fail.
        const char* expected; // null: Build fails
    } cases[] = {
        {1, 0, "g1 = 0;jump vmgm menu 1;"},
        {1, 1, "g1 = 0;jump title 1;"},
        {0, 2, "g1 = 0;jump title 1;"},
        {1, 2, nullptr},
        {2, 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.menuMode << " fpc " << c.fpc);
        CMenuManager manager;
        const DiscProjectData* data = projects.Make(c.menuMode, 0, 0, c.fpc, {kStill}, {TitleSpec{}});
        if (c.expected) {
            ASSERT_TRUE(manager.Build(data)) << Pending();
            EXPECT_EQ(manager.FirstPlayCommand(), c.expected);
        } else {
            EXPECT_FALSE(manager.Build(data));
            EXPECT_EQ(Pending(), "Err:Unknown fpc type");
            // The failed Build is checked on a fresh manager, and MenuMode -1 shows that nothing
            // from the partial build was kept.
            EXPECT_EQ(manager.MenuMode(), -1) << "a failed build leaves the manager empty";
        }
    }
}

// With no menus, the VMGM gets one PGC per title that jumps straight to that title. Each title's
// post calls the next VMGM PGC and the last one wraps around, so three titles give 1→2, 2→3 and
// 3→1. A single title calls back to itself, and a project with no titles fails.
TEST(MenuManager, NoMenuModePlaysAllTitlesInALoop)
{
    Projects projects;
    CMenuManager manager;
    ASSERT_TRUE(manager.Build(projects.Make(0, 0, 0, 0, {}, {TitleSpec{}, TitleSpec{}, TitleSpec{}}))) << Pending();
    EXPECT_EQ(Pres(manager.VmgmPgcs()), (std::vector<std::string>{"jump title 1;", "jump title 2;", "jump title 3;"}));
    EXPECT_EQ(Posts(manager.VmgmPgcs()), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(TitlePost(manager, 1), "call vmgm menu 2;");
    EXPECT_EQ(TitlePost(manager, 2), "call vmgm menu 3;");
    EXPECT_EQ(TitlePost(manager, 3), "call vmgm menu 1;");

    // The same manager is rebuilt, so a second Build replaces the tables of the first.
    ASSERT_TRUE(manager.Build(projects.Make(0, 0, 0, 0, {}, {TitleSpec{}}))) << Pending();
    EXPECT_EQ(TitlePost(manager, 1), "call vmgm menu 1;");

    EXPECT_FALSE(manager.Build(projects.Make(0, 0, 0, 0, {}, {})));
    EXPECT_EQ(GetKalvoException()->GetCode(), KALVO_ERR_BAD_POINTER);
    EXPECT_EQ(Pending(), "Bad pointer");
}

// In mode 1 the VMGM holds page PGCs first, then one title-menu jump per title, then one
// title-play jump per title. Here that is 2 + 1 PGCs for the motion and still pages, plus 2 + 2
// jumps, for 7 in all. The motion clip's pre skips straight to its still PGC 2 when g1 is 1, and
// its post also goes to PGC 2. Still PGCs loop with "jump cell 1".
TEST(MenuManager, VmgmLayoutOfTwoMenusAndTwoTitles)
{
    Projects projects;
    CMenuManager manager;
    ASSERT_TRUE(manager.Build(projects.Make(1, 0, 0, 0, {kMotion, kStill}, {TitleSpec{}, TitleSpec{}}))) << Pending();
    EXPECT_EQ(Pres(manager.VmgmPgcs()),
              (std::vector<std::string>{"if(g1 == 1){g1 = 0;jump vmgm menu 2;}", "g1 = 0;", "g1 = 0;",
                                        "g1 = 1;jump titleset 1 menu ;", "g1 = 1;jump titleset 2 menu ;",
                                        "jump title 1;", "jump title 2;"}));
    EXPECT_EQ(Posts(manager.VmgmPgcs()),
              (std::vector<std::string>{"jump vmgm menu 2;", "jump cell 1;", "jump cell 1;", "", "", "", ""}));
    EXPECT_EQ(manager.GetMenuPgcCount(0), 7);
    // The motion menu takes two numbers; lookups see both.
    std::string text;
    // The same page number reaches both PGCs of the motion page: this call returns PGC 1's pre
    // command, and the next one returns PGC 2's post command.
    ASSERT_TRUE(manager.GetPgcCommand(0, 0, 1, true, true, 0, &text));
    EXPECT_EQ(text, "if(g1 == 1){g1 = 0;jump vmgm menu 2;}");
    ASSERT_TRUE(manager.GetPgcCommand(0, 0, 1, true, false, 2, &text));
    EXPECT_EQ(text, "jump cell 1;");
    // Title set entry of mode 1.
    EXPECT_EQ(manager.TitleSetMenuPgcs(1).at(0).pre, "if(g1 == 0){g1 = 1;jump vmgm menu 1;}g1 = 0;jump title 1;");
    EXPECT_EQ(TitlePost(manager, 1), "call vmgm menu 1;");
}

// With one still page, the title-menu jump for title set 3 is reached, and the blank that code 5
// leaves after "menu" survives into the final command.
TEST(MenuManager, TitleMenuJumpKeepsItsTrailingBlank)
{
    Projects projects;
    CMenuManager manager;
    ASSERT_TRUE(manager.Build(projects.Make(1, 0, 0, 0, {kStill}, {TitleSpec{}, TitleSpec{}, TitleSpec{}})))
        << Pending();
    std::string text;
    ASSERT_TRUE(manager.GetPgcCommand(0, 1, 3, true, true, 0, &text));
    EXPECT_EQ(text, "g1 = 1;jump titleset 3 menu ;");
}

// The motion page gives 6 VMGM PGCs: motion 1, still 2, title-menu jumps 3 and 4, title-play jumps
// 5 and 6. Buttons sit only on the still PGC, and code 0 with vtsID n targets title-play PGC 4 +
// n.
TEST(MenuManager, MotionMenuShiftsNumbersAndCarriesButtonsOnItsStillPgc)
{
    Projects projects;
    CMenuManager manager;
    PageSpec motion{true, {{0, 1, 0, 0}, {0, 2, 0, 0}}};
    ASSERT_TRUE(manager.Build(projects.Make(1, 0, 0, 0, {motion}, {TitleSpec{}, TitleSpec{}}))) << Pending();
    const std::vector<PgcCommands>& vmgm = manager.VmgmPgcs();
    ASSERT_EQ(vmgm.size(), 6u);
    EXPECT_TRUE(vmgm[0].buttons.empty());
    ASSERT_EQ(vmgm[1].buttons.size(), 2u);
    // A main menu's button first leaves its number for the returns.
    EXPECT_EQ(vmgm[1].buttons[0].name, "1");
    EXPECT_EQ(vmgm[1].buttons[0].command, "g2 = 1024;jump vmgm menu 5;");
    EXPECT_EQ(vmgm[1].buttons[1].name, "2");
    EXPECT_EQ(vmgm[1].buttons[1].command, "g2 = 2048;jump vmgm menu 6;");
    // The still's pre restores the button saved in g2 when it lies in 1024..2048, two buttons
    // times 1024; otherwise it highlights button 1.
    EXPECT_EQ(vmgm[1].pre, "g1 = 0;if(g2 ge 1024 and g2 le 2048) button = g2; else button = 1024;");
    std::string text;
    // Buttons are looked up by their name, which is their number as text; an unknown name returns
    // false and does not throw.
    ASSERT_TRUE(manager.GetButtonCommand(0, 1, "2", &text));
    EXPECT_EQ(text, "g2 = 2048;jump vmgm menu 6;");
    EXPECT_FALSE(manager.GetButtonCommand(0, 1, "3", &text));
}

// navMode sets where a title goes when it ends. 0 always returns to menu 1. 1 plays the next title
// and then returns to the menu: title 1 goes to play-jump PGC 5, title 2 goes to menu 1. 2 loops:
// title 2 goes back to PGC 4. 3 repeats the title from cell 1. navMode 4 fails.
TEST(MenuManager, TitleEndsByNavigationMode)
{
    Projects projects;
    struct Case {
        uint32_t navMode;
        const char* title1;
        const char* title2;
    } cases[] = {
        // PGC 1 main menu, 2..3 title-menu jumps, 4..5 title-play jumps.
        {0, "call vmgm menu 1;", "call vmgm menu 1;"},
        {1, "call vmgm menu 5;", "call vmgm menu 1;"},
        {2, "call vmgm menu 5;", "call vmgm menu 4;"},
        {3, "jump cell 1;", "jump cell 1;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.navMode);
        CMenuManager manager;
        ASSERT_TRUE(manager.Build(projects.Make(1, c.navMode, 0, 0, {kStill}, {TitleSpec{}, TitleSpec{}}))) << Pending();
        EXPECT_EQ(TitlePost(manager, 1), c.title1);
        EXPECT_EQ(TitlePost(manager, 2), c.title2);
    }
    CMenuManager manager;
    EXPECT_FALSE(manager.Build(projects.Make(1, 4, 0, 0, {kStill}, {TitleSpec{}})));
    EXPECT_EQ(Pending(), "Err: Call function failed");
}

// With no main menu pages, navigation modes 0 and 1 fail in both menu modes. Modes 2 and 3 build,
// and the first VMGM PGC becomes the jump to title set 1.
TEST(MenuManager, WithoutMainMenuOnlyLoopingNavigationWorks)
{
    Projects projects;
    for (uint32_t mode : {1u, 2u}) {
        for (uint32_t nav : {0u, 1u, 2u, 3u}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " nav " << nav);
            CMenuManager manager;
            bool built = manager.Build(projects.Make(mode, nav, 0, 0, {}, {TitleSpec{}, TitleSpec{}}));
            if (nav < 2) {
                EXPECT_FALSE(built);
                EXPECT_EQ(Pending(), "Err: Call function failed");
                continue;
            }
            ASSERT_TRUE(built) << Pending();
            EXPECT_EQ(manager.VmgmPgcs().at(0).pre, "g1 = 1;jump titleset 1 menu ;");
        }
    }
}

// In mode 2, a title set with pages gets an entry PGC that jumps to its first page, so here the
// motion clip is 2, its still is 3 and the chapter page is 4. The chapter page restores g3 in the
// range 1024..3072 for its 3 buttons. Chapter 50 is accepted even though the title has 3 cells.
TEST(MenuManager, ChapterMenusOfModeTwo)
{
    Projects projects;
    PageSpec chapters{false, {{3, 1, 0, 1}, {3, 1, 0, 50}, {8, 0, 1, 0}}};
    TitleSpec single{1, {chapters}};
    TitleSpec threeChapters{3, {kMotion, chapters}};

    CMenuManager manager;
    ASSERT_TRUE(manager.Build(projects.Make(2, 0, 0, 0, {kMotion}, {threeChapters, single}))) << Pending();
    const std::vector<PgcCommands>& menus = manager.TitleSetMenuPgcs(1);
    EXPECT_EQ(Pres(menus), (std::vector<std::string>{
                               "if(g1 == 0){g1 = 1;jump vmgm menu 1;}g1 = 0;jump menu 2;", "g1 = 0;", "g1 = 0;",
                               "g1 = 0;if(g3 ge 1024 and g3 le 3072) button = g3; else button = 1024;"}));
    EXPECT_EQ(Posts(menus), (std::vector<std::string>{"", "jump menu 3;", "jump cell 1;", "jump cell 1;"}));
    ASSERT_EQ(menus[3].buttons.size(), 3u);
    EXPECT_EQ(menus[3].buttons[0].command, "jump title 1 chapter 1;");
    EXPECT_EQ(menus[3].buttons[1].command, "jump title 1 chapter 50;");
    EXPECT_EQ(menus[3].buttons[2].command, "g1 = 1;jump vmgm menu 1;");
    // A single-chapter title without optimisation gets only its entry PGC.
    EXPECT_EQ(manager.GetMenuPgcCount(2), 1);
    // Without its pages, the entry PGC plays the title directly, just like the mode 1 entry.
    EXPECT_EQ(manager.TitleSetMenuPgcs(2).at(0).pre, "if(g1 == 0){g1 = 1;jump vmgm menu 1;}g1 = 0;jump title 1;");
    // A title set past the last title reports -1 instead of throwing.
    EXPECT_EQ(manager.GetMenuPgcCount(3), -1) << "a title set that was never built";

    ASSERT_TRUE(manager.Build(projects.Make(2, 0, 1, 0, {kMotion}, {threeChapters, single}))) << Pending();
    EXPECT_EQ(manager.GetMenuPgcCount(2), 2) << "with optimize set, the pages are built";
    EXPECT_EQ(manager.TitleSetMenuPgcs(2).at(0).pre, "if(g1 == 0){g1 = 1;jump vmgm menu 1;}g1 = 0;jump menu 2;");

    // Mode 1 puts no buttons on title sets.
    ASSERT_TRUE(manager.Build(projects.Make(1, 0, 0, 0, {kMotion}, {threeChapters}))) << Pending();
    EXPECT_EQ(manager.GetMenuPgcCount(1), 1);
}

// Every page lights a button it has on entry: the main menu the button that
// led away from it, another page the one its way in names: going back the
// button that leads to the page just left, else the first.
TEST(MenuManager, EveryPageLightsOnEntryTheButtonItsWayInNames)
{
    // g2 stores which main menu button was left, and g3 stores which page button was left, as
    // number × 1024. Leaving the main menu toward a page also sets g3 = 1024 so that the page
    // lights its first button. Going back from page 3 sets g3 = 4096, which is button 4 of page 2,
    // the next-page button that led to page 3. Chapter pages going back set g3 = 1024, which is
    // title page 2's button 1 that opened them.
    Projects projects;
    // VMGM: 1 main (play all, title menu, remark), 2 and 3 title pages, 4
    // remark; title set 1: two chapter pages.
    PageSpec main{false, {{0, 1, 1, 0}, {4, 0, 2, 0}, {1, 0, 4, 0}}};
    PageSpec titles1{false, {{5, 1, 1, 0}, {2, 2, 1, 0}, {8, 0, 1, 0}, {7, 0, 3, 0}}};
    PageSpec titles2{false, {{2, 3, 1, 0}, {8, 0, 1, 0}, {6, 0, 2, 0}}};
    PageSpec remark{false, {{8, 0, 1, 0}}};
    PageSpec chapters1{false, {{3, 1, 0, 1}, {3, 1, 0, 2}, {8, 0, 2, 0}, {8, 0, 1, 0}, {7, 1, 2, 0}}};
    PageSpec chapters2{false, {{3, 1, 0, 3}, {8, 0, 2, 0}, {6, 1, 1, 0}}};
    CMenuManager manager;
    ASSERT_TRUE(manager.Build(projects.Make(2, 0, 0, 0, {main, titles1, titles2, remark},
                                            {TitleSpec{3, {chapters1, chapters2}}, TitleSpec{}, TitleSpec{}})))
        << Pending();
    std::string text;
    struct Row {
        const char* what;
        uint8_t domain;
        int page;
        const char* button;
        const char* registers; // what the button sets before its jump
    } const rows[] = {
        {"play all", 0, 1, "1", "g2 = 1024;jump"},
        {"title menu: the title page's first", 0, 1, "2", "g2 = 2048;g3 = 1024;jump"},
        {"remark: its first", 0, 1, "3", "g2 = 3072;g3 = 1024;jump"},
        {"a title's chapters: their first", 0, 2, "1", "g3 = 1024;jump"},
        {"a title that plays", 0, 2, "2", "jump"},
        {"back to the main menu: g2 lights it", 0, 2, "3", "g1 = 1;jump"},
        {"next page: its first", 0, 2, "4", "g3 = 1024;jump"},
        {"previous page: the next-page button that led away", 0, 3, "3", "g3 = 4096;g1 = 1;jump"},
        {"chapter's back: its title's button", 1, 1, "3", "g3 = 1024;g1 = 1;jump"},
        {"chapter's back from page 2 too", 1, 2, "2", "g3 = 1024;g1 = 1;jump"},
        {"chapter page's main menu", 1, 1, "4", "g1 = 1;jump"},
        {"next chapter page: its first", 1, 1, "5", "g3 = 1024;jump"},
        {"previous chapter page: its next-page button", 1, 2, "3", "g3 = 5120;g1 = 1;jump"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(manager.GetButtonCommand(row.domain, row.page, row.button, &text));
        // Compares only the register settings, which are the text up to and including the first
        // "jump", so the jump targets do not matter here.
        EXPECT_EQ(text.substr(0, text.find("jump") + 4), row.registers) << text;
    }
    // The pre commands light the register's button when the page has it.
    const char* main3 = "g1 = 0;if(g2 ge 1024 and g2 le 3072) button = g2; else button = 1024;";
    ASSERT_TRUE(manager.GetPgcCommand(0, 0, 1, true, false, 0, &text));
    EXPECT_EQ(text, main3);
    ASSERT_TRUE(manager.GetPgcCommand(0, 0, 4, true, false, 0, &text));
    EXPECT_EQ(text, "g1 = 0;if(g3 ge 1024 and g3 le 1024) button = g3; else button = 1024;");
    ASSERT_TRUE(manager.GetPgcCommand(1, 0, 2, true, false, 0, &text));
    EXPECT_EQ(text, "g1 = 0;if(g3 ge 1024 and g3 le 3072) button = g3; else button = 1024;");
}

// ButtonCommand is called directly on a DiscButton, so failures come back as thrown messages
// instead of a failed Build. Chapter numbers 1..50 are accepted for title 1 and 0 and 51 are
// rejected. From the VMGM a chapter jump stores chapter + 1 in g1, so 4 becomes 5, before it jumps
// to the title set menu. Codes 6 and 9 set g1 = 1 before their jump, while code 7 does not.
TEST(MenuManager, ButtonCommandsAndTheirTargets)
{
    Projects projects;
    // VMGM: page 1 motion (PGCs 1, 2), page 2 (3); title-menu jumps 4, 5;
    // title-play jumps 6, 7. Title set 1: entry 1, page 1 motion (2, 3), page 2 (4).
    TitleSpec title1{3, {kMotion, kStill}};
    CMenuManager manager;
    ASSERT_TRUE(manager.Build(projects.Make(2, 0, 0, 0, {kMotion, kStill}, {title1, TitleSpec{}}))) << Pending();
    struct Case {
        bool inTitleSet;
        ButtonSpec button;
        const char* expected; // a command, or the failure text after '!'
    } cases[] = {
        {false, {0, 2, 0, 0}, "jump vmgm menu 7;"},
        {false, {2, 1, 0, 0}, "jump vmgm menu 6;"},
        {true, {0, 2, 0, 0}, "jump vmgm menu 7;"},
        {false, {1, 0, 2, 0}, "jump vmgm menu 3;"},
        {false, {4, 0, 1, 0}, "jump vmgm menu 1;"},
        {true, {3, 1, 0, 4}, "jump title 1 chapter 4;"},
        {true, {3, 1, 0, 50}, "jump title 1 chapter 50;"},
        {true, {3, 1, 0, 0}, "!War: title and chapter id err, title=1, chapter=0"},
        {true, {3, 1, 0, 51}, "!War: title and chapter id err, title=1, chapter=51"},
        // The VMGM has no chapter jump: g1 carries the chapter into the title set.
        {false, {3, 1, 0, 4}, "g1 = 5;jump titleset 1 menu ;"},
        {false, {3, 2, 0, 1}, "g1 = 2;jump titleset 2 menu ;"},
        {false, {3, 3, 0, 1}, "!War: TitleSet=3 not exist"},
        {false, {3, 1, 0, 51}, "!War: title and chapter id err, title=1, chapter=51"},
        {false, {5, 2, 0, 0}, "jump vmgm menu 5;"},
        {true, {6, 1, 2, 0}, "g1 = 1;jump menu 4;"},
        {true, {7, 1, 1, 0}, "jump menu 2;"},
        {true, {9, 1, 1, 0}, "g1 = 1;jump menu 2;"},
        {false, {7, 0, 2, 0}, "jump vmgm menu 3;"},
        {false, {6, 0, 1, 0}, "g1 = 1;jump vmgm menu 1;"},
        {true, {8, 0, 1, 0}, "g1 = 1;jump vmgm menu 1;"},
        {false, {0, 3, 0, 0}, "!War: TitleSet=3 not exist"},
        {false, {5, 3, 0, 0}, "!War: TitleSet=3 not exist"},
        {false, {1, 0, 3, 0}, "!War: Vmgm pgc=3 not exist"},
        {true, {7, 1, 3, 0}, "!War: TitleSet=1 or title-pgc=3 not exist"},
        {true, {7, 2, 1, 0}, "!War: TitleSet=2 or title-pgc=1 not exist"},
        {false, {10, 1, 1, 1}, "!War: Unknow btn function type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.button.function << " in title set " << c.inTitleSet);
        DiscButton button{};
        button.function = c.button.function;
        button.vtsID = c.button.vtsID;
        button.pgcID = c.button.pgcID;
        button.chapterID = c.button.chapterID;
        // An expected text that starts with '!' is a failure message; c.expected + 1 skips the
        // '!'.
        if (c.expected[0] != '!') {
            EXPECT_EQ(manager.ButtonCommand(c.inTitleSet, button), c.expected);
            continue;
        }
        try {
            manager.ButtonCommand(c.inTitleSet, button);
            ADD_FAILURE() << "no failure";
        } catch (const CBaseException& e) {
            EXPECT_EQ(e.message(), c.expected + 1);
        }
    }
}

// Unknown codes, bad targets and pages with no video all fail the build with the same generic
// message. FailureCause adds the page and button position to the message the button threw. Both
// menu modes clear the manager on failure.
TEST(MenuManager, BadButtonsAndPagesFailTheBuild)
{
    Projects projects;
    CMenuManager manager;
    PageSpec unknown{false, {{10, 1, 0, 0}}};
    EXPECT_FALSE(manager.Build(projects.Make(1, 0, 0, 0, {unknown}, {TitleSpec{}})));
    EXPECT_EQ(Pending(), "Err: Call function failed");
    PageSpec vmgmChapter{false, {{3, 2, 0, 1}}};
    EXPECT_FALSE(manager.Build(projects.Make(1, 0, 0, 0, {vmgmChapter}, {TitleSpec{}})));
    EXPECT_EQ(Pending(), "Err: Call function failed");
    EXPECT_EQ(manager.FailureCause(), "main menu page 1, button 1: War: TitleSet=2 not exist");
    PageSpec noVideo{false, {}, false};
    EXPECT_FALSE(manager.Build(projects.Make(1, 0, 0, 0, {noVideo}, {TitleSpec{}})));
    EXPECT_EQ(Pending(), "Err: Call function failed");
    EXPECT_FALSE(manager.Build(projects.Make(2, 0, 0, 0, {kStill}, {TitleSpec{3, {noVideo}}})));
    EXPECT_EQ(Pending(), "Err: Call function failed");
    EXPECT_EQ(manager.MenuMode(), -1);
    EXPECT_EQ(manager.GetMenuPgcCount(0), -1);
}

TEST(MenuManager, LookupsReportWhatTheyCannotFind)
{
    Projects projects;
    CMenuManager manager;
    ASSERT_TRUE(manager.Build(projects.Make(1, 0, 0, 0, {kStill}, {TitleSpec{}}))) << Pending();
    // The found text replaces "old", so an empty result here comes from the lookup and not from
    // leftover text.
    std::string text = "old";
    EXPECT_TRUE(manager.GetPgcCommand(0, 0, 1, true, true, 1, &text));
    EXPECT_EQ(text, "");
    EXPECT_TRUE(manager.GetPgcCommand(1, 0, 0, false, true, 2, &text));
    EXPECT_EQ(text, "call vmgm menu 1;");
    // Returns the message of a thrown CBaseException, or "no failure" when the call returns
    // normally.
    auto message = [&](auto call) {
        try {
            call();
        } catch (const CBaseException& e) {
            return e.message();
        }
        return std::string("no failure");
    };
    // A title PGC lookup in the VMGM, page 9, a missing title set and page 4 all throw and do not
    // return false.
    EXPECT_EQ(message([&] { manager.GetPgcCommand(0, 0, 1, false, true, 0, &text); }), "VMGM not include video-pgc");
    EXPECT_EQ(message([&] { manager.GetPgcCommand(0, 0, 9, true, true, 0, &text); }), "Err: Call function failed");
    EXPECT_EQ(message([&] { manager.GetPgcCommand(5, 0, 0, false, true, 0, &text); }), "War: vts=5 not exist");
    EXPECT_EQ(message([&] { manager.GetButtonCommand(0, 4, "1", &text); }), "Err: Call function failed");
}

// The sample projects build in all three menu modes; each mode fills and saves its own project in
// its own folder.
TEST(MenuManager, SampleProjectsBuildInEveryMode)
{
    for (uint32_t mode : {0u, 1u, 2u}) {
        SCOPED_TRACE(mode);
        CDiscProject* project = new CDiscProject();
        samples::FillSample(project->GetProjectSetter(), mode, "/out");
        ASSERT_TRUE(project->Save((testsupport::MakeTempDir() + "/p.xml").c_str()));
        CMenuManager manager;
        EXPECT_TRUE(manager.Build(project->GetProjectData())) << Pending();
        project->Release();
    }
}
