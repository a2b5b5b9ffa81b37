// The menus made as the main window makes them: the real media manager and
// engine objects, every shipped template, the engine project built from the
// model, and the disc the engine makes of it.
#include "base_exception.h"
#include "ckmchapteritem.h"
#include "ckmmediasrcmgr.h"
#include "ckmmenubutton.h"
#include "ckmmenubgframe.h"
#include "ckmmenubgmusic.h"
#include "ckmmenucontentnode.h"
#include "ckmmenuitem.h"
#include "ckmmenumgr.h"
#include "ckmmenupageedits.h"
#include "ckmmenustylemgr.h"
#include "ckmmenutext.h"
#include "ckmmenuthumbnail.h"
#include "ckmmenuthumbnailbutton.h"
#include "ckmoutputmgr.h"
#include "ckmprojectdata.h"
#include "ckmtitleitem.h"
#include "disc_project.h"
#include "dravik.h"
#include "dvd_probe.h"
#include "dvd_titles.h"
#include "dvd_walk.h"
#include "dvdpattern.h"
#include "fitimagetoframe.h"
#include "mastrel.h"
#include "media_fixtures.h"
#include "tessar.h"
#include "private_home.h"
#include "released.h"
#include "test_environment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>

using namespace testsupport;

namespace {

// QString::fromStdString reads the bytes as UTF-8.
QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}


// Fixture for the menu tests. The static members are made once per suite and shared by every test:
// the media manager, the engine module queried from it, the disc-pattern and disc-project
// interfaces taken from the engine, and the PAL and NTSC profiles from the program folder. Each
// test then builds its own project, source manager, style manager and menu manager with
// MakeProject and then WireMenus, in that order, since WireMenus connects to sources_ and hands
// out project_.
class MenusDemo : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        UsePrivateHome("menus-home");
        TestApplication("menus_demo");
        media_.reset(CreateAVManager((ProgramFolder() + "/").c_str(), 0));
        ASSERT_TRUE(media_);
        // QueryModule gives an untyped module, which is cast to IMastrel and held in a Released
        // wrapper. The two interfaces from GetInterface below stay plain pointers that the fixture
        // never releases.
        engine_.reset(static_cast<AVBased::IMastrel*>(media_->QueryModule("IVantor")));
        ASSERT_TRUE(engine_);
        pattern_ = static_cast<AVBased::IDVDPattern*>(engine_->GetInterface("DiscPatternTemplate"));
        disc_ = static_cast<AVBased::IDiscProject*>(engine_->GetInterface("MastrelProject"));
        ASSERT_TRUE(pattern_ && disc_);
        pal_.reset(CreateProfile());
        ntsc_.reset(CreateProfile());
        ASSERT_TRUE(pal_->LoadFromFile((ProgramFolder() + "/Profile/PAL.xml").c_str()));
        ASSERT_TRUE(ntsc_->LoadFromFile((ProgramFolder() + "/Profile/NTSC.xml").c_str()));
    }
    static void TearDownTestSuite()
    {
        // The profiles and the engine go before the media manager the engine was queried from.
        pal_.reset();
        ntsc_.reset();
        engine_.reset();
        media_.reset();
    }

    // Two imported titles of three chapters each.
    void MakeProject();
    // programDefaults: the settings of a new account (16:9, remark menu on).
    void WireMenus(const QString& templateFolder, bool programDefaults = false);
    // Output manager over this test's project and menus, writing only a DVD folder into a fresh
    // temporary folder; the standard and menu mode are passed through.
    std::unique_ptr<CKMOutputMgr> NewOutput(int standard, int menuMode);

    static Released<IAVManager> media_;
    static Released<AVBased::IMastrel> engine_;
    static AVBased::IDVDPattern* pattern_;
    static AVBased::IDiscProject* disc_;
    static Released<IProfile> pal_;
    static Released<IProfile> ntsc_;

    // Per-test state, set up again by each test's MakeProject and WireMenus. Members are destroyed
    // in reverse order: menus_ goes first, before the style manager, source manager and project it
    // points at, and settings_ outlives all four.
    CAppSetting settings_;
    std::unique_ptr<CKMProjectData> project_;
    std::unique_ptr<CKMMediaSrcMgr> sources_;
    std::unique_ptr<CKMMenuStyleMgr> styles_;
    std::unique_ptr<CKMMenuMgr> menus_;
};

Released<IAVManager> MenusDemo::media_;
Released<AVBased::IMastrel> MenusDemo::engine_;
AVBased::IDVDPattern* MenusDemo::pattern_ = nullptr;
AVBased::IDiscProject* MenusDemo::disc_ = nullptr;
Released<IProfile> MenusDemo::pal_;
Released<IProfile> MenusDemo::ntsc_;

std::string Clips()
{
    static std::string folder = [] {
        std::string f = MakeTempDir("menu clips");
        mediafixtures::ClipSpec wide;
        wide.width = 640;
        wide.height = 360;
        wide.seconds = 8;
        mediafixtures::MakeClip(f + "/wide.mkv", wide);
        mediafixtures::ClipSpec bars;
        bars.pattern = "smptebars";
        bars.seconds = 5;
        mediafixtures::MakeClip(f + "/bars.mkv", bars);
        return f;
    }();
    return folder;
}

void MenusDemo::WireMenus(const QString& templateFolder, bool programDefaults)
{
    // The program's defaults are 16:9 with a remark menu; most runs start 4:3 without.
    if (!programDefaults) {
        // Only ratio 1 is rewritten to 0; any other value is left for the managers below to
        // handle. The remark menu is turned off as well.
        if (settings_.dvdDisplayRatio == 1)
            settings_.dvdDisplayRatio = 0;
        settings_.enableInstructionMenu = false;
    }
    // The style manager is given the pattern interface and the settings before LoadStyles reads
    // the template folder.
    styles_ = std::make_unique<CKMMenuStyleMgr>();
    styles_->SetPatternInterface(pattern_);
    styles_->SetSettings(&settings_);
    styles_->LoadStyles(templateFolder);
    menus_ = std::make_unique<CKMMenuMgr>();
    menus_->SetMenuStyleMgr(styles_.get());
    menus_->SetProjectData(project_.get());
    menus_->SetAVManager(media_.get());
    menus_->SetSettings(&settings_);
    // QOverload<>::of picks the argument-free overload of signal_MenuStyleChanged to connect.
    QObject::connect(styles_.get(), QOverload<>::of(&CKMMenuStyleMgr::signal_MenuStyleChanged), menus_.get(),
                     &CKMMenuMgr::slot_MenuStyleChanged);
    // Through these connections, title additions, content changes, chapter changes and removals
    // made via the source manager reach the menu manager. Tests that change the project directly
    // call the same slots by hand.
    QObject::connect(sources_.get(), &CKMMediaSrcMgr::signal_TitleAdded, menus_.get(), &CKMMenuMgr::slot_TitleAdded);
    QObject::connect(sources_.get(), &CKMMediaSrcMgr::signal_TitleContentChanged, menus_.get(),
                     &CKMMenuMgr::slot_TitleContentChanged);
    QObject::connect(sources_.get(), &CKMMediaSrcMgr::signal_TitleChapterChanged, menus_.get(),
                     &CKMMenuMgr::slot_TitleChapterChanged);
    QObject::connect(sources_.get(), &CKMMediaSrcMgr::signal_TitleRemoved, menus_.get(),
                     &CKMMenuMgr::slot_TitleRemoved);
    // This runs after the connections, so any style-changed signal SelectStyle sends reaches the
    // menu manager; with no style loaded, nothing is selected.
    if (SinglePatternID* current = styles_->GetCurrentStyle())
        styles_->SelectStyle(*current);
    // The rest of the menu state is read from the settings last, once the style and the project
    // are in place.
    menus_->InitFromSettings();
}

void MenusDemo::MakeProject()
{
    // The project and the source manager share the suite's media manager; the black 4:3 and 16:9
    // backgrounds come from Qt resource paths, marked by the ':/' prefix.
    project_ = std::make_unique<CKMProjectData>();
    project_->SetAVManager(media_.get());
    sources_ = std::make_unique<CKMMediaSrcMgr>();
    sources_->SetProjectData(project_.get());
    sources_->SetAVManager(media_.get());
    sources_->SetBlackBG4x3Path(":/blackbg4x3.png");
    sources_->SetBlackBG16x9Path(":/blackbg16x9.png");
}

