/*
 * Builds the in-memory dvdauthor description from the engine project, the conversion results, the
 * profile and the navigation. Build first clears everything, then checks its inputs, then builds
 * the navigation, then fills the main menu domain and one title set per title in title order. Each
 * program chain takes its pre and post commands from navigation lookups and its video from the
 * conversion results, keyed by seix path or menu page key. Failures throw with source
 * "DVD\\CAuthor" and leave the description partly filled. UsedSources lists the same videos that
 * the build looks up.
 */
#include "author_desc.h"

#include "base_exception.h"
#include "cutils.h"
#include "tessar.h"

#include <cstring>

using KalvoBased::StringFormat;

namespace AVBased {

namespace {

const char* const kSource = "DVD\\CAuthor";
// Build fails when titleCount is above this. For example, 100 titles throw "War: DVD allow max
// title 99, titleCount=100".
constexpr int kMaxTitles = 99;

[[noreturn]] void Fail(const std::string& message)
{
    KALVO_THROW(KALVO_ERR_FAILED, message, kSource);
}

[[noreturn]] void BadPointer()
{
    KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
}

// A null pointer and an empty string both count as no text.
bool HasText(const char* text)
{
    return text && *text;
}

// Navigation lookups that fail (or find no record) fail the description.
std::string PgcText(const CMenuManager& navigation, uint8_t domain, int group, int id, bool isMenu,
                    bool first, int which)
{
    // A false return with no record and a CBaseException from the lookup both become the same
    // failure. An empty command with a true return is accepted.
    std::string text;
    try {
        if (!navigation.GetPgcCommand(domain, group, id, isMenu, first, which, &text))
            Fail("Err: Call function failed");
    } catch (const CBaseException&) {
        Fail("Err: Call function failed");
    }
    return text;
}

// Joins the cell start time codes with ", ", so two cells give "a, b". Zero cells give an empty
// string, and the XML then has no chapters attribute.
std::string Chapters(const DiscTitlePGC& pgc)
{
    std::string chapters;
    for (int c = 0; c < pgc.cellCount; ++c) {
        if (c > 0)
            chapters += ", ";
        chapters += FormatTimeCode(static_cast<int64_t>(pgc.cellStarts[c]));
    }
    return chapters;
}

} // namespace

// A null profile or null video settings throw a bad pointer error. A format text shorter than four
// characters fails before any search. NTSC is tested first, so a text naming both returns NTSC.
uint8_t ReadTvStandard(IProfile* profile)
{
    if (!profile)
        BadPointer();
    IVideoSettings* video = profile->GetVideoSettings();
    if (!video)
        BadPointer();
    const char* format = video->GetFormat();
    if (!format || strlen(format) < 4)
        Fail("War: Get DVD format failed");
    if (strstr(format, "NTSC"))
        return TV_NTSC;
    if (strstr(format, "PAL"))
        return TV_PAL;
    return TV_UNKNOWN;
}

std::vector<UsedSource> UsedSources(const DiscProjectData& project)
{
    std::vector<UsedSource> sources;
    // Pages are numbered from 1. A page yields a motion entry only when its motion seix is set,
    // and always yields a still entry, even when the seix path is empty.
    auto addPages = [&](uint8_t domain, uint8_t count, const DiscMenuPGC* pages) {
        for (int i = 0; i < count; ++i) {
            if (HasText(pages[i].cartoonSeix))
                sources.push_back({MenuPageKey(domain, i + 1, true), pages[i].cartoonSeix});
            sources.push_back({MenuPageKey(domain, i + 1, false), pages[i].seixPath ? pages[i].seixPath : ""});
        }
    };
    // Main menu pages are used in modes 1 and 2, the same condition under which Build calls
    // BuildVmgmMenus.
    if (project.menumode == 1 || project.menumode == 2)
        addPages(0, project.vmgmMenuPgcCount, project.vmgmMenuPgcs);
    // The loop stops at once if the titles array is null.
    for (int t = 0; t < project.titleCount && project.titles; ++t) {
        const DiscTitle& title = project.titles[t];
        if (project.menumode == 2 && CMenuManager::BuildsTitleMenuPages(project, title))
            addPages(static_cast<uint8_t>(t + 1), title.menuPgcCount, title.menuPgcs);
        // This matches BuildTitleSet's chain count. With three title chains, mode 0 uses all three
        // and other modes use only the first. Zero chains give none.
        int chains = project.menumode == 0 ? title.titlePgcCount : std::min<int>(title.titlePgcCount, 1);
        for (int p = 0; p < chains; ++p) {
            std::string seix = title.titlePgcs[p].seixPath ? title.titlePgcs[p].seixPath : "";
            // A title chain is keyed by its own seix path, which is the key VideoOf looks up.
            sources.push_back({seix, seix});
        }
    }
    return sources;
}

// Resetting the remembered language keeps a second Build from inheriting the previous project's
// language. The menu mode returns to 2.
void CAuthorDesc::Clear()
{
    dest.clear();
    firstPlay.clear();
    vmgm = MenuDomain();
    titleSets.clear();
    menuMode = 2;
    tvStandard = TV_UNKNOWN;
    audio = nullptr;
    picture = nullptr;
    navigation.Clear();
    results_ = nullptr;
    rememberedLanguage_.clear();
    languageGiven_ = false;
}

void CAuthorDesc::Build(const DiscProjectData* project, const ConversionResults& results, IProfile* profile,
                        uint8_t standard, const std::string& folder)
{
    Clear();
    // The results are only referenced. VideoOf and PageVideoOf read them during Build.
    results_ = &results;
    dest = folder;
    tvStandard = standard;
    // This check runs after dest and the TV standard are stored, so a failing call still leaves
    // them set.
    if (!project || !project->titles || project->titleCount == 0 || !profile)
        BadPointer();
    menuMode = project->menumode;
    if (project->titleCount > kMaxTitles)
        Fail(StringFormat("War: DVD allow max title 99, titleCount=%d", project->titleCount));
    audio = profile->GetAudioSettings();
    picture = profile->GetPictureSettings();
    if (!audio || !picture)
        BadPointer();
    // dvdauthor takes only these two rates ("44khz" is refused).
    int32_t rate = audio->GetSampleRate();
    // For example, 44100 throws "War: DVD audio sample rate=44100 Hz not supported".
    if (rate != 48000 && rate != 96000)
        Fail(StringFormat("War: DVD audio sample rate=%d Hz not supported", rate));
    if (menuMode > 2)
        Fail("War: Menu mode error");
    // The navigation must be built before FirstPlayCommand, GetMenuPgcCount or any PgcText lookup.
    if (!navigation.Build(project))
        Fail("Err: Call function failed");

    firstPlay = navigation.FirstPlayCommand();
    // The language must be set before MakeAudio, which reuses the remembered language for the
    // audio stream.
    vmgm.language = UseLanguage(project->vmgmLanguage);
    vmgm.audio = MakeAudio();
    vmgm.video = MakeVideo();
    // Mode 0 has no menu pages. The main domain holds only one play jump per title, with title ids
    // starting at 1.
    if (menuMode == 0) {
        for (int k = 1; k <= project->titleCount; ++k) {
            PgcDesc pgc;
            pgc.pre = PgcText(navigation, 0, CMenuManager::kTitlePlayJumps, k, true, true, 0);
            vmgm.pgcs.push_back(pgc);
        }
    } else {
        BuildVmgmMenus(*project);
    }
    for (uint16_t t = 1; t <= project->titleCount; ++t)
        BuildTitleSet(*project, t);
}

// The language carries from domain to domain. Before any language is given it is "en". With a main
// language of "fr", a title without one gets "fr". A later title giving "de" switches it, and
// titles after that without one get "de".
const std::string& CAuthorDesc::UseLanguage(const char* given)
{
    if (given) {
        rememberedLanguage_ = given;
        languageGiven_ = true;
    } else if (!languageGiven_) {
        rememberedLanguage_ = "en";
    }
    return rememberedLanguage_;
}

// The sample rate is written in kilohertz, so 48000 becomes "48khz".
AudioDesc CAuthorDesc::MakeAudio()
{
    AudioDesc desc;
    desc.language = UseLanguage(nullptr);
    const char* format = audio->GetFormat();
    desc.format = format ? format : "";
    desc.channels = std::to_string(audio->GetChannels());
    desc.sampleRate = std::to_string(audio->GetSampleRate() / 1000) + "khz";
    return desc;
}

// An unknown standard or a missing picture leaves every field empty, so WriteVideo writes a video
// element with no attributes.
VideoDesc CAuthorDesc::MakeVideo() const
{
    VideoDesc desc;
    if ((tvStandard != TV_NTSC && tvStandard != TV_PAL) || !picture)
        return desc;
    desc.format = tvStandard == TV_NTSC ? "NTSC" : "PAL";
    const char* aspect = picture->GetDisplayAspect();
    desc.aspect = aspect ? aspect : "";
    desc.resolution = tvStandard == TV_NTSC ? "720x480" : "720x576";
    // dvdauthor refuses noletterbox on a 4:3 picture.
    if (desc.aspect == "16:9")
        desc.widescreen = "noletterbox";
    return desc;
}

std::string CAuthorDesc::VideoOf(const char* seix) const
{
    // A null seix is looked up as an empty string. A missing entry fails, naming the seix.
    auto found = results_->find(seix ? seix : "");
    if (found == results_->end())
        Fail(StringFormat("War: The seix=%s not exist", seix ? seix : ""));
    return found->second;
}

std::string CAuthorDesc::PageVideoOf(uint8_t domain, int page, bool motion, const char* seix) const
{
    const std::string* found = FindMenuVideo(*results_, MenuPageKey(domain, page, motion), seix ? seix : "");
    if (!found)
        Fail(StringFormat("War: The seix=%s not exist", seix ? seix : ""));
    return *found;
}

// Menu pages in PGC-number order: a motion page's motion PGC, then its still
// PGC, which alone carries the buttons.
void CAuthorDesc::AddMenuPages(uint8_t domain, uint8_t count, const DiscMenuPGC* pages, std::vector<PgcDesc>* pgcs)
{
    // Page numbers start at 1 to match the navigation's page ids and MenuPageKey. The motion and
    // still PGCs use the same page id, told apart by the first flag. "which" 0 gives the pre
    // command and 2 the post command.
    for (int i = 1; i <= count; ++i) {
        const DiscMenuPGC& page = pages[i - 1];
        if (HasText(page.cartoonSeix)) {
            PgcDesc motion;
            motion.pre = PgcText(navigation, domain, CMenuManager::kMenuPages, i, true, true, 0);
            motion.post = PgcText(navigation, domain, CMenuManager::kMenuPages, i, true, true, 2);
            motion.video = PageVideoOf(domain, i, true, page.cartoonSeix);
            pgcs->push_back(motion);
        }
        // The still PGC is required even when a motion PGC exists, because it alone carries the
        // buttons.
        if (!HasText(page.seixPath))
            Fail("War: Vmgm menu pgc seix not exist");
        PgcDesc still;
        still.pre = PgcText(navigation, domain, CMenuManager::kMenuPages, i, true, false, 0);
        still.post = PgcText(navigation, domain, CMenuManager::kMenuPages, i, true, false, 2);
        still.video = PageVideoOf(domain, i, false, page.seixPath);
        // Buttons are named "1", "2" and so on. Lookup failures and CBaseException both become the
        // same failure as in PgcText.
        for (int b = 1; b <= page.buttonCount; ++b) {
            std::string name = std::to_string(b);
            std::string command;
            try {
                if (!navigation.GetButtonCommand(domain, i, name, &command))
                    Fail("Err: Call function failed");
            } catch (const CBaseException&) {
                Fail("Err: Call function failed");
            }
            still.buttons.emplace_back(name, command);
        }
        pgcs->push_back(still);
    }
}

// The main domain's PGC order is its menu pages, then one title-menu jump per title, then one
// title-play jump per title. So two pages, one of them motion, with three titles give 3 + 3 + 3 =
// 9 PGCs.
void CAuthorDesc::BuildVmgmMenus(const DiscProjectData& project)
{
    if (navigation.GetMenuPgcCount(0) < 1)
        Fail("War: Vmgm menu pgc null");
    AddMenuPages(0, project.vmgmMenuPgcCount, project.vmgmMenuPgcs, &vmgm.pgcs);
    for (int group : {CMenuManager::kTitleMenuJumps, CMenuManager::kTitlePlayJumps}) {
        for (int t = 1; t <= project.titleCount; ++t) {
            PgcDesc jump;
            jump.pre = PgcText(navigation, 0, group, t, true, true, 0);
            vmgm.pgcs.push_back(jump);
        }
    }
    // The list cannot be empty here, because Build requires at least one title and so the jumps
    // exist. The first PGC becomes the title menu entry.
    vmgm.pgcs.front().entry = "title";
}

// The title number starts at 1 and also serves as the navigation domain.
void CAuthorDesc::BuildTitleSet(const DiscProjectData& project, uint16_t number)
{
    const DiscTitle& title = project.titles[number - 1];
    uint8_t domain = static_cast<uint8_t>(number);
    TitleSet set;
    set.menus.language = UseLanguage(title.menuLanguage);
    set.menus.audio = MakeAudio();
    set.menus.video = MakeVideo();
    if (menuMode == 1) {
        PgcDesc entry;
        entry.entry = "root";
        // In mode 1 the title menu domain holds only a root entry, with id 1.
        entry.pre = PgcText(navigation, domain, CMenuManager::kTitleSetEntry, 1, true, true, 0);
        set.menus.pgcs.push_back(entry);
    } else if (menuMode == 2) {
        int count = navigation.GetMenuPgcCount(domain);
        if (count < 1)
            Fail(StringFormat("War: Vts=%d menu pgc null", number));
        // The entry PGC jumps to menu 2 whenever the title is due menu pages
        // (every title when optimizing, else a title of several chapters);
        // a title set without them would jump to a PGC that does not exist.
        if (count == 1 && CMenuManager::BuildsTitleMenuPages(project, title))
            Fail(StringFormat("War: Vts=%d menu pgc error", number));
        PgcDesc entry;
        entry.entry = "root";
        entry.pre = PgcText(navigation, domain, CMenuManager::kTitleSetEntry, 0, true, true, 0);
        set.menus.pgcs.push_back(entry);
        if (count > 1) {
            // The second menu PGC is the first page's motion PGC, or its still PGC if it has no
            // motion. It becomes the "ptt" entry that the root jumps to.
            AddMenuPages(domain, title.menuPgcCount, title.menuPgcs, &set.menus.pgcs);
            if (set.menus.pgcs.size() > 1)
                set.menus.pgcs[1].entry = "ptt";
        }
    }
    set.audio = MakeAudio();
    set.video = MakeVideo();
    // A title set without a title cannot be authored.
    if (title.titlePgcCount == 0 || !title.titlePgcs)
        Fail(StringFormat("War: Title=%d has no video", number));
    int chains = menuMode == 0 ? title.titlePgcCount : 1;
    // A single post command, looked up with isMenu false, is shared by every chain of the title.
    std::string post = PgcText(navigation, domain, 0, 0, false, true, 2);
    for (int p = 0; p < chains; ++p) {
        PgcDesc pgc;
        pgc.post = post;
        pgc.video = VideoOf(title.titlePgcs[p].seixPath);
        pgc.chapters = Chapters(title.titlePgcs[p]);
        set.pgcs.push_back(pgc);
    }
    titleSets.push_back(set);
}

} // namespace AVBased
