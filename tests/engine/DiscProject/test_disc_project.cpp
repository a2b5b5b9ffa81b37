/*
 * Exercises CDiscProject through its setter tree (root, base info, VMGM, titles, program chains,
 * menus, buttons), its Save and Load to an XML file, and the DiscProjectData view returned by
 * GetProjectData. The view is null on a new project and after a first failed Load, and is
 * refreshed by each successful Save or Load; setters taken earlier must keep working while
 * siblings are added. Failures are read back through GetKalvoException with PendingCode and
 * PendingMessage. Save must refuse counts or times the file cannot hold without touching an
 * existing file. Load must reject malformed or out-of-range files with a first line naming the
 * section and a second line saying what was wrong and where.
 */
#include "cdiscproject.h"
#include "ostra.h"
#include "project_samples.h"
#include "test_environment.h"

#include <gtest/gtest.h>

using namespace AVBased;
using testsupport::MakeTempDir;
using testsupport::ReadFile;
using testsupport::RunShell;
using testsupport::WriteFile;

namespace {

// Owns one CDiscProject made with new and ends it through Release() when the test scope closes.
struct Project {
    CDiscProject* object = new CDiscProject();
    ~Project() { object->Release(); }
    CDiscProject* operator->() { return object; }
};

// Maps a null pending message to an empty string so comparisons and streaming never receive
// nullptr.
std::string PendingMessage()
{
    const char* message = GetKalvoException()->GetMessage();
    return message ? message : "";
}

int32_t PendingCode()
{
    return GetKalvoException()->GetCode();
}

// A BaseInfo carrying every attribute and a VMGM with an empty menu, so a case can break one
// section while the rest of the file stays valid.
const char* const kGoodBase =
    R"(<BaseInfo menumode="1" createMode="0" navMode="0" optimize="0" MaxRunningTaskNUM="2" )"
    R"(CoreCpuCount="2" burnSpeed="4" outPutPath="/out" profilePath="/p.xml" discLable="L" cdRomName=""/>)";
const char* const kGoodVmgm = R"(<VMGM><FPCNavMode fpc="0"/><Language lang="en" pgcCount="0"/></VMGM>)";

// Wraps the base, VMGM and title sections, in that order, in the ProjectConfigure root.
std::string ProjectText(const std::string& base, const std::string& vmgm, const std::string& titles)
{
    return "<ProjectConfigure>" + base + vmgm + titles + "</ProjectConfigure>";
}

// One SubTitle with an empty title menu and one program chain; its source description defaults to
// one cell at time 0, and cases pass their own to break it. Callers supply the enclosing Title
// element.
std::string OneTitle(const std::string& sourceDescribe = R"(<SourceDescribe cellCount="1" seixPath="/t.seix"><CellStart Cell-ID="-1" time="0"/></SourceDescribe>)")
{
    return R"(<SubTitle TitleID="1"><TitleMenu><Language lang="en" pgcCount="0"/></TitleMenu>)"
           R"(<TitlePGC TitlePGCCount="1">)" + sourceDescribe + "</TitlePGC></SubTitle>";
}

std::string Repeated(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

} // namespace

// Clear() drops the title and resets base info, yet still hands out base and VMGM setters. The
// view saved afterwards holds zero counts and empty strings.
TEST(DiscProject, NewProjectHasNoViewAndClearedProjectSavesZeros)
{
    Project project;
    EXPECT_EQ(project->GetProjectData(), nullptr);
    ISetDiscProject* root = project->GetProjectSetter();
    ISetDiscBaseInfo* oldBase = root->GetBaseInfoSetter();
    root->GetBaseInfoSetter()->SetBaseInfo(2, 1, 1, 1, 3, 3, 3, "a", "b", "c", "d");
    root->AddTitle()->AddTitlePGC();
    root->Clear();
    EXPECT_NE(root->GetBaseInfoSetter(), nullptr);
    EXPECT_NE(root->GetVMGMSetter(), nullptr);
    (void)oldBase;

    std::string path = MakeTempDir() + "/empty.xml";
    ASSERT_TRUE(project->Save(path.c_str())) << PendingMessage();
    const DiscProjectData* data = project->GetProjectData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->menumode, 0u);
    EXPECT_EQ(data->MaxRunningTaskNUM, 0);
    EXPECT_STREQ(data->outPutPath, "");
    EXPECT_EQ(data->titleCount, 0);
    EXPECT_EQ(data->vmgmMenuPgcCount, 0);
    // rfind with position 0 is a starts-with test, so only a declaration at the very start would
    // fail it.
    EXPECT_EQ(ReadFile(path).rfind("<?xml", 0), std::string::npos) << "no declaration is written";
}