std::unique_ptr<CKMOutputMgr> MenusDemo::NewOutput(int standard, int menuMode)
{
    // Every call points settings_.outputPath at a new temporary folder, so each build's output can
    // be listed on its own; the output manager receives settings_ by pointer.
    settings_.outputPath = Q(MakeTempDir("out"));
    auto output = std::make_unique<CKMOutputMgr>(&settings_);
    output->SetProjectData(project_.get());
    output->SetAVManager(media_.get());
    output->SetDiscProject(disc_);
    output->SetPALProfile(pal_.get());
    output->SetNTSCProfile(ntsc_.get());
    output->SetMenuMgr(menus_.get());
    output->SetTVStandard(standard);
    output->SetMenuMode(menuMode);
    // Folder output only by default; tests that check create modes switch the three flags
    // themselves.
    output->SetDiscOutput(false);
    output->SetISOOutput(false);
    output->SetFolderOutput(true);
    return output;
}

void Import(CKMMediaSrcMgr& sources, const QStringList& files, int title)
{
    // Waits up to 300000 ms for the source manager to report that every file of the import is
    // done. A fatal failure here ends only this helper, and the calling test carries on.
    QSignalSpy done(&sources, &CKMMediaSrcMgr::signal_OnAllFilesImportFinished);
    sources.slot_ImportMediaFiles(files, title);
    ASSERT_TRUE(done.wait(300000));
}

// Counts the page's buttons with the given function, each true comparison adding 1. Every element
// of KM_ELEM_ALL_BUTTONS is taken to be a CKMMenuButton.
int Functions(CKMMenuItem* page, int function)
{
    int n = 0;
    for (CKMMenuVisibleElem* e : page->GetElements(KM_ELEM_ALL_BUTTONS))
        n += static_cast<CKMMenuButton*>(e)->GetButtonFunction() == function;
    return n;
}

// Visible pixels of a highlight layer that lie outside every scaled button.
int StrayPixels(const QString& path, CKMMenuItem* page, int hd)
{
    // A missing file gives a null image, which also fails this size check, so -1 stands for both
    // cases.
    QImage layer(path);
    if (layer.size() != QSize(720, hd))
        return -1;
    std::vector<QRect> boxes;
    for (CKMMenuVisibleElem* e : page->GetElements(KM_ELEM_ALL_BUTTONS)) {
        uint16_t c[4];
        // DiscButtonCorners scales the button's canvas rectangle to the disc's hd rows. The
        // corners are used as inclusive QRect points, so a pixel on a box edge counts as inside.
        CKMOutputMgr::DiscButtonCorners(e->GetRect(), hd, page->GetCanvasHeight(), c);
        boxes.push_back(QRect(QPoint(c[0], c[1]), QPoint(c[2], c[3])));
    }
    int stray = 0;
    // Counts every non-transparent pixel that no button box contains; zero means the highlight is
    // drawn only over buttons.
    for (int y = 0; y < layer.height(); ++y)
        for (int x = 0; x < layer.width(); ++x)
            if (qAlpha(layer.pixel(x, y)) != 0 &&
                std::none_of(boxes.begin(), boxes.end(), [&](const QRect& b) { return b.contains(x, y); }))
                ++stray;
    return stray;
}

// The buttons of the menus that play something; the engine adds jump-only
// program chains without cells beside them.
std::vector<int> MenuButtons(const std::string& dvd, int titleSet)
{
    // Callers pass 0 for the menus the disc walks call vmgm, and 1 upward for each title's own
    // set.
    std::vector<int> out;
    for (const dvdprobe::MenuPgc& pgc : dvdprobe::MenuPgcs(dvd, titleSet))
        if (pgc.cells > 0)
            out.push_back(pgc.buttons);
    return out;
}

int ButtonCount(CKMMenuItem* page)
{
    return static_cast<int>(page->GetElements(KM_ELEM_ALL_BUTTONS).size());
}

std::string RunEngine(const QString& project, const std::string& extraEnv = "")
{
    // Runs mastrel-run from the program folder on the project file, with stderr merged into the
    // output. The trailing echo appends exit=<status>, which callers search for exit=0. extraEnv
    // goes in front as shell assignments and must end with a space.
    return ShellOutput(extraEnv + ShellQuote(ProgramFolder() + "/mastrel-run") + " " +
                       ShellQuote(project.toStdString()) + " 2>&1; echo exit=$?");
}

std::string FirstFolder(const std::string& out)
{
    std::string found = ShellOutput("cd " + ShellQuote(out) + " && ls -d */ 2>/dev/null | head -1");
    while (!found.empty() && (found.back() == '\n' || found.back() == '/'))
        found.pop_back();
    return found.empty() ? std::string() : out + "/" + found;
}

TEST(MenuUnits, PageCountsAudioRatesCreateModesAndRows)
{
    // Each row gives the item count, the items on the first page, the items on each following
    // page, and the pages expected. 13 items at 6 a page fill 6 + 6 + 1 = 3 pages; 11 items with 4
    // on later pages fill 6 + 4 + 1 = 3; no items give no pages.
    struct { int n, first, following, pages; } counts[] = {
        {13, 6, 6, 3}, {0, 6, 6, 0}, {6, 6, 6, 1}, {7, 6, 4, 2}, {11, 6, 4, 3}, {5, 0, 6, 0}, {9, 4, 0, 3}};
    for (auto& c : counts)
        EXPECT_EQ(CKMMenuMgr::PagesFor(c.n, c.first, c.following), c.pages) << c.n << " " << c.first;
    EXPECT_EQ(CKMOutputMgr::AudioBitrateFor(192, 5000), 256);
    // The audio rate chosen for a total of 5000 leaves 5000 − 256 = 4744 of it.
    EXPECT_EQ(5000 - CKMOutputMgr::AudioBitrateFor(192, 5000), 4744);
    EXPECT_EQ(CKMOutputMgr::AudioBitrateFor(192, 2500), 192);
    // The expected snaps fit the nearest of 96, 192, 256 and 320, with a tie going up. 160 is 32
    // from 192 and 64 from 96; 224 sits midway and gives 256; 400 is capped at 320.
    struct { int in, out; } snaps[] = {{160, 192}, {50, 96}, {400, 320}, {278, 256}, {224, 256}, {100, 96}};
    for (auto& s : snaps)
        EXPECT_EQ(CKMOutputMgr::SnapAudioBitrate(s.in), s.out) << s.in;
    // The corners keep x as given, with the right edge one past the rectangle, and scale rows by
    // hd / hp. At 576/540, 100 × 576 / 540 = 106.7 gives 106 and 140 × 576 / 540 = 149.3 gives
    // 149; at 480/404 the same rows give 118 and 166.
    struct { int hd, hp, top, bottom; } rows[] = {{576, 540, 106, 149}, {480, 404, 118, 166}};
    for (auto& r : rows) {
        uint16_t c[4];
        CKMOutputMgr::DiscButtonCorners(QRect(QPoint(10, 100), QPoint(109, 139)), r.hd, r.hp, c);
        EXPECT_EQ(c[0], 10);
        EXPECT_EQ(c[1], r.top);
        EXPECT_EQ(c[2], 110);
        EXPECT_EQ(c[3], r.bottom);
    }
    UsePrivateHome("menus-home");
    TestApplication("menus_demo");
    CAppSetting settings;
    // A bitrate of 9001 is expected back as 5000, and 4 channels as 2.
    settings.outputBitrate = 9001;
    settings.outputChannels = 4;
    {
        // The braces end the output manager and the project before the settings are checked, so
        // the channel count of 2 must have been written back into the settings, not only reported.
        CKMOutputMgr output(&settings);
        CKMProjectData project;
        output.SetProjectData(&project);
        EXPECT_EQ(output.GetOutputBitrate(), 5000);
        EXPECT_EQ(output.GetAudioChannels(), 2);
        struct { bool disc, iso, folder; int mode; } modes[] = {
            {false, false, true, 0}, {false, true, false, 1}, {false, true, true, 2}, {true, false, false, 3},
            {true, true, false, 4}, {true, false, true, 5}, {true, true, true, 6}};
        for (auto& m : modes) {
            output.SetDiscOutput(m.disc);
            output.SetISOOutput(m.iso);
            output.SetFolderOutput(m.folder);
            EXPECT_EQ(output.GetCreateMode(), m.mode);
        }
        // Without a profile the build ends with the reason and leaves no file.
        WriteFile(output.GetProjectXmlPath().toStdString(), "old");
        // A stale project file was written first, so the check after the throw shows that the
        // failed build removes it rather than merely not writing one.
        try {
            output.BuildProject();
            ADD_FAILURE() << "built without a profile";
        } catch (CBaseException& e) {
            EXPECT_NE(e.message().find("profile"), std::string::npos) << e.message();
        }
        EXPECT_FALSE(QFile::exists(output.GetProjectXmlPath()));
    }
    EXPECT_EQ(settings.outputChannels, 2);

    // Pictures are fitted centred on black.
    std::string folder = MakeTempDir("fit");
    // A white 1000x500 picture fitted to 720x576 scales to 720x360 and is centred, leaving (576 −
    // 360) / 2 = 108 black rows above. Row 107 is therefore black and row 108 the first white one.
    QString wide = Q(mediafixtures::MakePicture(folder + "/wide.png", 1000, 500, 0xFFFFFFFFu));
    ASSERT_TRUE(FitImageToFrame(wide, Q(folder + "/out.png"), 720, 576));
    QImage fitted(Q(folder + "/out.png"));
    EXPECT_EQ(fitted.size(), QSize(720, 576));
    EXPECT_EQ(qGray(fitted.pixel(360, 107)), 0);
    EXPECT_EQ(qGray(fitted.pixel(360, 108)), 255);
    // A source that does not exist fails, and no output file is made.
    EXPECT_FALSE(FitImageToFrame(Q(folder + "/none.png"), Q(folder + "/none-out.png"), 720, 576));
    EXPECT_FALSE(QFile::exists(Q(folder + "/none-out.png")));
}

