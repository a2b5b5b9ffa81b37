// The authoring stage running the real dvdauthor on videos made by ffmpeg
// and menus made by spumux, and running scripted stand-ins for a tool that
// fails or hangs.
#include "cauthor.h"
#include "cdiscproject.h"
#include "dvd_probe.h"
#include "dvd_walk.h"
#include "ostra.h"
#include "project_samples.h"
#include "released.h"
#include "tessar.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

using namespace AVBased;
using testsupport::MakeTempDir;
using testsupport::PathExists;
using testsupport::ReadFile;
using testsupport::RunShell;
using testsupport::ShellOutput;
using testsupport::ShellQuote;
using testsupport::WriteFile;

namespace {

using ProfilePtr = testsupport::Released<IProfile>;

// Loads the NTSC profile file shipped in the program folder and expects the load to succeed.
ProfilePtr NtscProfile()
{
    ProfilePtr profile(CreateProfile());
    EXPECT_TRUE(profile->LoadFromFile((testsupport::ProgramFolder() + "/Profile/NTSC.xml").c_str()));
    return profile;
}

// Returns the pending engine exception's message, or an empty string when there is none, so it can
// be streamed after a failed call.
std::string Pending()
{
    const char* message = GetKalvoException()->GetMessage();
    return message ? message : "";
}

// Short NTSC clips and menus, made once for all tests of this program.
class Media {
public:
    static const Media& Get()
    {
        // The function-local static is built on first use only, so the ffmpeg clips are encoded
        // once per test program and shared by all tests.
        static Media media;
        return media;
    }
    // Members are initialized in declaration order, so `folder` must stay first; every path below
    // is built from it.
    std::string folder = MakeTempDir("media");
    std::string title1 = folder + "/title1.mpg";
    std::string title2 = folder + "/title2.mpg";
    std::string motion = folder + "/motion.mpg";
    std::string background = folder + "/background.mpg";