// Cell starts keep the order they were added, not sorted: 0, 5000 and 2500 come back at indices 0,
// 1 and 2. A button added with no settings is all zero bytes in the view.
TEST(DiscProject, SettersFillTheModelInCallOrder)
{
    Project project;
    ISetDiscProject* root = project->GetProjectSetter();
    ISetTitlePGC* pgc = root->AddTitle()->AddTitlePGC();
    pgc->AddCellStart(0);
    pgc->AddCellStart(5000);
    pgc->AddCellStart(2500);
    ISetMenuPGC* page = root->GetVMGMSetter()->GetMenuSetter()->AddMenuPGC();
    page->AddButton();
    ASSERT_TRUE(project->Save((MakeTempDir() + "/p.xml").c_str())) << PendingMessage();
    const DiscProjectData* data = project->GetProjectData();
    ASSERT_EQ(data->titles[0].titlePgcs[0].cellCount, 3);
    EXPECT_EQ(data->titles[0].titlePgcs[0].cellStarts[1], 5000.0);
    EXPECT_EQ(data->titles[0].titlePgcs[0].cellStarts[2], 2500.0);
    DiscButton zero{};
    ASSERT_EQ(data->vmgmMenuPgcs[0].buttonCount, 1);
    EXPECT_EQ(memcmp(&data->vmgmMenuPgcs[0].buttons[0], &zero, sizeof zero), 0);
}

// The program keeps the VMGM menu setter while it adds titles; adding must not
// move the records that earlier setters point at.
TEST(DiscProject, SettersStayValidWhileSiblingsAndParentsGrow)
{
    Project project;
    ISetDiscProject* root = project->GetProjectSetter();
    ISetDiscMenu* vmgmMenu = root->GetVMGMSetter()->GetMenuSetter();
    ISetMenuPGC* firstPage = vmgmMenu->AddMenuPGC();
    ISetTitlePGC* firstPgc = root->AddTitle()->AddTitlePGC();
    // Forty more titles and menu pages are added after the first setters were taken; writing
    // through those setters afterwards must still land at index 0.
    for (int i = 0; i < 40; ++i) {
        root->AddTitle()->AddTitlePGC()->AddCellStart(i);
        vmgmMenu->AddMenuPGC();
    }
    firstPage->SetMotionSource("", "/first.seix");
    firstPgc->SetSourcePath("/title1.seix");
    vmgmMenu->AddMenuPGC()->SetMotionSource("", "/last.seix");
    ASSERT_TRUE(project->Save((MakeTempDir() + "/p.xml").c_str())) << PendingMessage();
    const DiscProjectData* data = project->GetProjectData();
    EXPECT_STREQ(data->vmgmMenuPgcs[0].seixPath, "/first.seix");
    // The first page, 40 from the loop and this one put the last page at index 41; titles likewise
    // number 1 + 40 = 41.
    EXPECT_STREQ(data->vmgmMenuPgcs[41].seixPath, "/last.seix");
    EXPECT_STREQ(data->titles[0].titlePgcs[0].seixPath, "/title1.seix");
    EXPECT_EQ(data->titleCount, 41);
}

// Each sample mode is saved, checked as well-formed by xmllint, loaded into a second project and
// compared view to view. The two extra titles cover a program chain with its own source and a
// title with no chain.
TEST(DiscProject, SampleProjectsRoundTripThroughTheFile)
{
    for (uint32_t mode : {0u, 1u, 2u}) {
        SCOPED_TRACE(mode);
        Project first;
        samples::FillSample(first->GetProjectSetter(), mode, "/out/dvd");
        // Every title program chain is kept, not only the first.
        ISetTitlePGC* extra = first->GetProjectSetter()->AddTitle()->AddTitlePGC();
        extra->SetSourcePath("/job/extra-a.seix");
        first->GetProjectSetter()->AddTitle();
        std::string path = MakeTempDir() + "/project.xml";
        ASSERT_TRUE(first->Save(path.c_str())) << PendingMessage();
        EXPECT_EQ(RunShell("xmllint --noout '" + path + "'"), 0);

        Project second;
        ASSERT_TRUE(second->Load(path.c_str())) << PendingMessage();
        std::string why;
        EXPECT_TRUE(samples::SameView(*first->GetProjectData(), *second->GetProjectData(), &why)) << why;
    }
}

