// Whole DVD jobs through the creator: real timelines, the real converter,
// spumux and dvdauthor, read back with lsdvd, ffprobe and libdvdread.
#include "creator_fixtures.h"
#include "cutils.h"
#include "cvantor.h"
#include "dvd_probe.h"
#include "dvd_walk.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <dirent.h>
#include <thread>

using namespace AVBased;
using testsupport::ShellOutput;
using testsupport::ShellQuote;

namespace {

int manager = 0;

// Gives the creator a non-null manager pointer, which its constructor requires.
IAVManager* Manager()
{
    return reinterpret_cast<IAVManager*>(&manager);
}

// Polls the job until it leaves the running state; false on time-out.
bool WaitForEnd(IMastrel* creator, int seconds = 240)
{
    // Checks every 50 ms. It also returns true at once for a job that is not running, such as one
    // that ended or never started. The caller must therefore check the final state itself.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (creator->GetStatus()->state == CREATOR_RUNNING) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The one folder the job made inside the output folder (the DVD folder).
std::string OnlySubfolder(const std::string& folder)
{
    // Returns "" when the folder is missing or holds only dot entries. It returns "(more than
    // one)" when two or more visible entries exist, so callers can tell "nothing made" from
    // "several made".
    std::string found;
    DIR* dir = opendir(folder.c_str());
    while (dir && (true)) {
        dirent* entry = readdir(dir);
        if (!entry)
            break;
        // Skips "." and ".." along with any other name that starts with a dot.
        if (entry->d_name[0] != '.')
            found = found.empty() ? folder + "/" + entry->d_name : "(more than one)";
    }
    if (dir)
        closedir(dir);
    return found;
}

} // namespace

TEST(CreatorJob, MenuModesOneAndTwoBecomeDiscsThatPlay)
{
    // Each menu mode gets its own temporary folder and creator, so the two discs never share
    // output.
    for (uint32_t menuMode : {1u, 2u}) {
        std::string folder = testsupport::MakeTempDir("job");
        samples::SampleSources sources = creatortest::Media().sources;
        // The chapter page shares the main menu's background timeline, yet
        // each page keeps its own buttons.
        if (menuMode == 2)
            sources.chapterMenu = sources.mainMenu;
        std::string project = creatortest::WriteProject(folder, menuMode, 0, "PAL.xml", sources);
        CVantor* creator = new CVantor(Manager());
        ASSERT_TRUE(creator->Create(project.c_str())) << GetKalvoException()->GetMessage();
        ASSERT_TRUE(creator->Start());
        ASSERT_TRUE(WaitForEnd(creator));
        const CreatorStatus* status = creator->GetStatus();
        ASSERT_EQ(status->state, CREATOR_FINISHED) << "stage " << int(status->stage) << " error " << status->error;
        // A finished job reports progress of exactly 100, not just close to it.
        EXPECT_EQ(status->progress, 100.0);
        creator->Release();

        // The job makes a single DVD folder inside "out". lsdvd reads the VIDEO_TS structure from
        // there.
        std::string disc = OnlySubfolder(folder + "/out");
        std::string listing = ShellOutput("lsdvd " + ShellQuote(disc) + " 2>/dev/null");
        // The sample's first title runs 3 s with three chapters and the second runs 2 s. Both menu
        // modes must give the same titles.
        EXPECT_NE(listing.find("Title: 01, Length: 00:00:03"), std::string::npos) << listing;
        EXPECT_NE(listing.find("Chapters: 03"), std::string::npos) << listing;
        EXPECT_NE(listing.find("Title: 02, Length: 00:00:02"), std::string::npos) << listing;

        // VIDEO_TS.VOB holds the main-menu video. It must carry a subpicture stream for the
        // buttons and PAL-sized 720x576 MPEG-2 pictures.
        std::string menuVob = disc + "/VIDEO_TS/VIDEO_TS.VOB";
        std::string streams = ShellOutput("ffprobe -v error -show_entries stream=codec_name,width,height -of csv=p=0 " +
                                          ShellQuote(menuVob));
        EXPECT_NE(streams.find("dvd_subtitle"), std::string::npos) << streams;
        EXPECT_NE(streams.find("mpeg2video,720,576"), std::string::npos) << streams;
        // Menu program chains are read back per domain: 0 for the main menu and 1 for title set 1.
        std::vector<dvdprobe::MenuPgc> vmgm = dvdprobe::MenuPgcs(disc, 0);
        // The motion background plays first, then the page with its buttons.
        ASSERT_GE(vmgm.size(), 2u);
        EXPECT_EQ(vmgm[0].buttons, 0);
        EXPECT_EQ(vmgm[1].buttons, 3);
        if (menuMode == 2) {
            std::vector<dvdprobe::MenuPgc> chapters = dvdprobe::MenuPgcs(disc, 1);
            ASSERT_GE(chapters.size(), 2u);
            // Four chapter-page buttons: three chapters and the way back, which the walk shows as
            // press:4 returning to the main menu.
            EXPECT_EQ(chapters[1].buttons, 4);
        }
        // Every button on a player: play title 1 and 2, the title menu of
        // title 1 (its chapter page in mode 2), its chapters and the way
        // back; the menu key during a title returns to the main menu.
        const std::string main = "menu vmgm buttons 3";
        // The script alternates actions and button presses. In mode 1, for example, "play" lands
        // on the main menu with 3 buttons, and "press:1" starts title 1 at chapter 1. "menu"
        // returns to the main menu, and "end" lets title 2 run out and fall back to that menu.
        std::string walk = testsupport::WalkDisc(disc, menuMode == 1 ? "play press:1 menu press:2 end press:3 menu"
                                                                     : "play press:2 menu press:3 press:1 menu press:3 "
                                                                       "press:3 end press:3 press:4 press:3 press:2 menu");
        if (menuMode == 1)
            EXPECT_EQ(walk, "play: " + main + "\npress:1: title 1 chapter 1\nmenu: " + main +
                                "\npress:2: title 2 chapter 1\nend: " + main + "\npress:3: title 1 chapter 1\nmenu: " +
                                main + "\n");
        else
            EXPECT_EQ(walk, "play: " + main + "\npress:2: title 2 chapter 1\nmenu: " + main +
                                "\npress:3: menu vts 1 buttons 4\npress:1: title 1 chapter 1\nmenu: " + main +
                                "\npress:3: menu vts 1 buttons 4\npress:3: title 1 chapter 3\nend: " + main +
                                "\npress:3: menu vts 1 buttons 4\npress:4: " + main +
                                "\npress:3: menu vts 1 buttons 4\npress:2: title 1 chapter 2\nmenu: " + main + "\n");
    }
    // The logs are checked once, after both discs have been made. The spumux log must hold a line
    // reading "Spumux 1".
    std::string logs = GetLogFolder();
    EXPECT_TRUE(testsupport::PathExists(logs + "author.log"));
    EXPECT_NE(testsupport::ReadFile(logs + "spumux.log").find("\nSpumux 1\n"), std::string::npos);
}

TEST(CreatorJob, NtscProfileGivesNtscPictures)
{
    std::string folder = testsupport::MakeTempDir("ntsc");
    // Menu mode 0 keeps the job to titles only, which is all this test needs to check the picture
    // standard.
    std::string project = creatortest::WriteProject(folder, 0, 0, "NTSC.xml");
    CVantor* creator = new CVantor(Manager());
    ASSERT_TRUE(creator->Create(project.c_str())) << GetKalvoException()->GetMessage();
    ASSERT_TRUE(creator->Start());
    ASSERT_TRUE(WaitForEnd(creator));
    EXPECT_EQ(creator->GetStatus()->state, CREATOR_FINISHED) << creator->GetStatus()->error;
    // A cancel after the end marks the job cancelled but takes nothing away.
    EXPECT_TRUE(creator->Cancel());
    EXPECT_EQ(creator->GetStatus()->state, CREATOR_CANCELLED);
    creator->Release();
    std::string disc = OnlySubfolder(folder + "/out");
    std::string streams = ShellOutput("ffprobe -v error -select_streams v -show_entries stream=width,height,r_frame_rate "
                                      "-of csv=p=0 " + ShellQuote(disc + "/VIDEO_TS/VTS_01_1.VOB"));
    // rfind at position 0 tests for a prefix: the first video stream must be 720x480 at 30000/1001
    // frames per second.
    EXPECT_EQ(streams.rfind("720,480,30000/1001", 0), 0u) << streams;
}

TEST(CreatorJob, CancelDuringConversionLeavesNoVideo)
{
    std::string folder = testsupport::MakeTempDir("cancel");
    std::string project = creatortest::WriteProject(folder, 1, 0, "PAL.xml");
    CVantor* creator = new CVantor(Manager());
    ASSERT_TRUE(creator->Create(project.c_str())) << GetKalvoException()->GetMessage();
    // The engine's temporary folder is read before Start so the test can check after Release that
    // the whole folder is gone.
    std::string temp = GetEngineTempFolder();
    ASSERT_TRUE(creator->Start());
    // Stage 1 is the conversion. The loop also stops if the job ends before reaching it.
    while (creator->GetStatus()->stage != 1 && creator->GetStatus()->state == CREATOR_RUNNING)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(creator->Cancel());
    EXPECT_EQ(creator->GetStatus()->state, CREATOR_CANCELLED);
    // Converted video must not be left anywhere under the job folder, not even in "out".
    std::string mpgs = ShellOutput("find " + ShellQuote(folder) + " -name '*.mpg'");
    EXPECT_EQ(mpgs, "");
    creator->Release();
    EXPECT_FALSE(testsupport::PathExists(temp));
    EXPECT_EQ(OnlySubfolder(folder + "/out"), "");
}

TEST(CreatorJob, BrokenMediaFailsTheirStageAndLeavesNothing)
{
    const creatortest::JobMedia& media = creatortest::Media();
    enum Broken { kTitleVideo, kMenuTimeline, kMenuPicture };
    struct {
        const char* name;
        Broken broken;
        uint8_t stage;
        uint16_t error;
        const char* reason; // the creator's line, then the stage's own
    } cases[] = {
        {"corrupt title video", kTitleVideo, 1, 3,
         "Err: Vantor video-converter moudle task error\nErr: Video Converter 1 tasked error\n"
         "the converter could not convert "},
        {"corrupt menu video", kMenuTimeline, 2, 4,
         "Err: Vantor video-converter moudle error\nErr: Spumux menu converter 1 task failed\n"
         "the converter could not convert "},
        {"menu picture spumux cannot read", kMenuPicture, 2, 4,
         "Err: Vantor video-converter moudle error\nErr: Spumux menu spumux 1 task failed\nspumux: "},
    };
    // Each case breaks one source in a fresh folder and keeps the shared media for everything
    // else.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string folder = testsupport::MakeTempDir("broken");
        samples::SampleSources sources = media.sources;
        // 4096 bytes of 'x' are neither an image nor a video. The name is .png for the picture
        // case and .mp4 for the two video cases.
        std::string garbage = folder + (c.broken == kMenuPicture ? "/broken.png" : "/broken.mp4");
        testsupport::WriteFile(garbage, std::string(4096, 'x'));
        // A one-clip timeline pointing at the garbage file. It replaces either the second title's
        // timeline or the main menu's timeline.
        std::string timeline = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<seix version=\"1\" type=\"0\">"
                               "<segment><clip via=\"11\" src=\"" + garbage +
                               "\" start=\"0\" end=\"-1\" /></segment></seix>\n";
        if (c.broken == kTitleVideo) {
            sources.title2 = folder + "/title2.seix";
            testsupport::WriteFile(sources.title2, timeline);
        } else if (c.broken == kMenuTimeline) {
            sources.mainMenu = folder + "/main.seix";
            testsupport::WriteFile(sources.mainMenu, timeline);
        } else {
            sources.picture = garbage;
        }
        std::string project = creatortest::WriteProject(folder, 1, 0, "PAL.xml", sources);
        CVantor* creator = new CVantor(Manager());
        // Create accepts every case: the broken file exists, and its content is only read once the
        // stage runs.
        ASSERT_TRUE(creator->Create(project.c_str())) << GetKalvoException()->GetMessage();
        ASSERT_TRUE(creator->Start());
        ASSERT_TRUE(WaitForEnd(creator));
        EXPECT_EQ(creator->GetStatus()->state, CREATOR_FAILED);
        EXPECT_EQ(creator->GetStatus()->stage, c.stage);
        EXPECT_EQ(creator->GetStatus()->error, c.error);
        std::string reason = GetKalvoException()->GetMessage();
        // The reason must start with the creator's lines, and the stage's own cause must follow
        // them.
        EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
        EXPECT_GT(reason.size(), strlen(c.reason)) << "the stage's cause follows";
        if (c.broken == kTitleVideo) { // the converter's own words name the broken file
            EXPECT_NE(reason.find(garbage), std::string::npos) << reason;
        }
        creator->Release();
        // A failed job must leave no DVD folder and no converted or authored video behind.
        EXPECT_EQ(OnlySubfolder(folder + "/out"), "");
        EXPECT_EQ(ShellOutput("find " + ShellQuote(folder) + " -name '*.mpg' -o -name '*.vob'"), "");
    }
}