    // A menu video whose button highlights spumux multiplexed in.
    std::string MakeMenu(const std::string& name, const AVBased::DiscMenuPGC& page) const
    {
        // Builds a PNG with one filled red box per button on a transparent 720x480 frame. It then
        // writes spumux XML that uses that PNG as image, highlight and select, and multiplexes it
        // into the background clip.
        std::string boxes;
        std::string buttons;
        for (int b = 0; b < page.buttonCount; ++b) {
            const DiscButton& r = page.buttons[b];
            boxes += ",drawbox=x=" + std::to_string(r.x0) + ":y=" + std::to_string(r.y0) +
                     ":w=" + std::to_string(r.xd - r.x0) + ":h=" + std::to_string(r.yd - r.y0) +
                     ":color=red@1.0:t=fill";
            buttons += "<button name=\"" + std::to_string(b + 1) + "\" x0=\"" + std::to_string(r.x0) +
                       "\" y0=\"" + std::to_string(r.y0) + "\" x1=\"" + std::to_string(r.xd) + "\" y1=\"" +
                       std::to_string(r.yd) + "\"/>";
        }
        std::string png = folder + "/" + name + ".png";
        std::string xml = folder + "/" + name + ".xml";
        std::string vob = folder + "/" + name + ".vob";
        EXPECT_EQ(RunShell("ffmpeg -v error -y -f lavfi -i 'color=c=black@0.0:s=720x480,format=rgba" + boxes +
                           "' -frames:v 1 " + ShellQuote(png)),
                  0);
        WriteFile(xml, "<subpictures><stream><spu start=\"00:00:00.00\" force=\"yes\" image=\"" + png +
                           "\" highlight=\"" + png + "\" select=\"" + png + "\">" + buttons +
                           "</spu></stream></subpictures>");
        std::string errors = folder + "/" + name + ".err";
        EXPECT_EQ(RunShell("VIDEO_FORMAT=NTSC spumux -m dvd " + ShellQuote(xml) + " < " + ShellQuote(background) + " > " +
                           ShellQuote(vob) + " 2> " + ShellQuote(errors)),
                  0);
        // Spumux must report that it skipped no subtitles, which means the highlight actually
        // landed in the VOB.
        EXPECT_NE(ReadFile(errors).find(" 0 subtitles skipped"), std::string::npos) << ReadFile(errors);
        return vob;
    }

private:
    Media()
    {
        // Every clip gets the same NTSC DVD encoding with 4:3 aspect, stereo audio and a 1500k
        // video bitrate.
        const std::string encode = " -aspect 4:3 -target ntsc-dvd -ac 2 -b:v 1500k ";
        // Title 1 is 3 seconds and title 2 is 2 seconds; the motion and background clips are 1
        // second each.
        MakeClip("testsrc=size=720x480:rate=30000/1001", 3, title1, encode);
        MakeClip("testsrc2=size=720x480:rate=30000/1001", 2, title2, encode);
        MakeClip("smptebars=size=720x480:rate=30000/1001", 1, motion, encode);
        MakeClip("color=c=navy:s=720x480:rate=30000/1001", 1, background, encode);
    }
    static void MakeClip(const std::string& source, int seconds, const std::string& path, const std::string& encode)
    {
        // The second lavfi input adds a 440 Hz sine tone at 48000 Hz, and -t cuts both streams to
        // the given length.
        EXPECT_EQ(RunShell("ffmpeg -v error -y -f lavfi -i " + source + " -f lavfi -i sine=frequency=440:sample_rate=48000 -t " +
                           std::to_string(seconds) + encode + ShellQuote(path)),
                  0);
    }
};

// The sample project saved, checked and loaded back, as the engine reads it.
class SampleJob {
public:
    explicit SampleJob(uint32_t menuMode, const samples::SampleSources& src = samples::SampleSources())
    {
        // The project is filled through the writer, saved, checked by xmllint and loaded into a
        // separate reader. Both views must agree, and the engine is then given the reader's data.
        samples::FillSample(writer_->GetProjectSetter(), menuMode, folder_, src);
        std::string path = folder_ + "/project.xml";
        EXPECT_TRUE(writer_->Save(path.c_str())) << Pending();
        EXPECT_EQ(RunShell("xmllint --noout " + ShellQuote(path)), 0);
        EXPECT_TRUE(reader_->Load(path.c_str())) << Pending();
        std::string why;
        EXPECT_TRUE(samples::SameView(*writer_->GetProjectData(), *reader_->GetProjectData(), &why)) << why;

        const Media& media = Media::Get();
        results_[src.title1] = media.title1;
        results_[src.title2] = media.title2;
        if (!src.mainMotion.empty())
            results_[src.mainMotion] = media.motion;
        const DiscProjectData* data = Data();
        // Menu videos are made only when the loaded project actually has the menu PGC, which
        // depends on the menu mode.
        if (data->vmgmMenuPgcCount > 0)
            results_[src.mainMenu] = media.MakeMenu("main", data->vmgmMenuPgcs[0]);
        // Only the first title's chapter menu gets a video; the chapter button rectangles come
        // from its first menu PGC.
        if (data->titles[0].menuPgcCount > 0)
            results_[src.chapterMenu] = media.MakeMenu("chapters", data->titles[0].menuPgcs[0]);
    }
    ~SampleJob()
    {
        writer_->Release();
        reader_->Release();
    }
    const DiscProjectData* Data() { return reader_->GetProjectData(); }
    ISetDiscProject* Writer() { return writer_->GetProjectSetter(); }
    // Saves the writer's changes and loads them again.
    const DiscProjectData* Reload()
    {
        std::string path = folder_ + "/project.xml";
        EXPECT_TRUE(writer_->Save(path.c_str())) << Pending();
        EXPECT_TRUE(reader_->Load(path.c_str())) << Pending();
        return Data();
    }
    const ConversionResults& Results() const { return results_; }
    // The disc folder does not exist until authoring runs, so the failure tests can check that it
    // is absent afterwards.
    std::string Dest() const { return folder_ + "/DISC"; }

private:
    std::string folder_ = MakeTempDir("job");
    CDiscProject* writer_ = new CDiscProject();
    CDiscProject* reader_ = new CDiscProject();
    ConversionResults results_;
};

// Polls every 50 ms for up to 60 seconds; on timeout it returns the state as it stands, which may
// still be MODULE_RUNNING.
uint32_t WaitForEnd(const CAuthor& author)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (author.Status().state == MODULE_RUNNING && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return author.Status().state;
}

// A stand-in for dvdauthor: it starts the DVD folder named in the XML, then
// runs `rest` (a failure or a hang).
std::string FakeToolFolder(const std::string& rest)
{
    // Blanks, quotes and $ in the program's path reach no shell.
    std::string folder = MakeTempDir("tool $HOME \"q\"");
    std::string script = folder + "/dvdauthor";
    // The script strips "-x" from its first argument to find the XML and reads the dest attribute
    // with sed. It then creates VIDEO_TS with a partial VOB, so cleanup and progress have a real
    // file to act on.
    WriteFile(script, "#!/bin/sh\n"
                      "xml=\"${1#-x}\"\n"
                      "dest=$(sed -n 's/.*dest=\"\\([^\"]*\\)\".*/\\1/p' \"$xml\")\n"
                      "mkdir -p \"$dest/VIDEO_TS\"\n"
                      "echo partial > \"$dest/VIDEO_TS/VTS_01_1.VOB\"\n" +
                          rest + "\n");
    RunShell("chmod +x " + ShellQuote(script));
    // The folder is returned with a trailing slash, as SetToolFolder is always given here.
    return folder + "/";
}

// Buttons per menu PGC (-1 for a PGC without video). dvdauthor appends a
// chapter-menu entry PGC of its own to a title set that has none; it is not
// one the navigation numbered, so it is left out.
std::vector<int> Buttons(std::vector<dvdprobe::MenuPgc> pgcs, bool titleSet)
{
    // An entry equal to kEntryPtt marks a chapter-menu entry PGC.
    const int kEntryPtt = 0x87;
    bool hasPtt = false;
    // Every PGC except the last is checked, so an earlier chapter entry keeps the last one from
    // being dropped.
    for (size_t i = 0; i + 1 < pgcs.size(); ++i)
        hasPtt = hasPtt || pgcs[i].entry == kEntryPtt;
    // The last PGC is dropped only in a title set, only when no earlier PGC is a chapter entry,
    // and only when it is a chapter entry with no cells.
    if (titleSet && !hasPtt && !pgcs.empty() && pgcs.back().entry == kEntryPtt && pgcs.back().cells == 0)
        pgcs.pop_back();
    std::vector<int> out;
    for (const dvdprobe::MenuPgc& pgc : pgcs)
        out.push_back(pgc.cells > 0 ? pgc.buttons : -1);
    return out;
}

} // namespace