TEST_F(MenusDemo, BadTemplateFoldersLeaveMenusOffAndTheDiscStillBuilds)
{
    MakeProject();
    // An unknown template id together with an empty template folder leaves no style to fall back
    // on.
    settings_.menuTempalteID = "{no-such-template}";
    WireMenus(Q(MakeTempDir("empty templates")));
    EXPECT_EQ(styles_->GetCurrentStyle(), nullptr);
    EXPECT_TRUE(menus_->IsMenuDisabled());
    sources_->slot_createTitle();
    Import(*sources_, {Q(Clips() + "/bars.mkv")}, 0);
    EXPECT_EQ(menus_->GetMainMenu(), nullptr);
    // Menu mode 2 is asked for, yet the loaded project reports menumode 0 and no manager menus, as
    // the menus are disabled.
    auto output = NewOutput(0, 2);
    output->BuildProject();
    // disc_->Load reads the written project XML back through the engine, so the checks below see
    // the project as the engine reads it.
    ASSERT_TRUE(disc_->Load(output->GetProjectXmlPath().toUtf8().constData()));
    const AVBased::DiscProjectData* data = disc_->GetProjectData();
    EXPECT_EQ(data->menumode, 0u);
    EXPECT_EQ(data->titleCount, 1);
    EXPECT_EQ(data->vmgmMenuPgcCount, 0);
}

TEST_F(MenusDemo, EveryTemplateMakesWorkingMenus)
{
    MakeProject();
    // With an unknown id, the style manager falls back on the first style of its list and stores
    // that guid back into the settings.
    settings_.menuTempalteID = "{no-such-template}";
    WireMenus(Q(ProgramFolder() + "/StandardTemplates"));
    ASSERT_NE(styles_->GetCurrentStyle(), nullptr);
    EXPECT_EQ(settings_.menuTempalteID, QString::fromUtf8(styles_->GetStyleList().front().guid));
    ASSERT_FALSE(menus_->IsMenuDisabled());

    sources_->slot_createTitle();
    sources_->slot_createTitle();
    Import(*sources_, {Q(Clips() + "/wide.mkv")}, 0);
    Import(*sources_, {Q(Clips() + "/bars.mkv")}, 1);
    for (CKMTitleItem* title : project_->GetTitleList()) {
        // Chapters are set on the title object directly, outside the source manager, so the
        // chapter slot is called by hand.
        title->SetChapterCount(3);
        title->SetChapterMode(2);
        title->RegenerateChapters();
        ASSERT_EQ(title->GetChapterCount(), 3);
        menus_->slot_TitleChapterChanged(title->GetName());
    }
    // Markup and non-Latin letters in a name are drawn literally.
    sources_->slot_RenameSourceItem(project_->GetTitleAt(1), "Bars & <b>Ж</b>");

    SinglePatternIDList_t styles = styles_->GetStyleList();
    ASSERT_GE(styles.size(), 3u);
    // Each shipped style is switched to in turn, and the page checks and a full engine run are
    // repeated for it.
    for (const SinglePatternID& style : styles) {
        SCOPED_TRACE(style.name);
        ASSERT_TRUE(styles_->SwitchStyle(style));
        CKMMenuItem* main = menus_->GetMainMenu();
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(Functions(main, e_BtnPlayAll), 1);
        EXPECT_EQ(Functions(main, e_BtnTitleMenu), 1);
        std::vector<CKMMenuItem*> pages = menus_->GetTitlePages();
        ASSERT_EQ(pages.size(), 1u);
        // Two titles fit on one title page, which has a Back button and no Next, Previous or Main
        // Menu button.
        EXPECT_EQ(pages[0]->GetTitleName(), "Title Page1");
        EXPECT_EQ(pages[0]->GetContentNodeCount(), 2);
        EXPECT_EQ(pages[0]->GetContentNodeAt(1)->GetTitle(), project_->GetTitleAt(1));
        EXPECT_EQ(Functions(pages[0], e_BtnBack), 1);
        EXPECT_EQ(Functions(pages[0], e_BtnNextPage) + Functions(pages[0], e_BtnPreviousPage) +
                      Functions(pages[0], e_BtnMainMenu), 0);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(pages[0]->GetContentNodeAt(i)->Pages().size(), 1u);

        auto output = NewOutput(0, 2);
        output->BuildProject();
        ASSERT_TRUE(disc_->Load(output->GetProjectXmlPath().toUtf8().constData()));
        const AVBased::DiscProjectData* data = disc_->GetProjectData();
        ASSERT_EQ(data->titleCount, 2);
        EXPECT_EQ(data->menumode, 2u);
        EXPECT_EQ(data->vmgmMenuPgcCount, 2); // main menu and one title page
        for (int t = 0; t < 2; ++t) {
            ASSERT_EQ(data->titles[t].titlePgcCount, 1);
            // Each title's single program chain has three cells, one per chapter, and each title
            // set has one menu chain for its chapter menu.
            EXPECT_EQ(data->titles[t].titlePgcs[0].cellCount, 3);
            EXPECT_EQ(data->titles[t].menuPgcCount, 1);
        }
        // Title buttons open the chapter menus of their own titles.
        const AVBased::DiscMenuPGC& titleMenu = data->vmgmMenuPgcs[1];
        // Function 5 buttons are counted in order: the first must lead to title set 1 and the
        // second to set 2.
        int opened = 0;
        for (int b = 0; b < titleMenu.buttonCount; ++b)
            if (titleMenu.buttons[b].function == 5) {
                EXPECT_EQ(titleMenu.buttons[b].vtsID, ++opened);
            }
        EXPECT_EQ(opened, 2);

        std::vector<CKMMenuItem*> all{main, pages[0], pages[0]->GetContentNodeAt(0)->Pages()[0],
                                      pages[0]->GetContentNodeAt(1)->Pages()[0]};
        for (CKMMenuItem* page : all) {
            // Both highlight layers of every page, at PAL's 576 rows, must have no lit pixel
            // outside a button.
            EXPECT_EQ(StrayPixels(page->GetHighlightLayer2Path(), page, 576), 0) << page->GetTitleName().toStdString();
            EXPECT_EQ(StrayPixels(page->GetHighlightLayer3Path(), page, 576), 0) << page->GetTitleName().toStdString();
        }

        std::string printed = RunEngine(output->GetProjectXmlPath());
        ASSERT_NE(printed.find("exit=0"), std::string::npos) << printed;
        std::string dvd = FirstFolder(output->GetOutputPath().toStdString());
        ASSERT_FALSE(dvd.empty()) << printed;
        std::string titles = DvdTitlesOf(dvd);
        // Titles 01 and 02 exist and 03 does not; chapters go up to 03 and no further.
        EXPECT_NE(titles.find("Title: 02"), std::string::npos) << titles;
        EXPECT_EQ(titles.find("Title: 03"), std::string::npos) << titles;
        EXPECT_NE(titles.find("Chapter: 03"), std::string::npos) << titles;
        EXPECT_EQ(titles.find("Chapter: 04"), std::string::npos) << titles;
        // The manager's VOB and each title set's VOB must carry a dvd_subtitle stream, the stream
        // in which DVD menus hold their button highlights.
        for (const char* vob : {"VIDEO_TS.VOB", "VTS_01_0.VOB", "VTS_02_0.VOB"}) {
            std::string streams = ShellOutput("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 " +
                                              ShellQuote(dvd + "/VIDEO_TS/" + vob));
            EXPECT_NE(streams.find("dvd_subtitle"), std::string::npos) << vob << ": " << streams;
        }
        // The disc's playing menus must show as many buttons as the model pages: the main menu and
        // title page in the manager's set, and one chapter page in each title set.
        EXPECT_EQ(MenuButtons(dvd, 0), std::vector<int>({ButtonCount(main), ButtonCount(pages[0])}));
        for (int t = 0; t < 2; ++t) {
            CKMMenuItem* chapterPage = pages[0]->GetContentNodeAt(t)->Pages()[0];
            EXPECT_EQ(MenuButtons(dvd, t + 1), std::vector<int>({ButtonCount(chapterPage)}));
        }
    }
}