TEST(DiscProject, EveryTitleProgramChainIsWrittenWithItsCount)
{
    Project first;
    ISetDiscTitle* title = first->GetProjectSetter()->AddTitle();
    title->AddTitlePGC()->SetSourcePath("/a.seix");
    ISetTitlePGC* second = title->AddTitlePGC();
    second->SetSourcePath("/b.seix");
    // Coming back as 1500.0 shows that the fraction is dropped, not rounded to 1501.
    second->AddCellStart(1500.9);
    std::string path = MakeTempDir() + "/p.xml";
    ASSERT_TRUE(first->Save(path.c_str())) << PendingMessage();
    EXPECT_NE(ReadFile(path).find("TitlePGCCount=\"2\""), std::string::npos);

    Project loaded;
    ASSERT_TRUE(loaded->Load(path.c_str())) << PendingMessage();
    const DiscTitle& t = loaded->GetProjectData()->titles[0];
    ASSERT_EQ(t.titlePgcCount, 2);
    EXPECT_STREQ(t.titlePgcs[1].seixPath, "/b.seix");
    ASSERT_EQ(t.titlePgcs[1].cellCount, 1);
    EXPECT_EQ(t.titlePgcs[1].cellStarts[0], 1500.0) << "times are whole numbers after the round trip";
}