// Projects of every menu mode, made through the setters, saved, loaded back
// and authored by the real dvdauthor; the disc is read back with lsdvd and
// libdvdread.
TEST(AuthorRun, SampleProjectsBecomeDiscs)
{
    struct Case {
        uint32_t menuMode;
        std::vector<int> vmgmButtons;     // per menu PGC; -1 for a PGC without video
        std::vector<int> titleSet1Buttons;
        std::vector<int> titleSet2Buttons;
    } cases[] = {
        {0, {-1, -1}, {}, {}},
        {1, {0, 3, -1, -1, -1, -1}, {-1}, {-1}},
        {2, {0, 3, -1, -1, -1, -1}, {-1, 4}, {-1}},
    };
    ProfilePtr profile = NtscProfile();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menuMode);
        SampleJob job(c.menuMode);
        CAuthor author;
        // The final argument is the keep flag that Clear consults.
        ASSERT_TRUE(author.AddTask(job.Data(), job.Results(), profile.get(), job.Dest().c_str(), 1)) << Pending();
        // The XML must be well formed before the tool is started.
        EXPECT_EQ(RunShell("xmllint --noout " + ShellQuote(author.XmlPath())), 0);
        ASSERT_TRUE(author.Start()) << Pending();
        ASSERT_EQ(WaitForEnd(author), MODULE_FINISHED) << ReadFile(author.LogPath());
        // Progress reaches exactly 100 only on a finished stage.
        EXPECT_EQ(author.Status().progress, 100.0);

        std::string listing = ShellOutput("lsdvd " + ShellQuote(job.Dest()) + " 2>/dev/null");
        const std::regex titleLine("Title: \\d+,");
        // Exactly two "Title: N," lines are expected, one per sample title.
        EXPECT_EQ(std::distance(std::sregex_iterator(listing.begin(), listing.end(), titleLine), std::sregex_iterator()),
                  2)
            << listing;
        // Title 1 carries the three chapters at 0, 1 and 2 seconds.
        EXPECT_TRUE(std::regex_search(listing, std::regex("Title: 01, Length: [0-9:.]+ Chapters: 03"))) << listing;
        EXPECT_TRUE(std::regex_search(listing, std::regex("Title: 02, Length: [0-9:.]+ Chapters: 01"))) << listing;

        EXPECT_EQ(dvdprobe::TitleSetCount(job.Dest()), 2);
        // Index 0 is the VMGM, and 1 and 2 are the two title sets.
        EXPECT_EQ(Buttons(dvdprobe::MenuPgcs(job.Dest(), 0), false), c.vmgmButtons);
        EXPECT_EQ(Buttons(dvdprobe::MenuPgcs(job.Dest(), 1), true), c.titleSet1Buttons);
        EXPECT_EQ(Buttons(dvdprobe::MenuPgcs(job.Dest(), 2), true), c.titleSet2Buttons);
        const std::string log = ReadFile(author.LogPath());
        // The log must hold a stderr section from the tool.
        EXPECT_NE(log.find("Stderr:"), std::string::npos);
        // A warning here means the disc differs from what the project asked for
        // (a stray audio stream made libdvdread refuse the menus).
        EXPECT_FALSE(std::regex_search(log, std::regex("^(WARN|ERR):", std::regex::multiline))) << log;
    }
}