std::string Listing(const std::string& folder, const std::string& pattern)
{
    // The pattern goes to the shell unquoted so that ls expands it. With no match, ls fails
    // quietly and the result is empty; several matches stay separated by newlines.
    std::string found = ShellOutput("cd " + ShellQuote(folder) + " && ls -d " + pattern + " 2>/dev/null");
    while (!found.empty() && found.back() == '\n')
        found.pop_back();
    return found;
}

TEST_F(MenusDemo, EveryCreateModeLeavesWhatItNames)
{
    MakeProject();
    WireMenus(Q(ProgramFolder() + "/StandardTemplates"));
    sources_->slot_createTitle();
    sources_->slot_createTitle();
    Import(*sources_, {Q(Clips() + "/bars.mkv")}, 0);
    Import(*sources_, {Q(Clips() + "/bars.mkv")}, 1);
    // Two titles renamed alike keep their own buttons and titles.
    sources_->slot_RenameSourceItem(project_->GetTitleAt(0), "Same \"name\"");
    sources_->slot_RenameSourceItem(project_->GetTitleAt(1), "Same \"name\"");
    ASSERT_EQ(menus_->GetTitlePages().size(), 1u);
    CKMMenuItem* page = menus_->GetTitlePages()[0];
    ASSERT_EQ(page->GetContentNodeCount(), 2);
    EXPECT_EQ(page->GetContentNodeAt(0)->GetTitle(), project_->GetTitleAt(0));
    EXPECT_EQ(page->GetContentNodeAt(1)->GetTitle(), project_->GetTitleAt(1));

    const std::string work = MakeTempDir("modes");
    const std::string bin = ProgramFolder();
    // Each case gives the create mode, the simulated blank medium to burn on (none when the mode
    // writes no disc), and whether an ISO image and a DVD folder are expected in the output
    // folder.
    struct Case {
        int mode;
        const char* medium;
        bool image;
        bool folder;
    } const cases[] = {{0, "", false, true},          {1, "", true, false},         {2, "", true, true},
                       {3, "dvd-r", false, false},    {4, "dvd-rw-used", true, false}, {5, "dvd+r", false, true},
                       {6, "dvd+rw-used", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The first run is NTSC 16:9 with menus but no chapter menus.
        if (c.mode == 0)
            menus_->slot_ChangeDVDRatio(DVD_RATIO_16_9);
        else if (c.mode == 1)
            menus_->slot_ChangeDVDRatio(DVD_RATIO_4_3);
        // Mode 0 uses standard 1 and the others standard 0, all with menu mode 1. The 4:3 ratio
        // set at mode 1 stays with the shared menu manager for modes 2 to 6.
        auto output = NewOutput(c.mode == 0 ? 1 : 0, 1);
        // The three flags are set from the mode, and the create mode read back must agree with the
        // case.
        output->SetDiscOutput(c.mode >= 3);
        output->SetISOOutput(c.mode == 1 || c.mode == 2 || c.mode == 4 || c.mode == 6);
        output->SetFolderOutput(c.mode == 0 || c.mode == 2 || c.mode == 5 || c.mode == 6);
        ASSERT_EQ(output->GetCreateMode(), c.mode);
        std::string drive;
        if (*c.medium) {
            drive = work + "/drive" + std::to_string(c.mode);
            // quillon-tool sim-create makes a simulated drive folder holding the named medium, and
            // the output manager is pointed at it as the burner.
            ASSERT_EQ(0, RunShell(ShellQuote(bin + "/quillon-tool") + " sim-create " + ShellQuote(drive) +
                                  " --media " + c.medium));
            output->SetBurner(Q(drive));
        }
        output->BuildProject();
        // The drive list and a virtual clock reach the engine as environment assignments placed in
        // front of the command.
        std::string printed = RunEngine(output->GetProjectXmlPath(), "QUILLON_SIM_DRIVES=" + ShellQuote(drive) +
                                                                         " QUILLON_SIM_CLOCK=virtual ");
        ASSERT_NE(printed.find("exit=0"), std::string::npos) << printed;
        const std::string out = output->GetOutputPath().toStdString();
        const std::string image = Listing(out, "*.iso");
        const std::string folder = Listing(out, "*/");
        EXPECT_EQ(c.image, !image.empty()) << image;
        EXPECT_EQ(c.folder, !folder.empty()) << folder;
        // The disc to inspect is the burned medium's image when a drive was used, otherwise the
        // ISO, otherwise the folder.
        const std::string source = !drive.empty() ? drive + "/medium.img" : !image.empty() ? out + "/" + image
                                                                                             : out + "/" + folder;
        const std::string titles = DvdTitlesOf(source);
        EXPECT_NE(titles.find("Title: 02"), std::string::npos) << titles;
        EXPECT_EQ(titles.find("Title: 03"), std::string::npos) << titles;
        if (c.mode == 0) {
            std::string info = ShellOutput("lsdvd -v " + ShellQuote(source) + " 2>/dev/null");
            EXPECT_NE(info.find("NTSC"), std::string::npos) << info;
            EXPECT_NE(info.find("16/9"), std::string::npos) << info;
            // Menu mode 1: the title sets have no chapter menus.
            for (int t = 1; t <= 2; ++t)
                EXPECT_TRUE(MenuButtons(out + "/" + folder, t).empty());
        }
    }
}

TEST_F(MenusDemo, FailuresReachTheCallerAndLeaveNoProjectFile)
{
    MakeProject();
    WireMenus(Q(ProgramFolder() + "/StandardTemplates"));
    sources_->slot_createTitle();
    Import(*sources_, {Q(Clips() + "/bars.mkv")}, 0);
    auto output = NewOutput(0, 2);
    output->BuildProject();
    ASSERT_TRUE(QFile::exists(output->GetProjectXmlPath()));

    // The engine refuses to save a project it cannot hold: no file is left.
    for (int i = 0; i < 259; ++i)
        project_->AddTitle(-1);
    // The 259 added titles make 260, each given a clone of the first title's source; menu mode 0
    // keeps the menus out of the build.
    CKMTitleItem* first = project_->GetTitleAt(0);
    for (int i = 1; i < project_->GetTitleCount(); ++i)
        project_->GetTitleAt(i)->AddSource(first->GetSource(0)->Clone());
    output->SetMenuMode(0);
    try {
        output->BuildProject();
        ADD_FAILURE() << "a project of 260 titles was saved";
    } catch (CBaseException& e) {
        // The engine's refusal arrives as a CBaseException with a non-zero code and a message, and
        // the project file from the earlier good build is gone afterwards.
        EXPECT_NE(e.code(), 0);
        EXPECT_FALSE(e.message().empty());
    }
    EXPECT_FALSE(QFile::exists(output->GetProjectXmlPath()));
}


TEST_F(MenusDemo, DamagedTemplatesStillPutEveryTitleOnTheDisc)
{
    // One template without thumbnail buttons and without one piece of art,
    // one whose index is broken.
    const std::string root = MakeTempDir("templates");
    const std::string source = ProgramFolder() + "/StandardTemplates";
    // Copies Common and two Classic styles into a new template root.
    ASSERT_EQ(0, RunShell("mkdir -p " + ShellQuote(root + "/Classic") + " && cp -r " +
                          ShellQuote(source + "/Common") + " " + ShellQuote(root) + " && cp -r " +
                          ShellQuote(source + "/Classic/Harbour") + " " + ShellQuote(source + "/Classic/Creme") +
                          " " + ShellQuote(root + "/Classic")));
    // perl -0 reads each file whole, so the non-greedy match can span lines. Harbour's six
    // thumbnail buttons become zero and one of its art files is removed; Creme's Pattern.xml is
    // overwritten with a truncated document.
    ASSERT_EQ(0, RunShell("perl -0pi -e 's#<SonVideoBtn count=\"6\">.*?</SonVideoBtn>#<SonVideoBtn "
                          "count=\"0\"></SonVideoBtn>#gs' " +
                          ShellQuote(root + "/Classic/Harbour/menus/title_43.xml") + " && rm " +
                          ShellQuote(root + "/Classic/Harbour/art/rule.png") + " && echo '<DVDPattern><Common' > " +
                          ShellQuote(root + "/Classic/Creme/Pattern.xml")));
    MakeProject();
    WireMenus(Q(root));
    // Creme's broken index keeps it from loading, which leaves Harbour as the only style.
    ASSERT_EQ(styles_->GetStyleList().size(), 1u);
    sources_->slot_createTitle();
    sources_->slot_createTitle();
    Import(*sources_, {Q(Clips() + "/bars.mkv")}, 0);
    Import(*sources_, {Q(Clips() + "/wide.mkv")}, 1);
    ASSERT_NE(menus_->GetMainMenu(), nullptr);
    // With no thumbnail buttons, Harbour makes no title pages; both titles still reach the disc,
    // and the manager's set holds only the main menu's chain.
    EXPECT_TRUE(menus_->GetTitlePages().empty());
    auto output = NewOutput(0, 2);
    output->BuildProject();
    ASSERT_TRUE(disc_->Load(output->GetProjectXmlPath().toUtf8().constData()));
    const AVBased::DiscProjectData* data = disc_->GetProjectData();
    EXPECT_EQ(data->titleCount, 2);
    EXPECT_EQ(data->vmgmMenuPgcCount, 1);
}


// The thumbnail of the button standing for the title, or for its chapter
// starting at startMs; null when no page has it.
CKMMenuThumbnail* ButtonThumbnail(CKMMenuMgr& menus, CKMTitleItem* title, int startMs = -1)
{
    // Searches every title page for the title's node. With a negative startMs, the node's own
    // button thumbnail is returned; otherwise its chapter pages are searched for a chapter
    // starting exactly at startMs. Each button is cast to a thumbnail button.
    for (CKMMenuItem* page : menus.GetTitlePages())
        for (int32_t i = 0; i < page->GetContentNodeCount(); ++i) {
            CKMMenuContentNode* node = page->GetContentNodeAt(i);
            if (node->GetTitle() != title)
                continue;
            if (startMs < 0)
                return static_cast<CKMMenuThumbnailButton*>(node->GetButton())->GetThumbnail();
            for (CKMMenuItem* chapterPage : node->Pages())
                for (int32_t k = 0; k < chapterPage->GetContentNodeCount(); ++k) {
                    CKMMenuContentNode* chapter = chapterPage->GetContentNodeAt(k);
                    auto* thumbnail = static_cast<CKMMenuThumbnailButton*>(chapter->GetButton())->GetThumbnail();
                    if (chapter->GetChapter()->GetStartTime().GetMilliseconds() == startMs)
                        return thumbnail;
                }
        }
    return nullptr;
}

std::vector<CKMMenuItem*> ChapterPages(CKMMenuMgr& menus, CKMTitleItem* title)
{
    // Returns the chapter pages of the first node found for the title, or none.
    for (CKMMenuItem* page : menus.GetTitlePages())
        for (int32_t i = 0; i < page->GetContentNodeCount(); ++i)
            if (page->GetContentNodeAt(i)->GetTitle() == title)
                return page->GetContentNodeAt(i)->Pages();
    return {};
}

void SetChapters(CKMMediaSrcMgr& sources, CKMTitleItem* title, const std::vector<int>& startsMs)
{
    // The chapter objects live in this function's vector, and the list given to the slot points at
    // them only for the length of the call. Starts are given in ms and set in seconds (2000
    // becomes 2.0 s), and the chapters are named Chapter1 upward.
    std::vector<CKMChapterItem> chapters(startsMs.size());
    CKMChapterItemList_t list;
    for (size_t i = 0; i < startsMs.size(); ++i) {
        chapters[i].SetStartTime(CBaseTime(startsMs[i] / 1000.0));
        chapters[i].SetName(QString("Chapter%1").arg(i + 1));
        list.push_back(&chapters[i]);
    }
    sources.slot_setTitleChapters(title, list);
}

TEST_F(MenusDemo, DialogEditsStayWithPagesRebuiltForChaptersAndTitles)
{
    MakeProject();
    WireMenus(Q(ProgramFolder() + "/StandardTemplates"));
    ASSERT_FALSE(menus_->IsMenuDisabled());
    sources_->slot_createTitle();
    sources_->slot_createTitle();
    Import(*sources_, {Q(Clips() + "/wide.mkv")}, 0);
    Import(*sources_, {Q(Clips() + "/bars.mkv")}, 1);
    CKMTitleItem* first = project_->GetTitleAt(0);
    CKMTitleItem* second = project_->GetTitleAt(1);
    SetChapters(*sources_, first, {0, 2000, 4000});
    ASSERT_FALSE(ChapterPages(*menus_, first).empty());

    // Two-level mode: a yellow picture and louder music for every page.
    menus_->slot_EnableChapterPage(false);
    // Chapter pages are switched off while the apply-to-all edits below are made, so the later
    // checks cover pages that were not shown at the time.
    const std::string folder = MakeTempDir("page edits");
    CKMMenuBGFrame picture;
    // A kind-3 frame whose picture file is a 720x540 yellow PNG saved at the frame's own picture
    // path.
    picture.SetKind(3);
    ASSERT_TRUE(QImage(Q(mediafixtures::MakePicture(folder + "/yellow.png", 720, 540, 0xFFFFFF00u)))
                    .save(picture.GetPicturePath(), "PNG"));
    menus_->slot_MenuBGFrameApplyToAll(&picture);
    // A copy of the main menu's music is edited, so only slot_MenuMusicApplyToAll carries the
    // change to the pages.
    CKMMenuBGMusic music(*menus_->GetMainMenu()->GetBGMusic());
    music.SetVolume(1.5);
    music.SetFadeIn(false);
    menus_->slot_MenuMusicApplyToAll(&music);
    // Switched on, the chapter pages show what was applied to every page.
    menus_->slot_EnableChapterPage(true);
    for (CKMMenuItem* page : ChapterPages(*menus_, first)) {
        EXPECT_EQ(page->GetBGFrame()->GetKind(), 3);
        EXPECT_DOUBLE_EQ(page->GetBGMusic()->GetVolume(), 1.5);
    }

    // One chapter page's own music, a chapter's and a title's own thumbnails.
    ChapterPages(*menus_, first).front()->GetBGMusic()->SetVolume(0.5);
    // Neither thumbnail is customised to begin with; setting source kind 5 and a picture path
    // makes IsCustomised report true.
    CKMMenuThumbnail* chapterThumbnail = ButtonThumbnail(*menus_, first, 2000);
    CKMMenuThumbnail* titleThumbnail = ButtonThumbnail(*menus_, second);
    ASSERT_TRUE(chapterThumbnail && titleThumbnail);
    const QString own = Q(mediafixtures::MakePicture(folder + "/own.png", 160, 120, 0xFF00FF00u));
    for (CKMMenuThumbnail* thumbnail : {chapterThumbnail, titleThumbnail}) {
        EXPECT_FALSE(CKMMenuPageEdits::IsCustomised(thumbnail));
        thumbnail->SetSourceKind(5);
        thumbnail->SetPicturePath(own);
        EXPECT_TRUE(CKMMenuPageEdits::IsCustomised(thumbnail));
    }

    // New chapters rebuild the chapter pages: the edits stay with the pages
    // and chapters that are there again; the new chapter has its own picture.
    SetChapters(*sources_, first, {0, 2000, 3000, 4000});
    std::vector<CKMMenuItem*> rebuilt = ChapterPages(*menus_, first);
    ASSERT_FALSE(rebuilt.empty());
    // The first chapter page keeps its own 0.5 volume through the rebuild, and every rebuilt page
    // still shows the yellow frame at its centre, with no fade-in.
    EXPECT_DOUBLE_EQ(rebuilt.front()->GetBGMusic()->GetVolume(), 0.5);
    for (CKMMenuItem* page : rebuilt) {
        EXPECT_EQ(page->GetBGFrame()->GetKind(), 3);
        const QImage shown(page->GetBGFrame()->GetImagePath());
        ASSERT_FALSE(shown.isNull());
        EXPECT_EQ(shown.pixel(360, 270), qRgb(255, 255, 0));
        EXPECT_FALSE(page->GetBGMusic()->IsFadeIn());
    }
    ASSERT_TRUE(ButtonThumbnail(*menus_, first, 2000));
    EXPECT_EQ(ButtonThumbnail(*menus_, first, 2000)->GetSourceKind(), 5);
    EXPECT_EQ(ButtonThumbnail(*menus_, first, 2000)->GetPicturePath(), own);
    // The chapters at 3000 and 4000 ms carry source kind 2 in the rebuilt pages, while the one at
    // 2000 keeps the customised kind 5.
    EXPECT_EQ(ButtonThumbnail(*menus_, first, 3000)->GetSourceKind(), 2);
    EXPECT_EQ(ButtonThumbnail(*menus_, first, 4000)->GetSourceKind(), 2);
    // A changed title rebuilds its chapter pages too.
    menus_->slot_TitleContentChanged(first->GetName());
    EXPECT_EQ(ButtonThumbnail(*menus_, first, 2000)->GetSourceKind(), 5);
    EXPECT_DOUBLE_EQ(ChapterPages(*menus_, first).front()->GetBGMusic()->GetVolume(), 0.5);

    // The first title goes: the second one's button is made anew in its
    // place and keeps its picture.
    const QString name = first->GetName();
    ASSERT_TRUE(project_->DeleteTitleAt(0));
    // The project deletion is not signalled to the menus here, so the slot is told by name.
    menus_->slot_TitleRemoved(name);
    ASSERT_EQ(menus_->GetTitlePages().front()->GetContentNodeAt(0)->GetTitle(), second);
    EXPECT_EQ(ButtonThumbnail(*menus_, second)->GetSourceKind(), 5);
    EXPECT_EQ(ButtonThumbnail(*menus_, second)->GetPicturePath(), own);

    // A new template starts every page afresh.
    const QByteArray current(styles_->GetCurrentStyle()->guid);
    // Any style but the current one will do. After switching, the first title page's frame kind is
    // 0 again and the customised thumbnail is gone.
    for (const SinglePatternID& style : styles_->GetStyleList())
        if (QByteArray(style.guid) != current) {
            ASSERT_TRUE(styles_->SwitchStyle(style));
            break;
        }
    EXPECT_NE(QByteArray(styles_->GetCurrentStyle()->guid), current);
    EXPECT_EQ(menus_->GetTitlePages().front()->GetBGFrame()->GetKind(), 0);
    EXPECT_NE(ButtonThumbnail(*menus_, second)->GetSourceKind(), 5);
}

TEST_F(MenusDemo, ThirteenTitlesMakeThreeTitlePagesKeptInStep)
{
    MakeProject();
    // WireMenus rewrites only ratio 1, so the 2 coming back as 0 is done by the managers it sets
    // up.
    settings_.dvdDisplayRatio = 2;
    WireMenus(Q(ProgramFolder() + "/StandardTemplates"));
    EXPECT_EQ(settings_.dvdDisplayRatio, 0);
    sources_->slot_createTitle();
    Import(*sources_, {Q(Clips() + "/bars.mkv")}, 0);
    CKMTitleItem* first = project_->GetTitleAt(0);
    // Twelve more titles, each with a clone of the first title's source, are added to the project
    // directly and announced to the menus by hand, making thirteen in all.
    for (int i = 1; i < 13; ++i) {
        CKMTitleItem* title = project_->AddTitle(-1);
        title->AddSource(first->GetSource(0)->Clone());
        menus_->slot_TitleAdded(title->GetName());
    }
    std::vector<CKMMenuItem*> pages = menus_->GetTitlePages();
    ASSERT_EQ(pages.size(), 3u);
    // Six titles a page give 6, 6 and 1. Next is on every page but the last; Previous and Main
    // Menu are on every page but the first; Back is on all three.
    int expected[3][5] = {// nodes, back, next, previous, main menu
                          {6, 1, 1, 0, 0},
                          {6, 1, 1, 1, 1},
                          {1, 1, 0, 1, 1}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(pages[k]->GetTitleName(), QString("Title Page%1").arg(k + 1));
        EXPECT_EQ(pages[k]->GetContentNodeCount(), expected[k][0]);
        EXPECT_EQ(Functions(pages[k], e_BtnBack), expected[k][1]);
        EXPECT_EQ(Functions(pages[k], e_BtnNextPage), expected[k][2]);
        EXPECT_EQ(Functions(pages[k], e_BtnPreviousPage), expected[k][3]);
        EXPECT_EQ(Functions(pages[k], e_BtnMainMenu), expected[k][4]);
    }
    EXPECT_GT(menus_->GetMenuDuration().GetSeconds(), 0.0);

    // A rename changes only that node's name.
    QSignalSpy changed(menus_.get(), &CKMMenuMgr::signal_MenuDataChanged);
    // Index 7 is the eighth title, second on page 2 since 7 − 6 = 1, so a single NameChanged
    // signal names pages[1].
    QString oldName = project_->GetTitleAt(7)->GetName();
    project_->GetTitleAt(7)->SetName("Renamed");
    menus_->slot_TitleNameChanged(oldName, "Renamed");
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<CKMMenuItem*>(), pages[1]);
    EXPECT_EQ(changed.at(0).at(1).value<CKMMenuMgr::DataChangeType>(), CKMMenuMgr::NameChanged);
    EXPECT_EQ(pages[1]->GetContentNodeAt(1)->GetName(), "Renamed");

    // Removing the only title of the last page deletes that page.
    QSignalSpy counted(menus_.get(), &CKMMenuMgr::signal_TitleMenuCountChanged);
    // Index 12 is the thirteenth title, alone on page 3. Its removal drops that page, sends one
    // count signal and takes Next off page 2.
    QString last = project_->GetTitleAt(12)->GetName();
    ASSERT_TRUE(project_->DeleteTitleAt(12));
    menus_->slot_TitleRemoved(last);
    EXPECT_EQ(counted.count(), 1);
    pages = menus_->GetTitlePages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(Functions(pages[1], e_BtnNextPage), 0);

    // The ratio it already has changes nothing; menus off keep the pages.
    QSignalSpy ratio(menus_.get(), &CKMMenuMgr::signal_DVDRatioChanged);
    // The display ratio is already 4:3, so no ratio signal goes out.
    menus_->slot_ChangeDVDRatio(DVD_RATIO_4_3);
    EXPECT_EQ(ratio.count(), 0);
    QSignalSpy enabled(menus_.get(), &CKMMenuMgr::signal_EnalbeMenuStateChanged);
    // With menus off there is one signal carrying false and a menu duration of zero, and both
    // title pages are kept.
    menus_->slot_setEnableMenus(false);
    ASSERT_EQ(enabled.count(), 1);
    EXPECT_FALSE(enabled.at(0).at(0).toBool());
    EXPECT_EQ(menus_->GetMenuDuration().GetSeconds(), 0.0);
    EXPECT_EQ(menus_->GetTitlePages().size(), 2u);

    // A free text starts at (20, 20), 40 x 40.
    QSignalSpy texts(menus_.get(), &CKMMenuMgr::signal_MenuTextAdded);
    menus_->slot_AddText(pages[0]);
    ASSERT_EQ(texts.count(), 1);
    CKMMenuText* text = texts.at(0).at(1).value<CKMMenuText*>();
    EXPECT_EQ(text->GetRect(), QRect(20, 20, 40, 40));
    EXPECT_EQ(text->GetText(), "Text");
    // Destroying the menu manager after menus were switched off leaves noMenu set in the shared
    // settings.
    menus_.reset();
    EXPECT_TRUE(settings_.noMenu);
}

