// CMenuManager: the disc's navigation. From an engine project it lays out the
// program chains (PGCs) of the video manager and of every title set, numbers
// them, and writes the DVD virtual-machine commands of the first-play PGC,
// every PGC's pre and post commands and every menu button. Text only.
//
// Registers: g1 carries "entered through a title-menu jump" (1) or a chapter
// for a title set's entry PGC (above 1). A player keeps the highlighted
// button (s8) from page to page, so every menu page sets it on entry, from
// g2 on the main menu (the main menu's button that led away from it, set by
// that button) and from g3 on every other page (set by the button that leads
// there); both hold a button number times 1024, as s8 does.
#pragma once

#include "disc_project.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace AVBased {

struct ButtonEntry {
    std::string name;
    std::string command;
};

struct PgcCommands {
    std::string pre;
    std::string post;
    std::vector<ButtonEntry> buttons; // menu PGCs only
};

class CMenuManager {
public:
    // Command kinds of MakeCommand.
    enum CommandKind {
        kJumpCell = 0,
        kJumpTitle = 1,
        kJumpMenu = 2,
        kJumpVmgmMenu = 3,
        kCallVmgmMenu = 4,
        kJumpTitlesetMenu = 5,
        kJumpChapter = 6,
        kResetG1 = 7,
        kSetG1 = 8,
        kIfG1Set = 9,
        kIfG1Reset = 10,
    };
    // Groups of the PGC map.
    enum Group { kMenuPages = 0, kTitleMenuJumps = 1, kTitleSetEntry = 1, kTitlePlayJumps = 2 };

    CMenuManager();

    // Fills every table from the project; on failure reports the reason to
    // the calling thread's pending error, leaves the manager empty and
    // returns false.
    bool Build(const DiscProjectData* project);
    void Clear();

    static std::string MakeCommand(int kind, uint32_t n, uint32_t chapter = 0);
    // Whether a title set of menu mode 2 gets the title's menu pages: a title
    // of one chapter does not, unless the project asks for every page.
    static bool BuildsTitleMenuPages(const DiscProjectData& project, const DiscTitle& title);

    // After a failed Build: which button failed and why, when a button did.
    const std::string& FailureCause() const { return failureCause_; }

    int32_t MenuMode() const { return menuMode_; }
    const std::string& FirstPlayCommand() const { return firstPlayCommand_; }
    // VMGM menu PGCs by PGC number - 1.
    const std::vector<PgcCommands>& VmgmPgcs() const { return vmgmPgcs_; }
    uint16_t TitleSetCount() const { return static_cast<uint16_t>(titleSets_.size()); }
    // Title set T (1-based): its title PGCs and its menu PGCs.
    const std::vector<PgcCommands>& TitlePgcs(uint16_t titleSet) const;
    const std::vector<PgcCommands>& TitleSetMenuPgcs(uint16_t titleSet) const;

    // The highest PGC number registered for the domain (0 VMGM, T title set
    // T); -1 when there is none.
    int GetMenuPgcCount(uint8_t domain) const;
    // The pre (which 0) or post (which 2) text of a PGC: for a menu the first
    // or last PGC registered under (domain, group, id), for a title set's
    // title its first title PGC. False when the record slot is empty; throws
    // when the lookup itself fails.
    bool GetPgcCommand(uint8_t domain, int group, int id, bool isMenu, bool first, int which,
                       std::string* out) const;
    // The command of button `name` on menu page `id` of the domain. Throws
    // when the page is unknown.
    bool GetButtonCommand(uint8_t domain, int id, const std::string& name, std::string* out) const;
    // The command of one button on a menu of a title set (or of the VMGM);
    // throws when its target does not exist. Valid once the PGC map is built.
    std::string ButtonCommand(bool inTitleSet, const DiscButton& button) const;

private:
    // The function codes of a menu button.
    enum ButtonFunction : uint32_t {
        kPlayTitle = 0,
        kMainMenu = 1,
        kPlayTitleToo = 2,
        kChapter = 3,
        kMainMenuToo = 4,
        kTitleMenu = 5,
        kPageSkippingMotion = 6,
        kPage = 7,
        kMainMenuSkippingMotion = 8,
        kPageSkippingMotionToo = 9,
    };
    struct PrePost {
        std::string pre;
        std::string post;
    };
    using PgcNumbers = std::map<uint16_t, PrePost>;            // PGC number -> texts
    using IdMap = std::map<int, PgcNumbers>;                   // id -> PGCs
    using GroupMap = std::map<int, IdMap>;                     // group -> ids
    struct TitleSetTables {
        std::vector<PgcCommands> titlePgcs;
        std::vector<PgcCommands> menuPgcs;
    };

