// Every edit of a title's sources, for chapters one a clip, by number and
// placed by hand, ends where the user looks: the chapter buttons of the
// title's chapter pages are the title's chapters, in order; the Preview
// shows those pages and each chapter button plays its chapter; the disc
// made afterwards has those chapters (libdvdread, through lsdvd) and the
// same chapter pages, each chapter button playing its chapter (libdvdnav).
//
// A disc per edit would cost a minute each: the edits of one chapter kind
// are titles of one project, each edited as the user edits it, and one
// disc is made and walked for all of them; ctest runs the three kinds side
// by side. A title whose pages already disagree with it is not played on
// the Preview: its buttons may name chapters it no longer has.
#include "ckmchapteritem.h"
#include "ckmmenubutton.h"
#include "ckmmenucontentnode.h"
#include "ckmmenuitem.h"
#include "ckmmenumgr.h"
#include "ckmpicgroupitem.h"
#include "ckmpicitem.h"
#include "ckmtitleitem.h"
#include "ckmvideoitem.h"
#include "disc_road.h"
#include "dvd_walk.h"
#include "media_fixtures.h"
#include "private_home.h"
#include "remote_roads.h"

#include <QFile>
#include <QResource>

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>

using namespace parity;
using namespace remote;
using namespace testsupport;