// The project built and run through the engine: the DVD folder it made, or
// "" with the engine's words in `printed`.
std::string AuthoredFolder(CKMOutputMgr& output, std::string* printed)
{
    // An exception from BuildProject passes straight to the caller.
    output.BuildProject();
    *printed = RunEngine(output.GetProjectXmlPath());
    if (printed->find("exit=0") == std::string::npos)
        return std::string();
    return FirstFolder(output.GetOutputPath().toStdString());
}

// The number the disc gives the page's button with that function (1 first),
// or of the button of the page's node i when function < 0; 0 when none.
int ButtonNumber(CKMMenuItem* page, int function, int node = 0)
{
    // Numbering follows GetElements order. A page whose second element is node 1's button gives 2,
    // as the filled-later test expects.
    CKMMenuVisibleElem* wanted = function < 0 ? page->GetContentNodeAt(node)->GetButton() : nullptr;
    int n = 0;
    for (CKMMenuVisibleElem* e : page->GetElements(KM_ELEM_ALL_BUTTONS)) {
        ++n;
        if (function < 0 ? e == wanted : static_cast<CKMMenuButton*>(e)->GetButtonFunction() == function)
            return n;
    }
    return 0;
}

// Titles made from clones of the first one's clip, as a long project would have.
void AddClonedTitles(CKMProjectData& project, CKMMenuMgr& menus, int count)
{
    // Each new title gets a clone of the first title's first source and is announced to the menus
    // by hand, since it is not made through the source manager.
    CKMTitleItem* first = project.GetTitleAt(0);
    for (int i = 0; i < count; ++i) {
        CKMTitleItem* title = project.AddTitle(-1);
        title->AddSource(first->GetSource(0)->Clone());
        menus.slot_TitleAdded(title->GetName());
    }
}

