// The creator's job control that needs no media: loading, planning, refusals
// and the title limit.
#include "base_exception.h"
#include "cdiscproject.h"
#include "cjobfolder.h"
#include "cvantor.h"
#include "project_samples.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>

using namespace AVBased;
using testsupport::CountEntries;

namespace {

int manager = 0; // the creator only keeps the media manager

// Yields a non-null pointer, which the CVantor constructor requires: HandsOutItsObjectsByName
// checks that a null manager throws CBaseException.
IAVManager* FakeManager()
{
    return reinterpret_cast<IAVManager*>(&manager);
}


// A file for the menus' button layers: Create checks that they are there.
const std::string& Picture()
{
    // The static lambda runs once per process, so every case and test shares one file. Its bytes
    // are not an image. The file only has to exist to pass Create's check on button layers.
    static const std::string path = [] {
        std::string p = testsupport::MakeTempDir("pictures") + "/button.png";
        testsupport::WriteFile(p, "picture");
        return p;
    }();
    return path;
}

// A second main-menu page with the real pictures.
ISetMenuPGC* AddPage(ISetDiscProject* r)
{
    // The sample fills main-menu page 1, so this page becomes page 2. That is why the expected
    // messages name "main menu page 2" and "<MenuPGC> 2 of <VMGM>".
    ISetMenuPGC* page = r->GetVMGMSetter()->GetMenuSetter()->AddMenuPGC();
    page->SetMotionSource("", "/job/second.seix");
    // All three layers point at the one existing picture, so the picture check passes. The
    // missing-picture case calls SetButtonGroup again on the returned page, with one missing path.
    page->SetButtonGroup(Picture().c_str(), Picture().c_str(), Picture().c_str(), 0, 4000);
    return page;
}

// Each Job makes a fresh temporary folder. Members are initialised in declaration order, so folder
// must stay first, because output and file are built from it.
struct Job {
    std::string folder = testsupport::MakeTempDir("creator");
    std::string output = folder + "/out";
    std::string file = folder + "/project.xml";
};

// Holds the project values a case can vary. The defaults give a valid job: menu mode 1, create
// mode 0 and the program's PAL profile.
struct Base {
    uint32_t menuMode = 1;
    uint32_t createMode = 0;
    uint32_t navMode = 0;
    std::string cdRom;
    std::string profile = testsupport::ProgramFolder() + "/Profile/PAL.xml";
    std::string output; // the job's "out" when empty
    int sampleMode = -1; // the sample's pages as for this menu mode; -1: menuMode
};

// An empty profile keeps the PAL default. An empty output is stored as it is, and WriteProject
// then falls back to the job's "out" folder. For example, B(1, 0, 0, "", job.folder + "/none.xml")
// names a profile that does not exist.
Base B(uint32_t menuMode, uint32_t createMode = 0, uint32_t navMode = 0, const std::string& cdRom = "",
       const std::string& profile = "", const std::string& output = "")
{
    Base base;
    base.menuMode = menuMode;
    base.createMode = createMode;
    base.navMode = navMode;
    base.cdRom = cdRom;
    if (!profile.empty())
        base.profile = profile;
    base.output = output;
    return base;
}

// Writes a sample project with the given base values; `edit` changes it further.
void WriteProject(const Job& job, const Base& base, int extraTitles = 0,
                  void (*edit)(ISetDiscProject*) = nullptr)
{
    CDiscProject project;
    ISetDiscProject* root = project.GetProjectSetter();
    // A Base output wins over the Job's, so the output-folder cases can point at the read-only
    // folder or a path with a backslash.
    std::string output = base.output.empty() ? job.output : base.output;
    samples::SampleSources sources;
    sources.picture = Picture();
    // The sample's page layout is sampleMode when set. Otherwise it is 2 for menu mode 2 and 1 for
    // every other mode, so menu modes 0 and 3 both get the mode-1 pages.
    // ModeTwoTitleOfChaptersWithoutPagesPlaysAsInModeOne sets menuMode 2 with sampleMode 1, which
    // leaves the chapter pages out.
    samples::FillSample(root, base.sampleMode >= 0 ? base.sampleMode : base.menuMode == 2 ? 2 : 1, output,
                        sources);
    // Values are written as given, even out of range (create mode 7, menu mode 3, navigation 4).
    // This lets Create be the one that refuses them.
    root->GetBaseInfoSetter()->SetBaseInfo(base.menuMode, base.createMode, base.navMode, 0, 2, 2, 4, output.c_str(),
                                           base.profile.c_str(), "LABEL", base.cdRom.c_str());
    // Each extra title gets one title program chain. The sample already has two titles, which is
    // why the limit test passes titles - 2.
    for (int i = 0; i < extraTitles; ++i)
        root->AddTitle()->AddTitlePGC()->SetSourcePath("/job/extra.seix");
    // The edit runs on the finished sample, so it can add pages, titles or buttons after the ones
    // FillSample made.
    if (edit)
        edit(root);
    // A fatal assertion inside a helper only returns from the helper. The calling test goes on
    // with whatever project file is on disk.
    ASSERT_TRUE(project.Save(job.file.c_str()));
}

// Shorthand for menu mode 1 with the PAL profile. Only the create mode, the drive and the number
// of extra titles vary.
void WriteProject(const Job& job, uint32_t createMode, const char* cdRom = "", int extraTitles = 0)
{
    Base base;
    base.createMode = createMode;
    base.cdRom = cdRom;
    WriteProject(job, base, extraTitles);
}

} // namespace