// Each case builds a model past a limit: 300 titles, 256 cells, menu pages or buttons, or a time
// of 4e37. Save must fail with KALVO_ERR_FAILED and the section's message while the file keeps its
// old text. 255 titles still saves, so the title limit lies between 255 and 299.
TEST(DiscProject, CountsThatDoNotFitFailSaveAndKeepTheOldFile)
{
    std::string path = MakeTempDir() + "/p.xml";
    WriteFile(path, "good project");
    struct Case {
        const char* name;
        void (*fill)(ISetDiscProject*);
        const char* message;
    } cases[] = {
        {"300 titles", [](ISetDiscProject* r) { for (int i = 0; i < 300; ++i) r->AddTitle(); },
         "can not write title"},
        {"256 cells", [](ISetDiscProject* r) {
             ISetTitlePGC* p = r->AddTitle()->AddTitlePGC();
             for (int i = 0; i < 256; ++i) p->AddCellStart(i);
         }, "can not write title"},
        {"256 menu pages", [](ISetDiscProject* r) {
             for (int i = 0; i < 256; ++i) r->GetVMGMSetter()->GetMenuSetter()->AddMenuPGC();
         }, "can not write vmgm"},
        {"a cell time past what the file holds", [](ISetDiscProject* r) {
             r->AddTitle()->AddTitlePGC()->AddCellStart(4e37);
         }, "can not write time"},
        {"256 buttons on a title menu", [](ISetDiscProject* r) {
             ISetMenuPGC* p = r->AddTitle()->GetTitleMenuSetter()->AddMenuPGC();
             for (int i = 0; i < 256; ++i) p->AddButton();
         }, "can not write title"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project project;
        c.fill(project->GetProjectSetter());
        EXPECT_FALSE(project->Save(path.c_str()));
        EXPECT_EQ(PendingCode(), KALVO_ERR_FAILED);
        EXPECT_EQ(PendingMessage(), c.message);
        EXPECT_EQ(ReadFile(path), "good project");
    }
    Project fits;
    for (int i = 0; i < 255; ++i)
        fits->GetProjectSetter()->AddTitle();
    EXPECT_TRUE(fits->Save(path.c_str())) << PendingMessage();
    EXPECT_EQ(fits->GetProjectData()->titleCount, 255);
}

// A path in a folder that does not exist fails with KALVO_ERR_WRITE and a null path fails too. The
// folder is then checked to be empty, so neither attempt leaves a temporary or partial file.
TEST(DiscProject, UnwritableFileFailsWithoutLeavingPieces)
{
    std::string folder = MakeTempDir();
    Project project;
    EXPECT_FALSE(project->Save((folder + "/missing/p.xml").c_str()));
    EXPECT_EQ(PendingCode(), KALVO_ERR_WRITE);
    EXPECT_EQ(PendingMessage(), "Can't save to file");
    EXPECT_FALSE(project->Save(nullptr));
    EXPECT_EQ(testsupport::ShellOutput("ls -A '" + folder + "'"), "");
}

// Faults in the file's structure (not XML, wrong root, no VMGM, or input refused before parsing)
// give KALVO_ERR_BAD_FILE and Bad Profile File. Faults inside a well-formed file give
// KALVO_ERR_FAILED and name the section being read. The NUL case gives its string an explicit
// length of 32, so the embedded byte and the closing tag are kept.
TEST(DiscProject, BadFilesFailLoadWithTheirReason)
{
    std::string folder = MakeTempDir();
    struct Case {
        const char* name;
        std::string text;
        int32_t code;
        std::string message; // the first line; "%s" stands for the file's path
        std::string why;     // in the line after it: what was wrong and where
    } cases[] = {
        {"not xml", "this is not xml <", KALVO_ERR_BAD_FILE, "Bad Profile File", "is not XML"},
        {"wrong root", "<Project/>", KALVO_ERR_BAD_FILE, "Bad Profile File", "root element is <Project>"},
        {"no VMGM", "<ProjectConfigure>" + std::string(kGoodBase) + "<Title TitleCount=\"0\"/></ProjectConfigure>",
         KALVO_ERR_BAD_FILE, "Bad Profile File", "element <VMGM> is missing"},
        {"no outPutPath", ProjectText("<BaseInfo profilePath=\"\" discLable=\"\" cdRomName=\"\"/>", kGoodVmgm,
                                      "<Title TitleCount=\"0\"/>"),
         KALVO_ERR_FAILED, "can not read base info:%s", "attribute outPutPath of <BaseInfo>"},
        {"MaxRunningTaskNUM 300", ProjectText(R"(<BaseInfo MaxRunningTaskNUM="300" outPutPath="" profilePath="" discLable="" cdRomName=""/>)",
                                              kGoodVmgm, "<Title TitleCount=\"0\"/>"),
         KALVO_ERR_FAILED, "can not read base info:%s", "attribute MaxRunningTaskNUM=\"300\" of <BaseInfo>"},
        {"VMGM without Language", ProjectText(kGoodBase, "<VMGM/>", "<Title TitleCount=\"0\"/>"),
         KALVO_ERR_FAILED, "can not read vmgm:%s", "element <Language> is missing in <VMGM>"},
        {"button without FunDescribe",
         ProjectText(kGoodBase,
                     R"(<VMGM><Language lang="en" pgcCount="1"><MenuPGC cartoonSeix="" seixPath="/m.seix">)"
                     R"(<BtnGroup norPath="" helPath="" selPath="" buttonCount="1"><Button><position/></Button>)"
                     R"(</BtnGroup></MenuPGC></Language></VMGM>)",
                     "<Title TitleCount=\"0\"/>"),
         KALVO_ERR_FAILED, "can not read vmgm:%s", "element <FunDescribe> is missing in <Button>"},
        {"button target 300",
         ProjectText(kGoodBase,
                     R"(<VMGM><Language lang="en" pgcCount="1"><MenuPGC cartoonSeix="" seixPath="/m.seix">)"
                     R"(<BtnGroup norPath="" helPath="" selPath="" buttonCount="1"><Button><position/>)"
                     R"(<FunDescribe function="0" vtsID="300"/></Button></BtnGroup></MenuPGC></Language></VMGM>)",
                     "<Title TitleCount=\"0\"/>"),
         KALVO_ERR_FAILED, "can not read vmgm:%s", "attribute vtsID=\"300\" of <FunDescribe>"},
        {"fewer menu pgcs than counted",
         ProjectText(kGoodBase, R"(<VMGM><Language lang="en" pgcCount="2"/></VMGM>)", "<Title TitleCount=\"0\"/>"),
         KALVO_ERR_FAILED, "can not read vmgm:%s", "holds 0 <MenuPGC> elements, its count says 2"},
        {"TitleCount 3 with two titles",
         ProjectText(kGoodBase, kGoodVmgm, "<Title TitleCount=\"3\">" + OneTitle() + OneTitle() + "</Title>"),
         KALVO_ERR_FAILED, "can not read title", "holds 2 <SubTitle> elements, TitleCount says 3"},
        {"TitleCount 300", ProjectText(kGoodBase, kGoodVmgm, "<Title TitleCount=\"300\"/>"), KALVO_ERR_FAILED,
         "can not read title", "attribute TitleCount=\"300\" of <Title>"},
        {"fewer cells than counted",
         ProjectText(kGoodBase, kGoodVmgm,
                     "<Title TitleCount=\"1\">" + OneTitle(R"(<SourceDescribe cellCount="2" seixPath="/t.seix"><CellStart time="0"/></SourceDescribe>)") +
                         "</Title>"),
         KALVO_ERR_FAILED, "can not read title", "holds 1 <CellStart> elements, its count says 2"},
        {"cellCount 256",
         ProjectText(kGoodBase, kGoodVmgm,
                     "<Title TitleCount=\"1\">" + OneTitle(R"(<SourceDescribe cellCount="256" seixPath="/t.seix"/>)") + "</Title>"),
         KALVO_ERR_FAILED, "can not read title", "attribute cellCount=\"256\""},
        {"a cell time past what the file holds",
         ProjectText(kGoodBase, kGoodVmgm,
                     "<Title TitleCount=\"1\">" + OneTitle(R"(<SourceDescribe cellCount="1" seixPath="/t.seix"><CellStart time="4e37"/></SourceDescribe>)") +
                         "</Title>"),
         KALVO_ERR_FAILED, "can not read title", "attribute time=\"4e37\" of <CellStart>"},
        // Refused before the parser sees them, with the file and the line.
        {"50,000 nested elements",
         "<ProjectConfigure>\n" + Repeated("<a>", 50000) + Repeated("</a>", 50000) + "</ProjectConfigure>",
         KALVO_ERR_BAD_FILE, "Bad Profile File", "bad.xml: line 2: elements nest deeper than 256 levels"},
        {"NUL byte", ProjectText(kGoodBase, kGoodVmgm, std::string("<Title TitleCount=\"0\">\n\0</Title>", 32)),
         KALVO_ERR_BAD_FILE, "Bad Profile File", "bad.xml: line 2: a NUL byte"},
        {"invalid UTF-8", "<ProjectConfigure>\xc3\x28</ProjectConfigure>", KALVO_ERR_BAD_FILE, "Bad Profile File",
         "bad.xml: line 1: bytes that are not UTF-8"},
        {"reference to NUL", "<ProjectConfigure a=\"&#0;\"/>", KALVO_ERR_BAD_FILE, "Bad Profile File",
         "bad.xml: line 1: an '&' that begins no entity"},
        {"bare ampersand", "<ProjectConfigure a=\"Tom & Jerry\"/>", KALVO_ERR_BAD_FILE, "Bad Profile File",
         "line 1: an '&'"},
        {"a value echoed whole",
         ProjectText(R"(<BaseInfo MaxRunningTaskNUM=")" + Repeated("7", 1 << 20) +
                         R"(" outPutPath="" profilePath="" discLable="" cdRomName=""/>)",
                     kGoodVmgm, "<Title TitleCount=\"0\"/>"),
         KALVO_ERR_FAILED, "can not read base info:%s", "(1048576 bytes)\" of <BaseInfo>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = folder + "/bad.xml";
        WriteFile(path, c.text);
        Project project;
        EXPECT_FALSE(project->Load(path.c_str()));
        EXPECT_EQ(PendingCode(), c.code);
        std::string expected = c.message;
        // Only the first %s is replaced, and only in messages that contain one, where it becomes
        // the full path of bad.xml.
        size_t at = expected.find("%s");
        if (at != std::string::npos)
            expected.replace(at, 2, path);
        std::string message = PendingMessage();
        // When there is no newline, find returns npos and substr takes the whole message; the next
        // check reports that case on its own.
        EXPECT_EQ(message.substr(0, message.find('\n')), expected);
        EXPECT_NE(message.find("\n"), std::string::npos) << message;
        // With no newline, npos + 1 wraps to 0, so the reason is searched for in the whole
        // message.
        EXPECT_NE(message.substr(message.find('\n') + 1).find(c.why), std::string::npos) << message.substr(0, 1000);
        // A 1 << 20 byte attribute value must not be echoed whole: its reason ends with (1048576
        // bytes) instead, which keeps the message under this bound.
        EXPECT_LT(message.size(), 1000u);
        // A failed Load on a new project leaves the view null.
        EXPECT_EQ(project->GetProjectData(), nullptr);
    }
    Project project;
    // A missing file gives the system's error text after the path; a null path has a message of
    // its own.
    EXPECT_FALSE(project->Load((folder + "/none.xml").c_str()));
    EXPECT_EQ(PendingMessage(), "Bad Profile File\n" + folder + "/none.xml: No such file or directory");
    EXPECT_FALSE(project->Load(nullptr));
    EXPECT_EQ(PendingMessage(), "The path pointer is illegality");
}

