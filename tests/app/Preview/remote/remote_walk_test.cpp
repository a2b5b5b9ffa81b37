// The remote on the disc the program makes, played by libdvdnav (the
// navigation machine of real players): every menu a viewer reaches with up
// to four presses from first play arrives on a button it has and answers an
// arrow and Enter; going back lights the button that led away; and the
// Preview page lights the same button as the disc for the same presses.
// The main job's disc (two clips in one title, the program's settings) and
// a disc of seven titles (two title pages) whose first has two chapter
// pages, at 4:3 and 16:9.
#include "ckmchapteritem.h"
#include "ckmmenubutton.h"
#include "ckmmenucontentnode.h"
#include "ckmmenuitem.h"
#include "ckmmenumgr.h"
#include "ckmmenustylemgr.h"
#include "ckmtitleitem.h"
#include "disc_road.h"
#include "dvd_walk.h"
#include "media_fixtures.h"
#include "private_home.h"
#include "remote_roads.h"

#include <QApplication>
#include <QPushButton>
#include <QResource>
#include <QTest>

#include <gtest/gtest.h>

#include <iostream>
#include <regex>

using namespace parity;
using namespace testsupport;
using namespace remote;

namespace {

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

struct DiscShape {
    const char* name;
    int ratio;        // 0 4:3, 1 16:9
    bool severalTitles; // seven titles, the first of two chapter pages; else the main job's one title
};

std::ostream& operator<<(std::ostream& out, const DiscShape& s)
{
    return out << s.name;
}

const DiscShape kShapes[] = {{"MainJob_16x9", 1, false}, {"SeveralTitles_4x3", 0, true}, {"SeveralTitles_16x9", 1, true}};

// A generated clip, made once per process.
QString Clip(const char* name, const char* pattern, double seconds)
{
    static const std::string folder = MakeTempDir("remote clips");
    mediafixtures::ClipSpec spec;
    spec.pattern = pattern;
    spec.seconds = seconds;
    return Q(mediafixtures::MakeClip(folder + "/" + name, spec));
}

// A road and the page (in the VMGM or a title set) and button it must arrive on.
struct Road {
    std::string what;
    std::vector<Move> moves;
    CKMMenuItem* page;
    const char* domain;
    int lit;
};

class RemoteWalk : public ::testing::TestWithParam<DiscShape> {
protected:
    static void SetUpTestSuite()
    {
        UsePrivateHome("remote-home");
        setenv("VINDEL_AUDIO", "null", 1);
        TestApplication("remote_walk_test");
        ASSERT_TRUE(QResource::registerResource(Q(ProgramFolder() + "/skin.rcc")));
        ASSERT_NO_FATAL_FAILURE(road_.Open());
    }
    static void TearDownTestSuite() { road_.Close(); }

    // The project at the program's settings (chapter pages, a remark page
    // at 16:9 as a new user has them).
    void MakeStudio(const DiscShape& shape);
    // The menus' roads that show the arrival rule.
    std::vector<Road> Roads();
    // A road of presses to each page of the disc.
    struct PageRoad {
        std::string what;
        std::vector<Move> moves;
        CKMMenuItem* page;
    };
    std::vector<PageRoad> PageRoads();