namespace {

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

enum class Kind { ByFile, ByNumber, ByHand };

std::ostream& operator<<(std::ostream& out, Kind k)
{
    return out << (k == Kind::ByFile ? "OneAClip" : k == Kind::ByNumber ? "ByNumber" : "ByHand");
}

// What the user does to a title, one title each, in the project's order.
enum Edit {
    Delete,      // Delete on the middle clip
    MoveWithin,  // Move down of the first clip
    MoveAcross,  // Move down of the last clip, into the next title
    AcrossTarget, // the title that clip lands in
    Add,         // Add Files of one more clip
    EditorSame,  // the editor's OK after a crop: no length changes
    EditorTrim,  // the editor's OK after a trim of the middle clip
    Slideshow,   // the slideshow editor's OK with one more picture
    ReadAgain,   // the last clip's file replaced by a shorter one, read again
    OneFrame,    // a clip of one frame beside another clip
    kEdits
};

const char* const kEditNames[] = {"delete a clip", "move within a title", "move across titles",
                                  "the title moved into", "add a clip", "editor OK, no length change",
                                  "editor OK, trimmed", "slideshow edit", "read again", "a one-frame clip"};

// The chapters each title has afterwards where the edit decides them (-1:
// the pages and the disc must only agree with the title). Clips are 2 s;
// by hand, one chapter is placed 1 s into the second source.
int ExpectedChapters(Kind kind, Edit edit)
{
    static const int byFile[kEdits] = {2, 3, 2, 2, 4, 3, 3, 2, 3, -1};
    static const int byHand[kEdits] = {2, 4, 3, 2, 5, 4, -1, 3, 4, -1};
    return kind == Kind::ByFile ? byFile[edit] : kind == Kind::ByHand ? byHand[edit] : -1;
}

std::string ClipFolder()
{
    static const std::string folder = MakeTempDir("chapter table clips");
    return folder;
}

// A 2 s clip of 160 x 120 (or as long as `seconds`), made once per process.
QString Clip(const std::string& name, double seconds = 2.0, const char* pattern = "testsrc2")
{
    mediafixtures::ClipSpec spec;
    spec.width = 160;
    spec.height = 120;
    spec.seconds = seconds;
    spec.pattern = pattern;
    return Q(mediafixtures::MakeClip(ClipFolder() + "/" + name, spec));
}

// Where a title's chapter buttons stand: the title page and node that
// list it, and each chapter page's chapters in order.
struct Listing {
    int titlePage = -1;
    int node = -1;
    std::vector<CKMMenuItem*> pages;
    std::vector<CKMChapterItem*> chapters;
    std::vector<int> perPage;
};

// Every title page's node of `title`; a page button that is not among its
// page's buttons, or a second node for the title, is a fault.
Listing ListingOf(CKMMenuMgr& menus, CKMTitleItem* title, std::string* faults)
{
    Listing found;
    const std::vector<CKMMenuItem*> titlePages = menus.GetTitlePages();
    for (size_t k = 0; k < titlePages.size(); ++k)
        for (int32_t i = 0; i < titlePages[k]->GetContentNodeCount(); ++i) {
            CKMMenuContentNode* node = titlePages[k]->GetContentNodeAt(i);
            if (node->GetTitle() != title)
                continue;
            if (found.node >= 0)
                *faults += "listed twice; ";
            found.titlePage = int(k);
            found.node = i;
            found.pages = node->Pages();
            found.chapters.clear();
            found.perPage.clear();
            for (CKMMenuItem* page : found.pages) {
                const std::vector<CKMMenuVisibleElem*> buttons = page->GetElements(KM_ELEM_ALL_BUTTONS);
                found.perPage.push_back(page->GetContentNodeCount());
                for (int32_t j = 0; j < page->GetContentNodeCount(); ++j) {
                    CKMMenuContentNode* chapter = page->GetContentNodeAt(j);
                    // Pointers compared only: a stale one must not be read.
                    found.chapters.push_back(chapter->GetChapter());
                    if (std::find(buttons.begin(), buttons.end(), chapter->GetButton()) == buttons.end())
                        *faults += "a chapter node without its button; ";
                }
            }
        }
    return found;
}

std::string Counts(const std::vector<int>& perPage)
{
    std::string s;
    for (int n : perPage)
        s += (s.empty() ? "" : "+") + std::to_string(n);
    return s.empty() ? "none" : s;
}

// lsdvd's chapter count of each title of the disc, by title number.
std::map<int, int> DiscChapters(const std::string& dvd, std::string* said)
{
    *said = ShellOutput("lsdvd -c " + ShellQuote(dvd) + " 2>&1");
    std::map<int, int> chapters;
    std::regex line("Title: (\\d+), Length: [^\\n]*Chapters: (\\d+)");
    for (std::sregex_iterator it(said->begin(), said->end(), line), end; it != end; ++it)
        chapters[std::stoi((*it)[1])] = std::stoi((*it)[2]);
    return chapters;
}

std::string LastLine(const std::string& text)
{
    std::string s = text;
    while (!s.empty() && s.back() == '\n')
        s.pop_back();
    const size_t at = s.rfind('\n');
    return at == std::string::npos ? s : s.substr(at + 1);
}

class ChapterTable : public ::testing::TestWithParam<Kind> {
protected:
    static void SetUpTestSuite()
    {
        UsePrivateHome("chapter-table-home");
        setenv("VINDEL_AUDIO", "null", 1);
        TestApplication("chapter_table_test");
        ASSERT_TRUE(QResource::registerResource(Q(ProgramFolder() + "/skin.rcc")));
        ASSERT_NO_FATAL_FAILURE(road_.Open());
    }
    static void TearDownTestSuite() { road_.Close(); }

    // One title per edit, imported as "add title" and "Add Files" import,
    // with the chapters of the kind; then each edited as the user edits it.
    void MakeTitles(Kind kind);
    void DoEdits();
    void WaitPictures()
    {
        ASSERT_TRUE(WaitFor([&] { return !studio_->sources.IsMakingChapterPictures(); }, 120000));
    }
    CKMTitleItem* TitleOf(Edit e) { return studio_->project.GetTitleAt(int(e)); }
    // The road from first play to the node of title `listing` on its title page.
    std::vector<Move> ToTitle(const Listing& listing);
    // Checks the pages, the Preview or the disc, one line per title into `table`.
    void CheckPages(const char* when);