namespace {

// Authors `job` and walks the disc with a player's navigation machine.
std::string AuthorAndWalk(SampleJob& job, const std::string& steps)
{
    ProfilePtr profile = NtscProfile();
    CAuthor author;
    // Failures come back as text rather than test failures, so the EXPECT_EQ on the walk shows the
    // reason.
    if (!author.AddTask(job.Data(), job.Results(), profile.get(), job.Dest().c_str(), 1) || !author.Start())
        return "not authored: " + Pending();
    if (WaitForEnd(author) != MODULE_FINISHED)
        return "not authored: " + author.Reason();
    return testsupport::WalkDisc(job.Dest(), steps);
}

void SetNavMode(SampleJob& job, uint32_t menuMode, uint32_t navMode)
{
    // Only the menu mode, the nav mode and the destination vary between calls; Reload is needed so
    // the engine sees the change.
    job.Writer()->GetBaseInfoSetter()->SetBaseInfo(menuMode, 0, navMode, 0, 2, 4, 4, job.Dest().c_str(),
                                                   "/profiles/NTSC.xml", "SAMPLE", "");
    job.Reload();
}

} // namespace

// Every button of the sample discs, pressed on a player, reaches what its
// function says; the remote's menu key returns to the main menu.
TEST(AuthorRun, ButtonsAndMenuKeyWorkOnAPlayer)
{
    const std::string main = "menu vmgm buttons 3";
    const std::string chapters = "menu vts 1 buttons 4";
    struct {
        uint32_t menuMode;
        std::string steps;
        std::string expected;
    } cases[] = {
        {0, "play end end", "play: title 1 chapter 1\nend: title 2 chapter 1\nend: title 1 chapter 1\n"},
        {1, "play press:1 menu press:2 menu press:3 menu",
         "play: " + main + "\npress:1: title 1 chapter 1\nmenu: " + main + "\npress:2: title 2 chapter 1\nmenu: " +
             main + "\npress:3: title 1 chapter 1\nmenu: " + main + "\n"},
        {2, "play press:3 press:1 menu press:3 press:2 menu press:3 press:3 menu press:3 press:4",
         "play: " + main + "\npress:3: " + chapters + "\npress:1: title 1 chapter 1\nmenu: " + main +
             "\npress:3: " + chapters + "\npress:2: title 1 chapter 2\nmenu: " + main + "\npress:3: " + chapters +
             "\npress:3: title 1 chapter 3\nmenu: " + main + "\npress:3: " + chapters + "\npress:4: " + main +
             "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.menuMode);
        SampleJob job(c.menuMode);
        EXPECT_EQ(AuthorAndWalk(job, c.steps), c.expected);
    }
}

// After "back to main menu" (which sets g1) onto a main menu without a motion
// part, the menu key during a title still leads to the main menu; and a
// chapter button on the main menu plays its chapter.
TEST(AuthorRun, MainMenuWithoutMotionAndItsChapterButton)
{
    samples::SampleSources still;
    // An empty motion source leaves the main menu with only its still PGC.
    still.mainMotion = "";
    still.mainChapterButton = 2;
    SampleJob job(2, still);
    const std::string main = "menu vmgm buttons 4";
    // The main menu has four buttons here; button 4 plays title 1 chapter 2, and the menu key
    // still reaches the main menu after the chapter page's button 4 set g1.
    EXPECT_EQ(AuthorAndWalk(job, "play press:3 press:4 press:1 menu press:4 menu"),
              "play: " + main + "\npress:3: menu vts 1 buttons 4\npress:4: " + main +
                  "\npress:1: title 1 chapter 1\nmenu: " + main + "\npress:4: title 1 chapter 2\nmenu: " + main +
                  "\n");
}

// Where a title's end leads, by "navMode".
TEST(AuthorRun, TitleEndsGoWhereNavModeSays)
{
    // The expected main menu is the one with three buttons.
    const std::string main = "menu vmgm buttons 3";
    struct {
        uint32_t navMode;
        std::string expected; // for "play press:1 end end"
    } cases[] = {
        {0, "press:1: title 1 chapter 1\nend: " + main + "\nend: error no title plays\n"},
        {1, "press:1: title 1 chapter 1\nend: title 2 chapter 1\nend: " + main + "\n"},
        {2, "press:1: title 1 chapter 1\nend: title 2 chapter 1\nend: title 1 chapter 1\n"},
        {3, "press:1: title 1 chapter 1\nend: title 1 chapter 1\nend: title 1 chapter 1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.navMode);
        SampleJob job(1);
        SetNavMode(job, 1, c.navMode);
        EXPECT_EQ(AuthorAndWalk(job, "play press:1 end end"), "play: " + main + "\n" + c.expected);
    }
}

TEST(AuthorRun, SourcesAreCheckedBeforeAnythingRuns)
{
    ProfilePtr profile = NtscProfile();
    SampleJob job(1);
    CAuthor author;
    // An empty results map is refused before anything else is checked.
    EXPECT_FALSE(author.AddTask(job.Data(), ConversionResults(), profile.get(), job.Dest().c_str(), 1));
    EXPECT_EQ(Pending(), "War: Author dvd-source list null");

    ConversionResults missing = job.Results();
    missing.erase("/job/title2.seix");
    EXPECT_FALSE(author.AddTask(job.Data(), missing, profile.get(), job.Dest().c_str(), 1));
    EXPECT_EQ(Pending(), "War: Author specify source file=/job/title2.seix not exist");

    ConversionResults empty = job.Results();
    // A source file that exists but is empty fails with a generic call error.
    empty["/job/title2.seix"] = MakeTempDir() + "/empty.mpg";
    WriteFile(empty["/job/title2.seix"], "");
    EXPECT_FALSE(author.AddTask(job.Data(), empty, profile.get(), job.Dest().c_str(), 1));
    EXPECT_EQ(Pending(), "Err: Call function failed");

    SampleJob many(0);
    // The 98 extra titles make 100, as in the description test, and are refused at AddTask.
    for (int i = 0; i < 98; ++i)
        many.Writer()->AddTitle()->AddTitlePGC()->SetSourcePath("/job/title2.seix");
    EXPECT_FALSE(author.AddTask(many.Reload(), many.Results(), profile.get(), many.Dest().c_str(), 1));
    EXPECT_EQ(Pending(), "War: DVD allow max title 99, titleCount=100");

    // A chapter page of a one-chapter title is not built when not optimizing,
    // so its missing video neither counts nor fails.
    SampleJob unbuilt(2);
    ISetDiscTitle* single = unbuilt.Writer()->AddTitle();
    ISetTitlePGC* pgc = single->AddTitlePGC();
    pgc->SetSourcePath("/job/title2.seix");
    pgc->AddCellStart(0);
    // The chapter page points at a seix that has no conversion result.
    single->GetTitleMenuSetter()->AddMenuPGC()->SetMotionSource("", "/job/never-made.seix");
    EXPECT_TRUE(author.AddTask(unbuilt.Reload(), unbuilt.Results(), profile.get(), unbuilt.Dest().c_str(), 1))
        << Pending();

    EXPECT_FALSE(author.AddTask(nullptr, job.Results(), profile.get(), job.Dest().c_str(), 1));
    // A null project pointer is reported as "Bad pointer".
    EXPECT_EQ(Pending(), "Bad pointer");
    // The test expects Start to find the queue empty even after the earlier successful AddTask.
    EXPECT_FALSE(author.Start());
    EXPECT_EQ(Pending(), "War: DVD author task queue null");
    // None of these AddTask calls created the disc folder.
    EXPECT_FALSE(PathExists(job.Dest()));
}

TEST(AuthorRun, MissingToolFailsWithCodeTwoAndWritesNothing)
{
    ProfilePtr profile = NtscProfile();
    SampleJob job(0);
    CAuthor author;
    // The tool folder is empty, so no dvdauthor can be found there.
    author.SetToolFolder(MakeTempDir("no-tool") + "/");
    ASSERT_TRUE(author.AddTask(job.Data(), job.Results(), profile.get(), job.Dest().c_str(), 1)) << Pending();
    ASSERT_TRUE(author.Start());
    EXPECT_EQ(WaitForEnd(author), MODULE_FAILED);
    EXPECT_EQ(author.Status().error, AUTHOR_TOOL_MISSING);
    // A missing tool leaves no destination folder behind.
    EXPECT_FALSE(PathExists(job.Dest()));
}

// A tool that fails, or one killed from outside (the memory killer, say),
// leaves no partial folder, and the reason says which it was.
TEST(AuthorRun, FailingToolLeavesNoPartialFolder)
{
    struct Row {
        const char* tool;
        const char* reason; // the stage's line, then the tool's own words
        const char* logged; // what its log holds of the tool's words
    };
    const Row rows[] = {
        {"echo 'ERR: the disc is broken' >&2; exit 1",
         "Err: Author 0 sub process error\ndvdauthor: ERR: the disc is broken", "ERR: the disc is broken"},
        {"kill -9 $$", "Err: Author 0: dvdauthor was killed by signal 9", "Stderr: \nNULL\n"},
    };
    ProfilePtr profile = NtscProfile();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tool);
        SampleJob job(0);
        CAuthor author;
        // The fake tool creates the destination first, so its absence afterwards shows that the
        // stage removed it.
        author.SetToolFolder(FakeToolFolder(row.tool));
        ASSERT_TRUE(author.AddTask(job.Data(), job.Results(), profile.get(), job.Dest().c_str(), 1)) << Pending();
        ASSERT_TRUE(author.Start());
        EXPECT_EQ(WaitForEnd(author), MODULE_FAILED);
        EXPECT_EQ(author.Status().error, AUTHOR_TOOL_FAILED);
        EXPECT_FALSE(PathExists(job.Dest()));
        EXPECT_EQ(author.Reason(), row.reason);
        EXPECT_NE(ReadFile(author.LogPath()).find(row.logged), std::string::npos);
    }
}