    static DiscEngine road_;
    std::unique_ptr<Studio> studio_;
    CKMMenuMgr* menus_ = nullptr;
};

DiscEngine RemoteWalk::road_;

void RemoteWalk::MakeStudio(const DiscShape& shape)
{
    studio_ = std::make_unique<Studio>(road_, shape.ratio, shape.ratio == 1);
    menus_ = &studio_->menus;
    studio_->settings.dvdOptimizeMode = shape.severalTitles ? 1 : 0;
    studio_->settings.outputPath = Q(MakeTempDir("remote out"));
    studio_->HearEveryTitleChange();
    studio_->sources.slot_createTitle();
    // The main job: both clips into its one title, as "Add Files" puts them.
    ASSERT_NO_FATAL_FAILURE(
        Import(studio_->sources, {Clip("sunrise.mkv", "testsrc2", 4), Clip("harbour.mkv", "smptebars", 3)}, 0));
    if (!shape.severalTitles)
        return;
    // Ten chapters, half a second apart: two chapter pages.
    CKMTitleItem* first = studio_->project.GetTitleAt(0);
    first->ClearChapters();
    for (int i = 0; i < 10; ++i) {
        auto* chapter = new CKMChapterItem();
        chapter->SetStartTime(0.5 * i);
        first->AddChapter(chapter);
    }
    menus_->slot_TitleChapterChanged(first->GetName());
    for (int i = 0; i < 6; ++i) {
        CKMTitleItem* title = studio_->project.AddTitle(-1);
        title->AddSource(first->GetSource(1)->Clone());
        menus_->slot_TitleAdded(title->GetName());
    }
}

std::vector<Road> RemoteWalk::Roads()
{
    CKMMenuItem* main = menus_->GetMainMenu();
    CKMMenuItem* remark = menus_->IsRemarkMenuEnabled() ? menus_->GetRemarkMenu() : nullptr;
    const std::vector<CKMMenuItem*> pages = menus_->GetTitlePages();
    const std::vector<CKMMenuItem*> chapters = pages[0]->GetContentNodeAt(0)->Pages();
    const int titleMenu = No(main, e_BtnTitleMenu);
    const int playAll = No(main, e_BtnPlayAll);
    const Move toTitles = Press(main, e_BtnTitleMenu);
    const Move toChapters = Press(pages[0], -1, 0);
    std::vector<Road> roads = {
        {"first play", {}, main, "vmgm", 1},
        {"title page", {toTitles}, pages[0], "vmgm", 1},
        {"back from the title page", {toTitles, Press(pages[0], e_BtnBack)}, main, "vmgm", titleMenu},
        {"chapter page", {toTitles, toChapters}, chapters[0], "vts", 1},
        {"back from the chapter page", {toTitles, toChapters, Press(chapters[0], e_BtnBack)}, pages[0], "vmgm",
         No(pages[0], -1, 0)},
        {"main menu from the chapter page", {toTitles, toChapters, Press(chapters[0], e_BtnMainMenu)}, main, "vmgm",
         titleMenu},
        {"a title's end", {toTitles, toChapters, Press(chapters[0], -1, 0), Key("end")}, main, "vmgm", titleMenu},
        {"menu key", {Press(main, e_BtnPlayAll), Key("menu")}, main, "vmgm", playAll},
        {"top key", {Press(main, e_BtnPlayAll), Key("top")}, main, "vmgm", playAll},
    };
    if (remark) {
        const Move toRemark = Press(main, e_BtnRemarkMenu);
        roads.push_back({"remark page", {toRemark}, remark, "vmgm", 1});
        roads.push_back({"back from the remark page", {toRemark, Move{remark, 1, nullptr}}, main, "vmgm",
                         toRemark.number});
    }
    if (pages.size() > 1) {
        CKMMenuItem* second = pages[1];
        const Move next = Press(pages[0], e_BtnNextPage);
        CKMMenuItem* seventh = second->GetContentNodeAt(0)->Pages().at(0);
        roads.push_back({"next title page", {toTitles, next}, second, "vmgm", 1});
        roads.push_back({"previous title page", {toTitles, next, Press(second, e_BtnPreviousPage)}, pages[0], "vmgm",
                         No(pages[0], e_BtnNextPage)});
        roads.push_back({"back from the seventh title's chapters",
                         {toTitles, next, Press(second, -1, 0), Press(seventh, e_BtnBack)}, second, "vmgm",
                         No(second, -1, 0)});
    }
    if (chapters.size() > 1) {
        const Move next = Press(chapters[0], e_BtnNextPage);
        roads.push_back({"next chapter page", {toTitles, toChapters, next}, chapters[1], "vts", 1});
        roads.push_back({"previous chapter page",
                         {toTitles, toChapters, next, Press(chapters[1], e_BtnPreviousPage)}, chapters[0], "vts",
                         No(chapters[0], e_BtnNextPage)});
    }
    return roads;
}

std::vector<RemoteWalk::PageRoad> RemoteWalk::PageRoads()
{
    CKMMenuItem* main = menus_->GetMainMenu();
    const std::vector<CKMMenuItem*> pages = menus_->GetTitlePages();
    const Move toTitles = Press(main, e_BtnTitleMenu);
    std::vector<PageRoad> roads = {{"main menu", {}, main}};
    if (menus_->IsRemarkMenuEnabled())
        roads.push_back({"remark page", {Press(main, e_BtnRemarkMenu)}, menus_->GetRemarkMenu()});
    std::vector<Move> toPage = {toTitles};
    for (size_t k = 0; k < pages.size(); ++k) {
        if (k > 0)
            toPage.push_back(Press(pages[k - 1], e_BtnNextPage));
        roads.push_back({"title page " + std::to_string(k + 1), toPage, pages[k]});
        for (int32_t i = 0; i < pages[k]->GetContentNodeCount(); ++i) {
            std::vector<Move> toChapters = toPage;
            toChapters.push_back(Press(pages[k], -1, i));
            const std::vector<CKMMenuItem*>& chapters = pages[k]->GetContentNodeAt(i)->Pages();
            for (size_t c = 0; c < chapters.size(); ++c) {
                if (c > 0)
                    toChapters.push_back(Press(chapters[c - 1], e_BtnNextPage));
                roads.push_back({"title page " + std::to_string(k + 1) + " title " + std::to_string(i + 1) +
                                     " chapter page " + std::to_string(c + 1),
                                 toChapters, chapters[c]});
            }
        }
    }
    return roads;
}

} // namespace