    static DiscEngine road_;
    std::unique_ptr<Studio> studio_;
    std::string reread_;
};

DiscEngine ChapterTable::road_;

void ChapterTable::MakeTitles(Kind kind)
{
    studio_ = std::make_unique<Studio>(road_, 0);
    studio_->settings.outputPath = Q(MakeTempDir("chapter table out"));
    studio_->HearEveryTitleChange();
    studio_->project.SetChapterMode(kind == Kind::ByNumber ? 2 : 0);
    studio_->project.SetChapterCount(3);
    const std::string k = std::to_string(int(kind));
    for (int e = 0; e < kEdits; ++e) {
        const std::string p = k + "-" + std::to_string(e) + "-";
        QStringList files;
        if (e == AcrossTarget)
            files = QStringList{Clip(p + "a.mkv", 2.0, "smptebars")};
        else if (e == Slideshow)
            files = QStringList{Clip(p + "a.mkv")};
        else if (e == OneFrame)
            files = QStringList{Clip(p + "a.mkv"), Clip(p + "b.mkv", 0.04, "smptebars")};
        else if (e == ReadAgain)
            // Copied: the file is replaced later, the made clip stays.
            files = QStringList{Clip(p + "a.mkv"), Clip(p + "b.mkv", 2.0, "smptebars"),
                     Q(MakeTempDir("chapter table reread") + "/c.mkv")};
        else
            files = QStringList{Clip(p + "a.mkv"), Clip(p + "b.mkv", 2.0, "smptebars"), Clip(p + "c.mkv", 2.0, "rgbtestsrc")};
        if (e == ReadAgain) {
            reread_ = files[2].toStdString();
            ASSERT_TRUE(QFile::copy(Clip(p + "c.mkv", 2.0, "rgbtestsrc"), files[2]));
        }
        studio_->sources.slot_createTitle();
        ASSERT_NO_FATAL_FAILURE(Import(studio_->sources, files, e));
        if (e == Slideshow) {
            const QStringList pictures = {
                Q(mediafixtures::MakePicture(ClipFolder() + "/" + p + "p1.png", 320, 240, 0xFF336699u)),
                Q(mediafixtures::MakePicture(ClipFolder() + "/" + p + "p2.png", 320, 240, 0xFF996633u))};
            ASSERT_NO_FATAL_FAILURE(Import(studio_->sources, pictures, e));
            ASSERT_TRUE(TitleOf(Slideshow)->GetLastPicGroup());
        }
        ASSERT_NO_FATAL_FAILURE(WaitPictures());
        CKMTitleItem* title = TitleOf(Edit(e));
        ASSERT_TRUE(title);
        if (kind == Kind::ByHand && title->GetSourceCount() > 1) {
            // As the Create Chapter dialog's OK hands them over: the
            // chapters there are, and one placed 1 s into the second source
            // (into the first beside a one-frame clip), named in order.
            std::vector<std::unique_ptr<CKMChapterItem>> placed;
            CKMChapterItemList_t list;
            std::vector<double> starts;
            for (CKMChapterItem* chapter : title->GetChapterList())
                starts.push_back(chapter->GetStartTime().GetSeconds());
            starts.push_back(e == OneFrame ? 1.0 : title->GetSource(0)->GetDuration()->GetSeconds() + 1.0);
            std::sort(starts.begin(), starts.end());
            for (double at : starts) {
                placed.push_back(std::make_unique<CKMChapterItem>());
                placed.back()->SetStartTime(at);
                placed.back()->SetName("Chapter" + QString::number(list.size() + 1));
                list.push_back(placed.back().get());
            }
            studio_->sources.slot_setTitleChapters(title, list);
            ASSERT_EQ(title->GetChapterCount(), int(starts.size()));
        }
    }
    ASSERT_EQ(studio_->project.GetTitleCount(), int(kEdits));
}

void ChapterTable::DoEdits()
{
    CKMMediaSrcMgr& sources = studio_->sources;
    {
        CKMTitleItem* t = TitleOf(Delete);
        sources.slot_removeSouItems({t->GetSource(1)});
        ASSERT_EQ(t->GetSourceCount(), 2);
    }
    {
        CKMTitleItem* t = TitleOf(MoveWithin);
        IKMSourceItem* first = t->GetSource(0);
        sources.slot_move_sourceItems({first}, true);
        ASSERT_EQ(t->IndexOfSource(first), 1);
    }
    {
        CKMTitleItem* t = TitleOf(MoveAcross);
        sources.slot_move_sourceItems({t->GetSource(2)}, true);
        ASSERT_EQ(t->GetSourceCount(), 2);
        ASSERT_EQ(TitleOf(AcrossTarget)->GetSourceCount(), 2);
    }
    ASSERT_NO_FATAL_FAILURE(Import(sources, {Clip(std::to_string(int(GetParam())) + "-added.mkv", 2.0, "smptebars")},
                                   int(Add)));
    ASSERT_EQ(TitleOf(Add)->GetSourceCount(), 4);
    for (Edit e : {EditorSame, EditorTrim}) {
        auto* clip = dynamic_cast<CKMVideoItem*>(TitleOf(e)->GetSource(1));
        ASSERT_TRUE(clip);
        std::unique_ptr<CKMVideoItem> edited(new CKMVideoItem(*clip));
        if (e == EditorSame) {
            edited->SetCropRect(0, 0, 80, 60);
        } else {
            edited->SetTrimStart(0.5, false);
            edited->SetTrimEnd(1.5, false);
        }
        sources.slot_videoEditDlg_accepted(clip, edited.get());
    }
    {
        CKMPicGroupItem* show = TitleOf(Slideshow)->GetLastPicGroup();
        std::unique_ptr<CKMPicGroupItem> edited(show->Clone());
        edited->InsertPicture(new CKMPicItem(*edited->GetPicture(0)), -1);
        sources.slot_ApplyPicGroupEditResult(show, edited.get());
    }
    {
        ASSERT_TRUE(QFile::remove(Q(reread_)) && QFile::copy(Clip("short.mkv", 1.0, "rgbtestsrc"), Q(reread_)));
        bool finished = false;
        sources.ReadChangedSources([&](const QStringList&) { finished = true; });
        ASSERT_TRUE(WaitFor([&] { return finished; }, 120000));
        ASSERT_LT(TitleOf(ReadAgain)->GetSource(2)->GetDuration()->GetSeconds(), 1.5);
    }
    ASSERT_NO_FATAL_FAILURE(WaitPictures());
}

std::vector<Move> ChapterTable::ToTitle(const Listing& listing)
{
    CKMMenuMgr& menus = studio_->menus;
    const std::vector<CKMMenuItem*> pages = menus.GetTitlePages();
    std::vector<Move> moves = {Press(menus.GetMainMenu(), e_BtnTitleMenu)};
    for (int k = 0; k < listing.titlePage; ++k)
        moves.push_back(Press(pages[size_t(k)], e_BtnNextPage));
    moves.push_back(Press(pages[size_t(listing.titlePage)], -1, listing.node));
    return moves;
}

TEST_P(ChapterTable, EveryEditEndsInTheTitlesChaptersOnThePagesThePreviewAndTheDisc)
{
    const Kind kind = GetParam();
    // Where the time goes, said with the table.
    std::string times;
    auto lap = [&, start = std::chrono::steady_clock::now()](const char* what) mutable {
        const auto now = std::chrono::steady_clock::now();
        times += std::string(times.empty() ? "" : ", ") + what + " " +
                 std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now - start).count()) + " s";
        start = now;
    };
    ASSERT_NO_FATAL_FAILURE(MakeTitles(kind));
    ASSERT_NO_FATAL_FAILURE(DoEdits());
    CKMMenuMgr& menus = studio_->menus;
    ASSERT_FALSE(menus.IsMenuDisabled());
    ASSERT_TRUE(menus.IsChapterPageEnabled());

    // The table, one row per edit: what the title, its pages, the Preview
    // and the disc hold.
    struct Row {
        std::string title, pages, preview, disc, walk;
        bool ok = true;
    };
    std::vector<Row> rows(kEdits);
    std::vector<Listing> listings(kEdits);
    auto fail = [&](int e, const std::string& why) {
        rows[size_t(e)].ok = false;
        ADD_FAILURE() << kind << ", " << kEditNames[e] << ": " << why;
    };

    // The menu pages.
    for (int e = 0; e < kEdits; ++e) {
        CKMTitleItem* title = TitleOf(Edit(e));
        const CKMChapterItemList_t chapters = title->GetChapterList();
        std::string faults;
        listings[size_t(e)] = ListingOf(menus, title, &faults);
        const Listing& l = listings[size_t(e)];
        std::ostringstream at;
        at.precision(3);
        for (CKMChapterItem* chapter : chapters)
            at << " " << chapter->GetStartTime().GetSeconds();
        rows[size_t(e)].title = std::to_string(title->GetSourceCount()) + " clips, chapters at" + at.str();
        rows[size_t(e)].pages = Counts(l.perPage);
        const int expected = ExpectedChapters(kind, Edit(e));
        if (expected >= 0 && int(chapters.size()) != expected)
            fail(e, "the title has " + std::to_string(chapters.size()) + " chapters, not " + std::to_string(expected));
        if (l.node < 0)
            fail(e, "no title page lists the title");
        else if (l.chapters != std::vector<CKMChapterItem*>(chapters.begin(), chapters.end()))
            fail(e, "the chapter pages' buttons (" + Counts(l.perPage) + ") are not the title's " +
                        std::to_string(chapters.size()) + " chapters in order" +
                        (std::any_of(l.chapters.begin(), l.chapters.end(),
                                     [&](CKMChapterItem* c) {
                                         return std::find(chapters.begin(), chapters.end(), c) == chapters.end();
                                     })
                             ? " (a button names a chapter the title no longer has)"
                             : ""));
        if (!faults.empty())
            fail(e, faults);
    }
    lap("titles and edits");
    auto pagesAgree = [&](int e) {
        const Listing& l = listings[size_t(e)];
        const CKMChapterItemList_t chapters = TitleOf(Edit(e))->GetChapterList();
        return l.node >= 0 && l.chapters == std::vector<CKMChapterItem*>(chapters.begin(), chapters.end());
    };

    CKMOutputMgr output(&studio_->settings);
    AimAtFolder(output, studio_->project, road_.media.get(), road_.disc, road_.pal.get(), road_.ntsc.get(), 0, 2);
    output.SetMenuMgr(&menus);
    output.SetOptimizeMode(studio_->settings.dvdOptimizeMode);

    // The Preview: the title's chapter pages come up from its button, and
    // each chapter button plays its chapter.
    {
        PreviewRemote preview(&studio_->project, &menus, road_.media.get(), &output);
        ASSERT_TRUE(preview.Exposed());
        VKMDVDPreviewPlayer* player = preview.Player();
        for (int e = 0; e < kEdits; ++e) {
            SCOPED_TRACE(kEditNames[e]);
            if (!pagesAgree(e)) {
                rows[size_t(e)].preview = "not played";
                continue;
            }
            const Listing& l = listings[size_t(e)];
            std::vector<Move> road = ToTitle(l);
            int chapter = 0, played = 0;
            for (size_t c = 0; c < l.pages.size(); ++c) {
                if (c > 0)
                    road.push_back(Press(l.pages[c - 1], e_BtnNextPage));
                for (int j = 0; j < l.perPage[c]; ++j) {
                    ++chapter;
                    ASSERT_NO_FATAL_FAILURE(preview.Road(road, Steps(road)));
                    // One chapter on one page: the title plays at once.
                    if (l.chapters.size() == 1 && preview.WaitTitle(3000)) {
                        played += player->GetTitleIndex() == e && player->GetChapterIndex() == 0;
                        continue;
                    }
                    if (!preview.WaitArrived() || player->GetCurrentPage() != l.pages[c]) {
                        fail(e, "the Preview does not show chapter page " + std::to_string(c + 1));
                        continue;
                    }
                    // The press is carried out at once; what plays is read
                    // before the play position moves the chapter on.
                    preview.Point(No(l.pages[c], -1, j), true);
                    if (player->GetMode() != KM_PREVIEW_TITLE)
                        fail(e, "the Preview's chapter button " + std::to_string(chapter) + " plays nothing");
                    else if (player->GetTitleIndex() == e && player->GetChapterIndex() + 1 == chapter)
                        ++played;
                    else
                        fail(e, "the Preview's chapter button " + std::to_string(chapter) + " plays title " +
                                    std::to_string(player->GetTitleIndex() + 1) + " chapter " +
                                    std::to_string(player->GetChapterIndex() + 1));
                }
            }
            rows[size_t(e)].preview = std::to_string(played) + " of " + std::to_string(chapter) + " play";
        }
    }

    lap("Preview");

    // The disc.
    output.BuildProject();
    std::string printed;
    const std::string dvd = RunEngine(output, &printed);
    lap("disc");
    // The pages may have been made again for the output: the menu page
    // shows what the disc has.
    for (int e = 0; e < kEdits; ++e) {
        std::string faults;
        const Listing now = ListingOf(menus, TitleOf(Edit(e)), &faults);
        if (now.pages != listings[size_t(e)].pages || now.chapters != listings[size_t(e)].chapters) {
            rows[size_t(e)].pages += " (output: " + Counts(now.perPage) + ")";
            listings[size_t(e)] = now;
        }
    }
    if (dvd.empty()) {
        std::smatch why;
        const std::string said = std::regex_search(printed, why, std::regex("[^\\n]*(error|err,)[^\\n]*"))
                                     ? why[0].str()
                                     : LastLine(printed);
        for (int e = 0; e < kEdits; ++e)
            rows[size_t(e)].disc = "no disc (" + said + ")";
        ADD_FAILURE() << kind << ": the output failed: " << printed;
    } else {
        std::string said;
        const std::map<int, int> onDisc = DiscChapters(dvd, &said);
        for (int e = 0; e < kEdits; ++e) {
            SCOPED_TRACE(kEditNames[e]);
            const int t = e + 1;
            const int chapters = TitleOf(Edit(e))->GetChapterCount();
            const auto found = onDisc.find(t);
            const int has = found == onDisc.end() ? -1 : found->second;
            rows[size_t(e)].disc = std::to_string(has) + " chapters";
            if (has != chapters)
                fail(e, "lsdvd finds " + std::to_string(has) + " chapters in title " + std::to_string(t) +
                            ", the title has " + std::to_string(chapters) + "\n" + said);
            const Listing& l = listings[size_t(e)];
            if (l.node < 0)
                continue;
            // Each chapter page reached by its title's button and Next, with
            // the page's buttons; each chapter button plays its chapter.
            std::vector<Move> road = ToTitle(l);
            int chapter = 0, played = 0;
            for (size_t c = 0; c < l.pages.size(); ++c) {
                if (c > 0)
                    road.push_back(Press(l.pages[c - 1], e_BtnNextPage));
                const std::string arrival = LastLine(WalkDisc(dvd, Steps(road)));
                const bool atOnce = l.chapters.size() == 1 && arrival.find(": title ") != std::string::npos;
                if (!atOnce && arrival.find(" buttons " + std::to_string(l.pages[c]->GetElements(KM_ELEM_ALL_BUTTONS).size())) ==
                                   std::string::npos)
                    fail(e, "chapter page " + std::to_string(c + 1) + " on the disc: " + arrival);
                for (int j = 0; j < l.perPage[c]; ++j) {
                    ++chapter;
                    const std::string landed =
                        atOnce ? arrival : LastLine(WalkDisc(dvd, Steps(road) + " press:" + std::to_string(No(l.pages[c], -1, j))));
                    if (landed.find(": title " + std::to_string(t) + " chapter " + std::to_string(chapter)) !=
                        std::string::npos)
                        ++played;
                    else
                        fail(e, "chapter button " + std::to_string(chapter) + " on the disc: " + landed);
                }
            }
            rows[size_t(e)].walk = std::to_string(played) + " of " + std::to_string(chapter) + " play";
        }
    }

    lap("walk");

    // The table as the run found it.
    std::ostringstream table;
    table << "[ time ] " << kind << ": " << times << "\n";
    for (int e = 0; e < kEdits; ++e) {
        const Row& r = rows[size_t(e)];
        table << "[ row ] " << kind << " | " << kEditNames[e] << " | title " << r.title << " | pages " << r.pages
              << " | Preview " << r.preview << " | lsdvd " << r.disc << " | walk " << r.walk << " | "
              << (r.ok ? "ok" : "FAILS") << "\n";
    }
    std::cout << table.str() << std::flush;
}

INSTANTIATE_TEST_SUITE_P(Kinds, ChapterTable, ::testing::Values(Kind::ByFile, Kind::ByNumber, Kind::ByHand),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             std::ostringstream name;
                             name << info.param;
                             return name.str();
                         });

} // namespace