TEST(AuthorRun, AFullDiskIsNamedWithTheFolder)
{
    // A disk of 512 KB, too small for the disc: a memory disk mounted here.
    const std::string disk = MakeTempDir("small-disk");
    // Mounting a tmpfs needs privileges, so the test is skipped where the mount fails.
    if (RunShell("mount -t tmpfs -o size=512k tmpfs " + ShellQuote(disk) + " 2>/dev/null") != 0)
        GTEST_SKIP() << "no right to mount a small disk";
    // The destructor unmounts even when an ASSERT returns early; it is declared only after the
    // mount has succeeded.
    struct Unmount {
        std::string at;
        ~Unmount() { RunShell("umount " + ShellQuote(at)); }
    } unmount{disk};
    ProfilePtr profile = NtscProfile();
    SampleJob job(0);
    CAuthor author;
    const std::string dest = disk + "/DISC";
    ASSERT_TRUE(author.AddTask(job.Data(), job.Results(), profile.get(), dest.c_str(), 1)) << Pending();
    ASSERT_TRUE(author.Start());
    EXPECT_EQ(WaitForEnd(author), MODULE_FAILED);
    // The reason must name both the full disk's mount point and the disc folder that did not fit.
    EXPECT_NE(author.Reason().find("\nThe disk " + disk + " is full: there is no room to write the disc to " + dest),
              std::string::npos)
        << author.Reason();
    EXPECT_FALSE(PathExists(dest));
}