TEST_P(RemoteWalk, EveryArrivalLightsAButtonThePageHasAndThePreviewLightsTheSame)
{
    const DiscShape shape = GetParam();
    ASSERT_NO_FATAL_FAILURE(MakeStudio(shape));
    ASSERT_FALSE(menus_->IsMenuDisabled());
    const std::vector<CKMMenuItem*> pages = menus_->GetTitlePages();
    ASSERT_EQ(pages.size(), shape.severalTitles ? 2u : 1u);
    if (shape.severalTitles) {
        ASSERT_EQ(pages[0]->GetContentNodeAt(0)->Pages().size(), 2u);
    }

    CKMOutputMgr output(&studio_->settings);
    AimAtFolder(output, studio_->project, road_.media.get(), road_.disc, road_.pal.get(), road_.ntsc.get(), 0, 2);
    output.SetMenuMgr(menus_);
    output.SetOptimizeMode(studio_->settings.dvdOptimizeMode);
    output.BuildProject();
    std::string printed;
    const std::string dvd = RunEngine(output, &printed);
    ASSERT_FALSE(dvd.empty()) << printed;

    // Every road of up to four steps, checked as a remote finds each menu.
    const std::string walk = ShellOutput("timeout 600 " + ShellQuote(ProgramFolder() + "/dvdnav-walk") + " " +
                                         ShellQuote(dvd) + " explore:4 2>/dev/null; echo exit=$?");
    std::smatch summary;
    ASSERT_TRUE(std::regex_search(walk, summary, std::regex("arrivals (\\d+); not there (\\d+); arrows refused (\\d+); "
                                                            "enter refused (\\d+)")))
        << walk;
    std::cout << "[ walk ] " << shape.name << ": " << summary[0] << std::endl;
    EXPECT_GT(std::stoi(summary[1]), shape.severalTitles ? 100 : 40);
    EXPECT_EQ(summary[2], "0") << walk;
    EXPECT_EQ(summary[3], "0") << walk;
    EXPECT_EQ(summary[4], "0") << walk;
    EXPECT_NE(walk.find("exit=0"), std::string::npos) << walk;

    // The roads that show the rule, on the disc and on the Preview page.
    PreviewRemote preview(&studio_->project, menus_, road_.media.get(), &output);
    ASSERT_TRUE(preview.Exposed());
    VKMDVDPreviewPlayer* player = preview.Player();
    ASSERT_TRUE(preview.WaitArrived());
    for (const Road& road : Roads()) {
        SCOPED_TRACE(road.what);
        // A template's page without the button (no main-menu button on a chapter page).
        if (std::any_of(road.moves.begin(), road.moves.end(), [](const Move& m) { return !m.key && m.number < 1; }))
            continue;
        const std::string steps = Steps(road.moves);
        const std::string disc = WalkDisc(dvd, steps + " lit");
        EXPECT_NE(disc.find(": menu " + std::string(road.domain)), std::string::npos) << steps << "\n" << disc;
        EXPECT_NE(disc.find("lit: button " + std::to_string(road.lit) + "\n"), std::string::npos)
            << steps << "\n" << disc;

        // The Preview from its start, the same presses.
        ASSERT_NO_FATAL_FAILURE(preview.Road(road.moves, steps));
        ASSERT_TRUE(preview.WaitArrived()) << steps;
        EXPECT_EQ(player->GetCurrentPage(), road.page) << steps;
        EXPECT_EQ(preview.Lit(), road.lit) << steps;
    }

    // Every page of the several-title disc, from each of its buttons, each
    // arrow then Enter: the Preview lights the button the disc lights and
    // Enter reaches what the disc reaches. The pointer stays on the button
    // the arrow left: Enter presses the lit button, as a remote's does.
    int rows = 0, pagesWalked = 0;
    if (shape.severalTitles && shape.ratio == 0)
        for (const PageRoad& to : PageRoads()) {
            SCOPED_TRACE(to.what);
            const std::string road = Steps(to.moves);
            const std::string arrival = WalkDisc(dvd, road + " lit");
            // A chapter page of one chapter: the title plays at once.
            if (arrival.find(": title ") != std::string::npos)
                continue;
            std::smatch first;
            ASSERT_TRUE(std::regex_search(arrival, first, std::regex("lit: button (\\d+)"))) << arrival;
            const int count = int(to.page->GetElements(KM_ELEM_ALL_BUTTONS).size());
            ++pagesWalked;
            for (int from = 1; from <= count; ++from)
                for (const char* arrow : {"up", "down", "left", "right"}) {
                    // On the disc: Down round the ring to `from`, then the arrow and Enter.
                    std::string steps = road;
                    for (int k = (from - std::stoi(first[1]) + count) % count; k > 0; --k)
                        steps += " down";
                    steps += std::string(" lit ") + arrow + " enter lit";
                    const std::string disc = WalkDisc(dvd, steps);
                    std::smatch d;
                    ASSERT_TRUE(std::regex_search(disc, d, std::regex(std::string(arrow) + ": button (\\d+)\n"
                                                                      "enter: (.*)\n(lit: button (\\d+))?")))
                        << steps << "\n" << disc;
                    const std::string row = to.what + " from " + std::to_string(from) + " " + arrow;
                    ++rows;

                    ASSERT_NO_FATAL_FAILURE(preview.Road(to.moves, steps));
                    ASSERT_TRUE(preview.WaitArrived()) << row;
                    ASSERT_EQ(player->GetCurrentPage(), to.page) << row;
                    preview.Point(from, false);
                    ASSERT_EQ(preview.Lit(), from) << row;
                    const std::string way = arrow;
                    if (way == "up")
                        player->on_btnMoveUp_clicked();
                    else if (way == "down")
                        player->on_btnMoveDown_clicked();
                    else if (way == "left")
                        player->on_btnMoveLeft_clicked();
                    else
                        player->on_btnMoveRight_clicked();
                    EXPECT_EQ(preview.Lit(), std::stoi(d[1])) << row << "\n" << disc;
                    player->on_btnEnter_clicked();
                    const std::string where = d[2];
                    std::smatch t;
                    if (std::regex_match(where, t, std::regex("title (\\d+) chapter (\\d+)"))) {
                        EXPECT_TRUE(preview.WaitTitle()) << row;
                        EXPECT_EQ(player->GetTitleIndex() + 1, std::stoi(t[1])) << row;
                        EXPECT_EQ(player->GetChapterIndex() + 1, std::stoi(t[2])) << row;
                        continue;
                    }
                    ASSERT_TRUE(preview.WaitArrived()) << row;
                    CKMMenuItem* page = player->GetCurrentPage();
                    const bool chapterPage = player->GetMode() == KM_PREVIEW_CHAPTERS;
                    EXPECT_EQ(where.rfind(chapterPage ? "menu vts " : "menu vmgm ", 0), 0u) << row << " " << where;
                    EXPECT_NE(where.find(" buttons " + std::to_string(page->GetElements(KM_ELEM_ALL_BUTTONS).size())),
                              std::string::npos)
                        << row << " " << where;
                    EXPECT_EQ(std::to_string(preview.Lit()), std::string(d[4])) << row << "\n" << disc;
                }
        }
    if (rows > 0)
        std::cout << "[ arrows ] " << shape.name << ": " << pagesWalked << " pages, " << rows
                  << " arrow-and-Enter rows against the disc" << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Discs, RemoteWalk, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<DiscShape>& info) { return std::string(info.param.name); });