TEST_F(MenusDemo, ChoicesOfTheBurnAndMenuPagesReachTheProject)
{
    MakeProject();
    WireMenus(Q(ProgramFolder() + "/StandardTemplates"));
    sources_->slot_createTitle();
    Import(*sources_, {Q(Clips() + "/bars.mkv")}, 0);
    // The import gives bars.mkv a single chapter.
    ASSERT_EQ(project_->GetTitleAt(0)->GetChapterCount(), 1);
    // start (0 main menu, 1 first title), play mode, optimize; with one
    // chapter, optimize is what gives the title its chapter menu.
    struct Case {
        int start, playMode, optimize;
    } const cases[] = {{0, 0, 0}, {1, 1, 1}, {0, 2, 1}, {1, 3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.playMode) + " " + std::to_string(c.optimize));
        auto output = NewOutput(0, 2);
        output->SetPlaybackStart(c.start);
        output->SetPlayMode(c.playMode);
        output->SetOptimizeMode(c.optimize);
        output->BuildProject();
        ASSERT_TRUE(disc_->Load(output->GetProjectXmlPath().toUtf8().constData()));
        const AVBased::DiscProjectData* data = disc_->GetProjectData();
        // The start, play mode and optimize choices land in the disc project's FPCNavMode, navMode
        // and optimize fields.
        EXPECT_EQ(data->FPCNavMode, uint32_t(c.start));
        EXPECT_EQ(data->navMode, uint32_t(c.playMode));
        EXPECT_EQ(data->optimize, uint32_t(c.optimize));
        ASSERT_EQ(data->vmgmMenuPgcCount, 2);
        const AVBased::DiscMenuPGC& titleMenu = data->vmgmMenuPgcs[1];
        int chapterMenus = 0, plays = 0;
        for (int b = 0; b < titleMenu.buttonCount; ++b) {
            chapterMenus += titleMenu.buttons[b].function == 5;
            plays += titleMenu.buttons[b].function == 2;
        }
        // Optimize 1 turns the single title button into a chapter-menu button (function 5); with
        // optimize 0 it stays a play button (function 2).
        EXPECT_EQ(chapterMenus, c.optimize);
        EXPECT_EQ(plays, 1 - c.optimize);
    }
}