// Missing MaxRunningTaskNUM and CoreCpuCount default to 1, and burnSpeed and FPCNavMode to 0. A
// Title without TitleCount means no titles. outPutPath is still given, since the no outPutPath
// case shows it is required.
TEST(DiscProject, MissingNumbersTakeTheirDefaults)
{
    std::string path = MakeTempDir() + "/p.xml";
    WriteFile(path, ProjectText(R"(<BaseInfo outPutPath="/o" profilePath="" discLable="" cdRomName=""/>)",
                                R"(<VMGM><Language lang="" pgcCount="0"/></VMGM>)", "<Title/>"));
    Project project;
    ASSERT_TRUE(project->Load(path.c_str())) << PendingMessage();
    const DiscProjectData* data = project->GetProjectData();
    EXPECT_EQ(data->MaxRunningTaskNUM, 1);
    EXPECT_EQ(data->CoreCpuCount, 1);
    EXPECT_EQ(data->burnSpeed, 0);
    EXPECT_EQ(data->FPCNavMode, 0u);
    EXPECT_EQ(data->titleCount, 0);
    EXPECT_STREQ(data->outPutPath, "/o");
}

// two.xml holds sample mode 2, and one.xml, written after Clear(), holds a single title. Loading
// one after two must keep nothing of the first file: one title and no VMGM menu pages.
TEST(DiscProject, LoadReplacesEverythingAndAFailedLoadKeepsTheView)
{
    std::string folder = MakeTempDir();
    Project writer;
    samples::FillSample(writer->GetProjectSetter(), 2, "/first");
    ASSERT_TRUE(writer->Save((folder + "/two.xml").c_str()));
    writer->GetProjectSetter()->Clear();
    writer->GetProjectSetter()->AddTitle()->AddTitlePGC()->SetSourcePath("/only.seix");
    ASSERT_TRUE(writer->Save((folder + "/one.xml").c_str()));

    Project project;
    ASSERT_TRUE(project->Load((folder + "/two.xml").c_str()));
    ASSERT_TRUE(project->Load((folder + "/one.xml").c_str()));
    const DiscProjectData* data = project->GetProjectData();
    EXPECT_EQ(data->titleCount, 1);
    EXPECT_EQ(data->vmgmMenuPgcCount, 0);
    EXPECT_STREQ(data->titles[0].titlePgcs[0].seixPath, "/only.seix");

    WriteFile(folder + "/bad.xml", "<ProjectConfigure/>");
    EXPECT_FALSE(project->Load((folder + "/bad.xml").c_str()));
    // A failed Load leaves the previous view in place, with the same pointer and the same
    // contents.
    EXPECT_EQ(project->GetProjectData(), data);
    EXPECT_STREQ(project->GetProjectData()->titles[0].titlePgcs[0].seixPath, "/only.seix");
    // The model is empty after the failure: saving now gives an empty project.
    ASSERT_TRUE(project->Save((folder + "/after.xml").c_str()));
    EXPECT_EQ(project->GetProjectData()->titleCount, 0);
}