TEST(Creator, HandsOutItsObjectsByName)
{
    CVantor* creator = new CVantor(FakeManager());
    // Only these three names give an object. Any other name, and a null name, give null and set
    // the creator's error.
    EXPECT_NE(creator->GetInterface("MastrelProject"), nullptr);
    EXPECT_NE(creator->GetInterface("DiscBurn"), nullptr);
    EXPECT_NE(creator->GetInterface("DiscPatternTemplate"), nullptr);
    EXPECT_EQ(creator->GetInterface("IVantor"), nullptr);
    EXPECT_STREQ(GetKalvoException()->GetMessage(), "War: Dont support IVantor interface");
    EXPECT_EQ(creator->GetInterface(nullptr), nullptr);
    EXPECT_EQ(GetKalvoException()->GetCode(), 10021003);
    // The creator is freed through Release, never by delete.
    creator->Release();
    // Building a creator over a null manager throws instead of making an object.
    EXPECT_THROW(CVantor(nullptr), CBaseException);
}

TEST(Creator, RefusedJobsLeaveNothingAndKeepTheirReason)
{
    Job job;
    std::string profiles = testsupport::MakeTempDir("profiles");
    std::string pal = testsupport::ReadFile(testsupport::ProgramFolder() + "/Profile/PAL.xml");
    // Copies the PAL profile and swaps the first occurrence of `from` for `to`. For example, "PAL
    // DVD" becomes "SECAM DVD", which makes a profile that names neither standard.
    auto variant = [&](const char* name, const char* from, const char* to) {
        std::string text = pal;
        text.replace(text.find(from), strlen(from), to);
        testsupport::WriteFile(profiles + "/" + name, text);
        return profiles + "/" + name;
    };
    std::string noStandard = variant("none.xml", "PAL DVD", "SECAM DVD");
    std::string cdRate = variant("cd.xml", "sampleRate=\"48000\"", "sampleRate=\"44100\"");
    std::string readOnly = job.folder + "/read-only";
    // Mode 0555 lets the owner read and enter the folder but not write to it. The folder stays in
    // job.folder for every case, which is why a refused job may leave exactly two entries there.
    ASSERT_EQ(mkdir(readOnly.c_str(), 0555), 0);
    // Under root the two read-only cases expect an empty message, and the loop then expects the
    // job to be accepted.
    bool root = geteuid() == 0; // root writes into any folder
    struct {
        const char* name;
        Base base;
        void (*edit)(ISetDiscProject*);
        std::string message; // the whole text, or its first line and after '\n' a part of the next
    } cases[] = {
        {"unknown create mode", B(1, 7), nullptr, "War: Unknow Vantor mode=7"},
        {"unknown menu mode", B(3), nullptr, "War: Vantor menu mode=3 unknown (0, 1 or 2)"},
        {"unknown title end", B(1, 0, 4), nullptr, "War: Vantor title end navigation=4 unknown (0 to 3)"},
        {"burn without a drive", B(1, 3), nullptr, "War: Vantor create mode=3 burns a disc but names no drive"},
        {"burn to a drive that is not there", B(1, 5, 0, "/dev/no-such-drive"), nullptr,
         "War: Vantor drive=/dev/no-such-drive not found"},
        {"missing profile", B(1, 0, 0, "", job.folder + "/none.xml"), nullptr,
         "War: Vantor profile file=" + job.folder + "/none.xml cannot be read: No such file or directory"},
        {"profile of neither standard", B(1, 0, 0, "", noStandard), nullptr,
         "War: Vantor profile file=" + noStandard + " cannot be loaded\n" + "naming NTSC or PAL"},
        {"CD sample rate", B(1, 0, 0, "", cdRate), nullptr,
         "War: Vantor profile file=" + cdRate + " cannot be loaded\n" + "War: DVD audio needs 48000 Hz"},
        {"button to a title that is not there",
         B(1),
         [](ISetDiscProject* r) { samples::AddButton(AddPage(r), 40, samples::kPlayTitle, 5, 0, 0); },
         "War: Vantor menu navigation cannot be made\nmain menu page 2, button 1: War: TitleSet=5 not exist"},
        // What dvdauthor and the subpicture stage would refuse after the encoding.
        {"menu language of more than two letters", B(1),
         [](ISetDiscProject* r) { r->GetVMGMSetter()->GetMenuSetter()->SetLanguage("english"); },
         "War: Vantor menu language=\"english\" of <VMGM> is not a two-letter code"},
        {"title menu language of more than two letters", B(1),
         [](ISetDiscProject* r) {
             ISetDiscTitle* title = r->AddTitle();
             title->AddTitlePGC()->SetSourcePath("/job/third.seix");
             title->GetTitleMenuSetter()->SetLanguage("fra");
         },
         "War: Vantor menu language=\"fra\" of <SubTitle> 3 <TitleMenu> is not a two-letter code"},
        {"button whose bottom lies above its top", B(1),
         [](ISetDiscProject* r) {
             ISetButton* button = AddPage(r)->AddButton();
             button->SetPosition(40, 400, 190, 360);
             button->SetFunction(samples::kPlayTitle, 1, 0, 0, 0, 0);
         },
         "War: Vantor <Button> 1 of <MenuPGC> 2 of <VMGM>: its corner xd=190 yd=360 lies before x0=40 y0=400"},
        {"missing button picture", B(1),
         [](ISetDiscProject* r) {
             AddPage(r)->SetButtonGroup(Picture().c_str(), "/job/missing.png", Picture().c_str(), 0, 4000);
         },
         "War: Vantor button picture=/job/missing.png of <MenuPGC> 2 of <VMGM> not exist"},
        {"title without a title program chain", B(1), [](ISetDiscProject* r) { r->AddTitle(); },
         "War: Vantor <SubTitle> 3 has no title program chain (<TitlePGC> TitlePGCCount is 0 or missing)"},
        {"output folder name holding a backslash", B(1, 0, 0, "", "", job.folder + "/a\\b"), nullptr,
         "War: Vantor output folder=" + job.folder + "/a\\b: a folder name holding '\\' cannot be used for a DVD job"},
        {"existing read-only output folder", B(1, 0, 0, "", "", readOnly), nullptr,
         root ? "" : "War: Vantor output folder=" + readOnly + " cannot be written: Permission denied"},
        {"output folder in a read-only folder", B(1, 0, 0, "", "", readOnly + "/out"), nullptr,
         root ? "" : "War: Vantor output folder=" + readOnly + "/out cannot be made: " + readOnly +
                         "/out: Permission denied"},
    };
    // All cases share one job folder. Each pass rewrites project.xml and starts a new creator, so
    // no refusal carries over to the next case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteProject(job, c.base, 0, c.edit);
        CVantor* creator = new CVantor(FakeManager());
        if (c.message.empty()) {
            // Permissions do not hold root back: the job works.
            EXPECT_TRUE(creator->Create(job.file.c_str())) << GetKalvoException()->GetMessage();
            creator->Release();
            // The job is only created, never started. The job root may then be missing (-1) or
            // empty (0), but it may not hold the job's folder after Release.
            EXPECT_LE(CountEntries(CJobFolder::Root()), 0);
            continue;
        }
        EXPECT_FALSE(creator->Create(job.file.c_str()));
        std::string message = GetKalvoException()->GetMessage();
        // Without a '\n', or for any case with an edit, the whole message must match. Otherwise
        // the first line, including its '\n', must match exactly, and the rest only has to appear
        // after it. For example, in the CD sample-rate case the text "War: DVD audio needs 48000
        // Hz" may follow other loader lines.
        size_t cut = c.message.find('\n');
        if (cut == std::string::npos || c.edit) {
            EXPECT_EQ(message, c.message);
        } else {
            EXPECT_EQ(message.substr(0, cut + 1), c.message.substr(0, cut + 1));
            EXPECT_NE(message.find(c.message.substr(cut + 1), cut), std::string::npos) << message;
        }
        // A refused Create leaves the status state at 0.
        EXPECT_EQ(creator->GetStatus()->state, 0);
        EXPECT_EQ(CountEntries(job.output), -1) << "no output folder is made for a refused job";
        EXPECT_EQ(CountEntries(job.folder), 2) << "nothing but the project and the read-only folder";
        EXPECT_LE(CountEntries(CJobFolder::Root()), 0) << "the job's temporary folder is gone";
        // A refused Create leaves no queue to run, so Start fails with its own message rather than
        // the earlier refusal.
        EXPECT_FALSE(creator->Start());
        EXPECT_STREQ(GetKalvoException()->GetMessage(), "War: Vantor tasked queue null");
        creator->Release();
    }
    // A project file that is missing fails before any of the checks above run. It reports the load
    // failure, then the loader's reason, then the operating system's error.
    CVantor* creator = new CVantor(FakeManager());
    std::string missing = job.folder + "/missing.xml";
    EXPECT_FALSE(creator->Create(missing.c_str()));
    EXPECT_EQ(GetKalvoException()->GetMessage(), "War: Load Vantor project file=" + missing +
                                                     " failed\nBad Profile File\n" + missing +
                                                     ": No such file or directory");
    creator->Release();
}