TEST(CreatorJob, CancelInMenuAndAuthoringStages)
{
    // Stage 2 builds the menus and stage 3 authors the disc. Each is tried up to five times.
    for (uint8_t stage : {2, 3}) {
        SCOPED_TRACE(int(stage));
        // A loaded machine can run a short stage to its end between two looks:
        // such a try proves nothing, so it is made again.
        bool caught = false;
        for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
            std::string folder = testsupport::MakeTempDir("cancel later");
            std::string project = creatortest::WriteProject(folder, 2, 0, "PAL.xml");
            CVantor* creator = new CVantor(Manager());
            ASSERT_TRUE(creator->Create(project.c_str()));
            ASSERT_TRUE(creator->Start());
            // Checks every 2 ms until the job reaches the target stage or stops running.
            while (creator->GetStatus()->stage < stage && creator->GetStatus()->state == CREATOR_RUNNING)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            // If the job ended, or jumped past the stage between two checks, this try is dropped
            // and a new job is made.
            if (creator->GetStatus()->state != CREATOR_RUNNING || creator->GetStatus()->stage != stage) {
                creator->Release();
                continue;
            }
            ASSERT_TRUE(creator->Cancel());
            uint8_t state = creator->GetStatus()->state;
            creator->Release();
            // Only the authoring stage may finish despite the cancel. The disc it made must then
            // remain.
            if (state == CREATOR_FINISHED) {
                // The last stage ended before the cancel reached it: the job
                // says so and keeps its whole disc.
                EXPECT_EQ(stage, STAGE_AUTHOR);
                EXPECT_NE(OnlySubfolder(folder + "/out"), "");
                continue;
            }
            caught = true;
            EXPECT_EQ(state, CREATOR_CANCELLED);
            // A job cancelled in either stage must leave no DVD folder and no video files in any
            // case.
            EXPECT_EQ(OnlySubfolder(folder + "/out"), "");
            EXPECT_EQ(ShellOutput("find " + ShellQuote(folder) + " -name '*.mpg' -o -name '*.vob' -o -name '*.VOB'"), "");
        }
        EXPECT_TRUE(caught) << "the stage never ran long enough to be cancelled";
    }
}