// Markup characters, text that looks like character references, a tab and non-ASCII letters must
// be escaped on Save so that xmllint accepts the file, and must come back byte for byte on Load.
TEST(DiscProject, TextsKeepMarkupAndUtf8)
{
    std::string folder = MakeTempDir();
    Project first;
    ISetDiscProject* root = first->GetProjectSetter();
    // Markup, texts like character references, a tab.
    const char* odd = "/vidéos/a&b <\"c\"> &#x41; &#0;\t.seix";
    root->GetBaseInfoSetter()->SetBaseInfo(1, 0, 0, 0, 1, 1, 1, odd, "", "Disc ü", "");
    root->AddTitle()->AddTitlePGC()->SetSourcePath(odd);
    std::string path = folder + "/p.xml";
    ASSERT_TRUE(first->Save(path.c_str()));
    EXPECT_EQ(RunShell("xmllint --noout '" + path + "'"), 0);
    Project second;
    ASSERT_TRUE(second->Load(path.c_str())) << PendingMessage();
    EXPECT_STREQ(second->GetProjectData()->outPutPath, odd);
    EXPECT_STREQ(second->GetProjectData()->discLable, "Disc ü");
    EXPECT_STREQ(second->GetProjectData()->titles[0].titlePgcs[0].seixPath, odd);
}