TEST(Creator, ModeTwoTitleOfChaptersWithoutPagesPlaysAsInModeOne)
{
    // Three chapters and no chapter page: nothing to show, so nothing refused.
    Job job;
    Base base;
    // Menu mode 2 over mode-1 pages gives a title with three chapters but no chapter page.
    base.menuMode = 2;
    base.sampleMode = 1;
    WriteProject(job, base);
    CVantor* creator = new CVantor(FakeManager());
    EXPECT_TRUE(creator->Create(job.file.c_str())) << GetKalvoException()->GetMessage();
    creator->Release();
}

TEST(Creator, StartRunsAJobOnceAndAfterACancelOnlyAgainAfterCreate)
{
    Job job;
    WriteProject(job, 0);
    CVantor* creator = new CVantor(FakeManager());
    ASSERT_TRUE(creator->Create(job.file.c_str())) << GetKalvoException()->GetMessage();
    // A cancel before Start is accepted and ends the job right away.
    ASSERT_TRUE(creator->Cancel());
    EXPECT_EQ(creator->GetStatus()->state, CREATOR_CANCELLED);
    // An ended job cannot be started again. Its state stays cancelled rather than switching to
    // running with no work behind it.
    EXPECT_FALSE(creator->Start());
    EXPECT_STREQ(GetKalvoException()->GetMessage(), "War: Vantor job has ended; Create it again to run it again");
    EXPECT_EQ(creator->GetStatus()->state, CREATOR_CANCELLED) << "never left running with frozen progress";
    // Create loads the job again and resets the state to idle, which makes Start possible once
    // more.
    ASSERT_TRUE(creator->Create(job.file.c_str()));
    EXPECT_EQ(creator->GetStatus()->state, CREATOR_IDLE);
    creator->Release();
}

TEST(Creator, MoreThan99TitlesAreRefusedBeforeAnyEncoding)
{
    // 100 is one above the limit and 99 is exactly on it. The sample's two titles plus 98 or 97
    // extra titles give these counts.
    for (int titles : {100, 99}) {
        Job job;
        WriteProject(job, 0, "", titles - 2);
        CVantor* creator = new CVantor(FakeManager());
        // 100 titles are refused by Create itself, before any stage has run.
        if (titles == 100) {
            EXPECT_FALSE(creator->Create(job.file.c_str()));
            EXPECT_STREQ(GetKalvoException()->GetMessage(),
                         "Err: DVD support max title count = 99, curent title count = 100");
        } else {
            ASSERT_TRUE(creator->Create(job.file.c_str())) << GetKalvoException()->GetMessage();
            // The accepted job makes its working folder under CJobFolder::Root(), not in the
            // output folder. Release at the end of the pass must remove it.
            EXPECT_EQ(CountEntries(job.output), 0) << "the job's temporary folder lies elsewhere";
            EXPECT_EQ(CountEntries(CJobFolder::Root()), 1);
        }
        creator->Release();
        EXPECT_LE(CountEntries(CJobFolder::Root()), 0);
    }
}