TEST_F(MenusDemo, BackFromAChapterMenuReturnsToTheTitlePageListingTheTitle)
{
    MakeProject();
    WireMenus(Q(ProgramFolder() + "/StandardTemplates"));
    sources_->slot_createTitle();
    Import(*sources_, {Q(Clips() + "/bars.mkv")}, 0);
    // Six clones after the imported title make seven: six on page 1 and the seventh alone on page
    // 2.
    AddClonedTitles(*project_, *menus_, 6);
    const std::vector<CKMMenuItem*> pages = menus_->GetTitlePages();
    ASSERT_EQ(pages.size(), 2u);
    ASSERT_EQ(pages[1]->GetContentNodeCount(), 1);
    CKMMenuItem* chapterPage = pages[1]->GetContentNodeAt(0)->Pages().at(0);
    auto output = NewOutput(0, 2);
    output->SetOptimizeMode(1); // a chapter menu for every title
    std::string printed;
    const std::string dvd = AuthoredFolder(*output, &printed);
    ASSERT_FALSE(dvd.empty()) << printed;
    // Main menu, title page 1, its next page, the seventh title's chapter
    // menu, then Back.
    const std::string steps = "play press:" + std::to_string(ButtonNumber(menus_->GetMainMenu(), e_BtnTitleMenu)) +
                              " press:" + std::to_string(ButtonNumber(pages[0], e_BtnNextPage)) +
                              " press:" + std::to_string(ButtonNumber(pages[1], -1)) +
                              " press:" + std::to_string(ButtonNumber(chapterPage, e_BtnBack));
    // WalkDisc plays the folder and prints one line per step as '<step>: <place>', and the loop
    // keeps the text after ': '. where[0], the main menu reached by play, is not checked.
    const std::string walk = WalkDisc(dvd, steps);
    const auto menu = [](CKMMenuItem* page) { return " buttons " + std::to_string(ButtonCount(page)); };
    std::istringstream lines(walk);
    std::vector<std::string> where;
    for (std::string line; std::getline(lines, line);)
        where.push_back(line.substr(line.find(": ") + 2));
    ASSERT_EQ(where.size(), 5u) << walk;
    EXPECT_EQ(where[1], "menu vmgm" + menu(pages[0])) << walk;
    EXPECT_EQ(where[2], "menu vmgm" + menu(pages[1])) << walk;
    EXPECT_EQ(where[3], "menu vts 7" + menu(chapterPage)) << walk;
    // Back from the seventh title's chapter menu, in title set 7, lands on page 2, the page that
    // lists that title, not on page 1.
    EXPECT_EQ(where[4], "menu vmgm" + menu(pages[1])) << walk;
}

TEST_F(MenusDemo, ATitleFilledLaterComesBeforeTheNavigationButtons)
{
    MakeProject();
    WireMenus(Q(ProgramFolder() + "/StandardTemplates"));
    sources_->slot_createTitle();
    Import(*sources_, {Q(Clips() + "/bars.mkv")}, 0);
    // Add Title, then Add Files into it: its button joins a page that has
    // its Back button already.
    sources_->slot_createTitle();
    Import(*sources_, {Q(Clips() + "/bars.mkv")}, 1);
    // Five clones bring the count to seven: page 1 is full with six and page 2 holds one.
    AddClonedTitles(*project_, *menus_, 5);
    // Chapters every half second in the first title: two chapter pages.
    CKMTitleItem* first = project_->GetTitleAt(0);
    // Nine chapters at 0.5 s to 4.5 s are added straight onto the title, and the chapter slot is
    // told by hand below.
    for (int i = 1; i < 10; ++i) {
        auto* chapter = new CKMChapterItem();
        chapter->SetStartTime(0.5 * i);
        first->AddChapter(chapter);
    }
    menus_->slot_TitleChapterChanged(first->GetName());
    const std::vector<CKMMenuItem*> pages = menus_->GetTitlePages();
    ASSERT_EQ(pages.size(), 2u);
    const std::vector<CKMMenuItem*> chapterPages = pages[0]->GetContentNodeAt(0)->Pages();
    ASSERT_GE(chapterPages.size(), 2u);
    ASSERT_GT(ButtonNumber(chapterPages[1], e_BtnMainMenu), 0);
    for (CKMMenuItem* page : pages) {
        const std::vector<CKMMenuVisibleElem*> buttons = page->GetElements(KM_ELEM_ALL_BUTTONS);
        const int nodes = page->GetContentNodeCount();
        // Every page must list its content-node buttons first, in node order, ahead of its
        // navigation buttons.
        ASSERT_GT(static_cast<int>(buttons.size()), nodes);
        for (int i = 0; i < nodes; ++i)
            EXPECT_EQ(buttons[static_cast<size_t>(i)], page->GetContentNodeAt(i)->GetButton()) << "button " << i;
    }
    ASSERT_EQ(ButtonNumber(pages[0], -1, 1), 2);
    ASSERT_GT(ButtonNumber(pages[1], e_BtnMainMenu), 0);
    auto output = NewOutput(0, 2);
    output->SetPlaybackStart(0);
    std::string printed;
    const std::string dvd = AuthoredFolder(*output, &printed);
    ASSERT_FALSE(dvd.empty()) << printed;
    // On the disc: the page arrives on the first title, Right reaches the
    // second, which plays; the second page's main-menu button leads to the
    // main menu.
    const std::string open = "play press:" + std::to_string(ButtonNumber(menus_->GetMainMenu(), e_BtnTitleMenu));
    // 'lit' prints the highlighted button, 'right' moves the highlight, and 'press:2' presses the
    // second button.
    const std::string arrows = WalkDisc(dvd, open + " lit right press:2");
    // The second title's button plays it or opens its chapter menu, in its own title set.
    EXPECT_TRUE(arrows.find("\nlit: button 1\nright: button 2\npress:2: title 2 ") != std::string::npos ||
                arrows.find("\nlit: button 1\nright: button 2\npress:2: menu vts 2 ") != std::string::npos)
        << arrows;
    const std::string mainMenu = "menu vmgm buttons " + std::to_string(ButtonCount(menus_->GetMainMenu()));
    const std::string next = std::to_string(ButtonNumber(pages[0], e_BtnNextPage));
    const std::string home = std::to_string(ButtonNumber(pages[1], e_BtnMainMenu));
    const std::string walk = WalkDisc(dvd, open + " press:" + next + " press:" + home);
    // Next must lead to page 2, shown with its button count, and page 2's main-menu button must
    // lead back to the main menu.
    EXPECT_NE(walk.find("press:" + next + ": menu vmgm buttons " + std::to_string(ButtonCount(pages[1])) +
                        "\npress:" + home + ": " + mainMenu + "\n"),
              std::string::npos)
        << walk;
    // The same from the second chapter page of the first title.
    const std::string nextChapters = std::to_string(ButtonNumber(chapterPages[0], e_BtnNextPage));
    const std::string homeFromChapters = std::to_string(ButtonNumber(chapterPages[1], e_BtnMainMenu));
    // press:1 on title page 1 opens the first title's chapter menu in title set 1; from its second
    // page, the main-menu button must return to the main menu.
    const std::string chapterWalk =
        WalkDisc(dvd, open + " press:1 press:" + nextChapters + " press:" + homeFromChapters);
    EXPECT_NE(chapterWalk.find("press:" + nextChapters + ": menu vts 1 buttons " +
                               std::to_string(ButtonCount(chapterPages[1])) + "\npress:" + homeFromChapters + ": " +
                               mainMenu + "\n"),
              std::string::npos)
        << chapterWalk;
}