    void MakeFirstPlay(const DiscProjectData& project);
    void BuildNoMenuLayout(const DiscProjectData& project);
    bool MakeVmgmCommands(const DiscProjectData& project);
    bool MakeTitleSetMenus(const DiscProjectData& project);
    bool MakeTitlePosts(const DiscProjectData& project);
    void BuildVmgmTable(const DiscProjectData& project);
    void BuildTitleSetTables(const DiscProjectData& project, bool withButtons);
    void AddButtons(const DiscProjectData& project, uint8_t domain, const IdMap& pages,
                    std::vector<PgcCommands>* table) const;

    // The highlight on arrival (menu_highlight.cpp). A page is a domain (0
    // the VMGM, T title set T) and its 1-based menu page id.
    struct PageRef {
        uint8_t domain = 0;
        int id = 0;
        bool operator==(const PageRef& o) const { return domain == o.domain && id == o.id; }
    };
    static const DiscMenuPGC* PageRecord(const DiscProjectData& project, const PageRef& page);
    // The menu page a button leads to; false for a button that plays.
    bool TargetPage(uint8_t domain, const DiscButton& button, PageRef* target) const;
    // The button (1-based) that a page lights when `from` leads to it: going
    // back, the one that leads to `from` again; else the first.
    int ArrivalButton(const DiscProjectData& project, const PageRef& from, const PageRef& to) const;
    // The pre commands that light a button of a page of `count` buttons on entry.
    static std::string HighlightOnEntry(const PageRef& page, int count);
    // The register commands a button runs before its own command.
    std::string HighlightCommands(const DiscProjectData& project, const PageRef& page, int button) const;

    void Register(uint8_t domain, int group, int id, uint16_t pgc, const std::string& pre,
                  const std::string& post);
    // The PGCs registered under (domain, group, id); null when there are none.
    const PgcNumbers* FindPgcs(uint8_t domain, int group, int id) const;
    int LowestPgc(uint8_t domain, int group, int id) const;
    int FirstVmgmPgc(int group, int id) const;
    int FirstTitlesetMenuPgc(uint8_t domain, int id) const;
    const PgcNumbers& FindPgcMap(int group, uint8_t domain, int id) const;
    static int HighestPgc(const GroupMap& groups);
    static void CopyTexts(const GroupMap& groups, std::vector<PgcCommands>* table);

    // g1 values above 1 carry a chapter from the VMGM into a title set:
    // kChapterEntryBase + chapter.
    static constexpr uint32_t kChapterEntryBase = 1;
    static std::string ChapterEntryValue(uint32_t chapter);
    static int ChapterTitle(const DiscButton& button);
    std::string ChapterEntries(const DiscProjectData& project, int titleSet) const;

    mutable std::string failureCause_;
    int32_t menuMode_ = -1;
    int32_t navMode_ = -1;
    std::string firstPlayCommand_;
    std::vector<PgcCommands> vmgmPgcs_;
    std::vector<TitleSetTables> titleSets_;
    std::map<uint8_t, GroupMap> pgcMap_;
    std::map<int, PrePost> titlePosts_;
};

} // namespace AVBased