TEST(AuthorRun, ToolOutputIsLoggedAsItArrives)
{
    ProfilePtr profile = NtscProfile();
    SampleJob job(0);
    CAuthor author;
    // The script writes one stderr line and then replaces itself with a 30-second sleep, so the
    // stage stays running.
    author.SetToolFolder(FakeToolFolder("echo 'STAT: working' >&2; exec sleep 30"));
    ASSERT_TRUE(author.AddTask(job.Data(), job.Results(), profile.get(), job.Dest().c_str(), 1)) << Pending();
    ASSERT_TRUE(author.Start());
    // Written while the tool still runs, so a killed job or a full disk at
    // the end cannot lose it.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The log is polled for up to 20 seconds until the line shows up while the tool still runs.
    while (ReadFile(author.LogPath()).find("\nStderr: \nSTAT: working\n") == std::string::npos &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(author.Status().state, MODULE_RUNNING);
    EXPECT_NE(ReadFile(author.LogPath()).find("\nStderr: \nSTAT: working\n"), std::string::npos);
    // Cancel stops the sleeping tool so the test does not wait out the 30 seconds.
    EXPECT_TRUE(author.Cancel());
}

TEST(AuthorRun, CancelStopsTheToolAndRemovesItsFolder)
{
    ProfilePtr profile = NtscProfile();
    SampleJob job(0);
    CAuthor author;
    author.SetToolFolder(FakeToolFolder("exec sleep 30"));
    ASSERT_TRUE(author.AddTask(job.Data(), job.Results(), profile.get(), job.Dest().c_str(), 1)) << Pending();
    ASSERT_TRUE(author.Start());
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waiting for the fake's partial VOB shows that the tool has started writing.
    while (!PathExists(job.Dest() + "/VIDEO_TS/VTS_01_1.VOB") && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The extra 300 ms gives the stage time to poll the folder and see the partial VOB.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(author.Status().progress, 1.0) << "a few bytes of a large source still show 1 percent";
    auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(author.Cancel());
    // Cancel must return within 5 seconds even though the tool would sleep for 30.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    // After the cancel the state reads MODULE_CANCELLING, not failed or finished.
    EXPECT_EQ(author.Status().state, MODULE_CANCELLING);
    EXPECT_FALSE(PathExists(job.Dest()));
    EXPECT_NE(ReadFile(author.LogPath()).find("Force Cancel!\n"), std::string::npos);
}

TEST(AuthorRun, ProgressStaysBelowHundredUntilTheToolEnds)
{
    ProfilePtr profile = NtscProfile();
    SampleJob job(0);
    // Sums the sizes of every result video.
    uint64_t sources = 0;
    for (const auto& [seix, video] : job.Results())
        sources += ReadFile(video).size();
    // Navigation files and padding make a disc larger than its sources.
    const std::string big = std::to_string(2 * sources);
    CAuthor author;
    // The file is written under another name and then moved into VIDEO_TS, so it appears there
    // whole.
    author.SetToolFolder(FakeToolFolder("head -c " + big + " /dev/zero > \"$dest/big\"\n"
                                        "mv \"$dest/big\" \"$dest/VIDEO_TS/VTS_01_2.VOB\"\n"
                                        "exec sleep 30"));
    ASSERT_TRUE(author.AddTask(job.Data(), job.Results(), profile.get(), job.Dest().c_str(), 1)) << Pending();
    ASSERT_TRUE(author.Start());
    const std::string written = job.Dest() + "/VIDEO_TS/VTS_01_2.VOB";
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!PathExists(written) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // While waiting, progress must never rise above 99.
        EXPECT_LE(author.Status().progress, 99.0);
    }
    ASSERT_TRUE(PathExists(written));
    // The stage polls the folder a few times a second; wait for it to see it.
    until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (author.Status().progress < 99.0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(author.Status().state, MODULE_RUNNING);
    // Even with more bytes written than the sources hold, progress stays capped at 99 until the
    // tool ends.
    EXPECT_EQ(author.Status().progress, 99.0);
    EXPECT_TRUE(author.Cancel());
}

TEST(AuthorRun, ExistingDiscIsNeitherExtendedNorRemoved)
{
    ProfilePtr profile = NtscProfile();
    SampleJob job(0);
    // A destination that already holds a user's file must make the stage fail.
    RunShell("mkdir -p " + ShellQuote(job.Dest()));
    WriteFile(job.Dest() + "/keep.txt", "mine");
    CAuthor author;
    ASSERT_TRUE(author.AddTask(job.Data(), job.Results(), profile.get(), job.Dest().c_str(), 1)) << Pending();
    ASSERT_TRUE(author.Start());
    EXPECT_EQ(WaitForEnd(author), MODULE_FAILED);
    EXPECT_EQ(ReadFile(job.Dest() + "/keep.txt"), "mine");
    // The user's file survives, and no VIDEO_TS is added to the folder.
    EXPECT_FALSE(PathExists(job.Dest() + "/VIDEO_TS"));
}

TEST(AuthorRun, LateCancelKeepsTheDiscAndKeepFlagDecidesWhetherClearRemovesIt)
{
    ProfilePtr profile = NtscProfile();
    for (uint8_t keep : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(keep));
        SampleJob job(0);
        CAuthor author;
        ASSERT_TRUE(author.AddTask(job.Data(), job.Results(), profile.get(), job.Dest().c_str(), keep)) << Pending();
        // The XML path is taken before Clear, because Clear removes that file.
        std::string xml = author.XmlPath();
        ASSERT_TRUE(author.Start());
        ASSERT_EQ(WaitForEnd(author), MODULE_FINISHED) << ReadFile(author.LogPath());
        EXPECT_TRUE(PathExists(job.Dest() + "/VIDEO_TS/VIDEO_TS.IFO"));
        // A cancel that comes after the end changes nothing: the creator
        // must still see a finished stage, and the disc stays whole.
        EXPECT_TRUE(author.Cancel());
        EXPECT_EQ(author.Status().state, MODULE_FINISHED);
        EXPECT_TRUE(PathExists(job.Dest() + "/VIDEO_TS/VIDEO_TS.IFO"));
        // Clear removes the disc only when keep is 0, always removes the XML, and resets the state
        // to MODULE_NOT_STARTED.
        author.Clear();
        EXPECT_EQ(PathExists(job.Dest()), keep != 0);
        EXPECT_FALSE(PathExists(xml));
        EXPECT_EQ(author.Status().state, MODULE_NOT_STARTED);
    }
}