// A title's chapters changed by a road that did not tell the menu: the
// chapter pages name chapters the title no longer has (today's pages would
// give the disc "title and chapter id err"). The output makes them again
// from the title, keeping the user's page edits, and every chapter button on
// the disc plays its chapter.
TEST_F(MenusDemo, ChapterPagesAnEditLeftBehindAreMadeAgainByTheOutput)
{
    MakeProject();
    WireMenus(Q(ProgramFolder() + "/StandardTemplates"));
    sources_->slot_createTitle();
    Import(*sources_, {Q(Clips() + "/wide.mkv")}, 0);
    CKMTitleItem* title = project_->GetTitleAt(0);
    // Four chapters at 0, 2, 4 and 6 s go through the source manager, so at this point the chapter
    // pages match the title.
    SetChapters(*sources_, title, {0, 2000, 4000, 6000});
    CKMMenuItem* titlePage = menus_->GetTitlePages().at(0);
    CKMMenuContentNode* node = titlePage->GetContentNodeAt(0);
    ASSERT_EQ(node->GetTitle(), title);
    ASSERT_TRUE(CKMOutputMgr::ChapterPagesInStep(node));
    ChapterPages(*menus_, title).front()->GetBGMusic()->SetVolume(0.5);

    // Three chapters, every chapter object new, and the menu not told.
    std::vector<CKMChapterItem> made(3);
    CKMChapterItemList_t list;
    for (size_t i = 0; i < made.size(); ++i) {
        made[i].SetStartTime(CBaseTime(i * 3.0));
        list.push_back(&made[i]);
    }
    // MakeChaptersFromList changes only the title, so the menu still holds the four old chapters,
    // and ChapterPagesInStep reports the mismatch.
    title->MakeChaptersFromList(list);
    EXPECT_FALSE(CKMOutputMgr::ChapterPagesInStep(node));

    auto output = NewOutput(0, 2);
    std::string printed;
    const std::string dvd = AuthoredFolder(*output, &printed);
    ASSERT_FALSE(dvd.empty()) << printed;
    // Building the output brought the pages back in step: one page of three chapters that still
    // has its 0.5 volume, and three chapter starts on the disc.
    EXPECT_TRUE(CKMOutputMgr::ChapterPagesInStep(node));
    const std::vector<CKMMenuItem*> pages = ChapterPages(*menus_, title);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_DOUBLE_EQ(pages.front()->GetBGMusic()->GetVolume(), 0.5);
    EXPECT_EQ(pages.front()->GetContentNodeCount(), 3);
    EXPECT_EQ(dvdprobe::ChapterStartsMs(dvd, 1).size(), 3u);
    const std::string open = "play press:" + std::to_string(ButtonNumber(menus_->GetMainMenu(), e_BtnTitleMenu)) +
                             " press:" + std::to_string(ButtonNumber(titlePage, -1, 0));
    // Each chapter button on the menu must play title 1 from its own chapter.
    for (int c = 0; c < 3; ++c) {
        const std::string walk = WalkDisc(dvd, open + " press:" + std::to_string(ButtonNumber(pages.front(), -1, c)));
        EXPECT_NE(walk.find(": title 1 chapter " + std::to_string(c + 1) + "\n"), std::string::npos) << walk;
    }
}

TEST_F(MenusDemo, TheProgramsDefaultSetUpMakesAWideDiscWithItsRemarkMenu)
{
    MakeProject();
    WireMenus(Q(ProgramFolder() + "/StandardTemplates"), true);
    ASSERT_EQ(menus_->GetDVDRatio(), DVD_RATIO_16_9);
    ASSERT_TRUE(menus_->IsRemarkMenuEnabled());
    sources_->slot_createTitle();
    Import(*sources_, {Q(Clips() + "/wide.mkv")}, 0);
    CKMMenuItem* main = menus_->GetMainMenu();
    CKMMenuItem* remark = menus_->GetRemarkMenu();
    ASSERT_TRUE(main && remark);
    const int remarkButton = ButtonNumber(main, e_BtnRemarkMenu);
    ASSERT_GT(remarkButton, 0);
    auto output = NewOutput(0, 2);
    std::string printed;
    const std::string dvd = AuthoredFolder(*output, &printed);
    ASSERT_FALSE(dvd.empty()) << printed;
    const std::string info = ShellOutput("lsdvd -v " + ShellQuote(dvd) + " 2>/dev/null");
    EXPECT_NE(info.find("16/9"), std::string::npos) << info;
    // The main menu, its remark button, and the title menu key back.
    const std::string walk = WalkDisc(dvd, "play press:" + std::to_string(remarkButton) + " top");
    // 'top' is the title-menu key; from the remark menu it must lead back to the main menu.
    EXPECT_EQ(walk, "play: menu vmgm buttons " + std::to_string(ButtonCount(main)) + "\npress:" +
                        std::to_string(remarkButton) + ": menu vmgm buttons " + std::to_string(ButtonCount(remark)) +
                        "\ntop: menu vmgm buttons " + std::to_string(ButtonCount(main)) + "\n");
}

TEST_F(MenusDemo, ATemplateAllowingAnIntroWithoutIntroPicturePlaysWithoutIntro)
{
    // The motion template with intros allowed, while its layouts name no
    // intro picture or video.
    const std::string root = MakeTempDir("intro templates");
    const std::string source = ProgramFolder() + "/StandardTemplates";
    // Copies Common and the Aurora motion style, then uses perl to change its
    // open_cartoon_permission attribute from 0 to 1.
    ASSERT_EQ(0, RunShell("mkdir -p " + ShellQuote(root + "/Motion") + " && cp -r " + ShellQuote(source + "/Common") +
                          " " + ShellQuote(root) + " && cp -r " + ShellQuote(source + "/Motion/Aurora") + " " +
                          ShellQuote(root + "/Motion") + " && perl -pi -e 's#open_cartoon_permission=\"0\"#"
                          "open_cartoon_permission=\"1\"#' " +
                          ShellQuote(root + "/Motion/Aurora/Pattern.xml")));
    MakeProject();
    WireMenus(Q(root));
    ASSERT_EQ(styles_->GetStyleList().size(), 1u);
    ASSERT_TRUE(menus_->GetPattern() && menus_->GetPattern()->openCartoonPermission);
    sources_->slot_createTitle();
    Import(*sources_, {Q(Clips() + "/bars.mkv")}, 0);
    ASSERT_NE(menus_->GetMainMenu(), nullptr);
    // The pattern allows an intro, but the main menu has none enabled, so playing the disc arrives
    // straight at the main menu.
    EXPECT_FALSE(menus_->GetMainMenu()->IsIntroEnabled());
    auto output = NewOutput(0, 2);
    std::string printed;
    const std::string dvd = AuthoredFolder(*output, &printed);
    ASSERT_FALSE(dvd.empty()) << printed;
    EXPECT_EQ(WalkDisc(dvd, "play"), "play: menu vmgm buttons " + std::to_string(ButtonCount(menus_->GetMainMenu())) +
                                         "\n");
}

} // namespace
