// dvdstudio-headless as a script runs it: every failure ends, in a bounded
// time, with status 1 and a line naming its cause; a success ends with 0.
// After a failure the failure box is answered and the progress dialog, which
// waits for the user to close it, is closed; the program prints the message
// and this run's reasons from the engine.
#include "dvd_titles.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>

using namespace testsupport;

namespace {

std::string Clip(const std::string& folder)
{
    const std::string clip = folder + "/clip.mkv";
    EXPECT_EQ(RunShell("ffmpeg -nostdin -y -loglevel error -f lavfi -i testsrc2=size=320x240:rate=25 -f lavfi "
                       "-i sine=frequency=440:sample_rate=48000 -t 6 -c:v mpeg4 -q:v 6 -c:a aac " +
                       ShellQuote(clip)),
              0);
    return clip;
}

struct Ended {
    std::string printed;
    int status = -1;
    double seconds = 0;
};

// The program run in `folder` as a new user's first run, its arguments
// already quoted, by `script`: shell lines in which `run` runs it (its
// output goes to "$printed") and whose last status is the result. A hang
// ends at `limit` seconds (status 124), long before ctest's time-out. The
// log it shares already holds another process's failure of minutes before,
// which is none of this run's reasons.
Ended Headless(const std::string& folder, const std::string& arguments, int limit, const std::string& script = "run",
               const std::string& environment = "")
{
    EXPECT_EQ(RunShell("mkdir -p " + ShellQuote(folder + "/runtime") + " " + ShellQuote(folder + "/log") +
                       " && chmod 700 " + ShellQuote(folder + "/runtime")),
              0);
    WriteFile(folder + "/log/Tallowbay dvdstudio.log",
              "2026-01-01 10:00:00.000 [1] [ERROR] cdiscburnner.cpp:444 Err: an earlier run's failure\n"
              "War: its second line\n");
    WriteFile(folder + "/run.sh",
              "cd " + ShellQuote(folder) + "\nprinted=" + ShellQuote(folder + "/printed") + "\nrun() {\n  env HOME=" +
                  ShellQuote(folder) + " XDG_CONFIG_HOME=" + ShellQuote(folder + "/config") + " XDG_RUNTIME_DIR=" +
                  ShellQuote(folder + "/runtime") + " DVDSTUDIO_LOG_DIR=" + ShellQuote(folder + "/log") +
                  " QT_QPA_PLATFORM=offscreen " + environment + " timeout " +
                  std::to_string(limit) + " " + ShellQuote(ProgramFolder() + "/dvdstudio-headless") + " " +
                  arguments + " >\"$printed\" 2>&1\n}\n" + script + "\necho exit=$? >>\"$printed\"\n");
    const auto start = std::chrono::steady_clock::now();
    RunShell("sh " + ShellQuote(folder + "/run.sh"));
    Ended ended;
    ended.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ended.printed = ReadFile(folder + "/printed");
    std::smatch status;
    if (std::regex_search(ended.printed, status, std::regex("exit=(\\d+)\\n$")))
        ended.status = std::stoi(status[1]);
    EXPECT_EQ(ended.printed.find("an earlier run"), std::string::npos) << ended.printed;
    EXPECT_EQ(ended.printed.find("its second line"), std::string::npos) << ended.printed;
    return ended;
}

// The share of vivid pixels (the test pattern's bars) in the first picture
// of a VOB: the menu's title frame shows the title's own pictures.
double VividShare(const std::string& vob)
{
    const std::string rgb =
        ShellOutput("ffmpeg -nostdin -loglevel error -i " + ShellQuote(vob) + " -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
    size_t vivid = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        const auto [low, high] = std::minmax({uint8_t(rgb[i]), uint8_t(rgb[i + 1]), uint8_t(rgb[i + 2])});
        vivid += high > 150 && high - low > 150;
    }
    return rgb.empty() ? 0 : 3.0 * double(vivid) / double(rgb.size());
}

} // namespace

TEST(Headless, AFailedOutputEndsWithTheMessageAndTheReason)
{
    // The disk is "full": a file-size limit (which the program survives)
    // makes the title's encoding fail.
    const std::string folder = MakeTempDir("headless failure");
    const std::string clip = Clip(folder);
    const Ended ended = Headless(folder, "out " + ShellQuote(clip) + " --no-iso", 300, "(ulimit -f 1024; run)");
    EXPECT_EQ(ended.status, 1) << ended.printed;
    EXPECT_NE(ended.printed.find("dvdstudio-headless: the output failed: Video Convertion error"), std::string::npos)
        << ended.printed;
    EXPECT_NE(ended.printed.find("dvdstudio-headless: reason: "), std::string::npos) << ended.printed;
    EXPECT_NE(ended.printed.find("File too large"), std::string::npos) << ended.printed;
}

// A pipe named like a clip would hold the import in open() for good: it is
// refused at once, named in the import's report, and the run ends.
TEST(Headless, APipeNamedLikeAClipIsRefusedByName)
{
    const std::string folder = MakeTempDir("headless pipe");
    ASSERT_EQ(RunShell("mkfifo " + ShellQuote(folder + "/pipe.mp4")), 0);
    const Ended ended = Headless(folder, "out " + ShellQuote(folder + "/pipe.mp4") + " --no-iso", 120);
    EXPECT_EQ(ended.status, 1) << ended.printed;
    EXPECT_NE(ended.printed.find("can not import the following 1 files so far : \n\"pipe.mp4\""), std::string::npos)
        << ended.printed;
}

// --burn: the output's folder burnt by Quick Burn onto a simulated DVD-R.
// A write the drive fails ends the run with the drive's answer, instead of
// leaving the failed burn's progress dialog open for a Close nobody presses;
// a good burn ends with 0 and the disc holds the folder's titles.
TEST(Headless, ABurnEndsWithItsResult)
{
    struct Row {
        const char* name;
        const char* fault; // quillon-tool sim-fault arguments, or none
        int status;
        std::vector<std::string> printed;
    };
    const Row rows[] = {
        {"good disc", nullptr, 0, {"burning "}},
        {"write error",
         "write-error --op 2A --skip 20",
         1,
         {"dvdstudio-headless: the burn failed: ", "Burn disc error", "MEDIUM ERROR"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string folder = MakeTempDir(std::string("headless burn ") + row.name);
        const std::string drive = folder + "/drive";
        const std::string tool = ShellQuote(ProgramFolder() + "/quillon-tool");
        ASSERT_EQ(RunShell(tool + " sim-create " + ShellQuote(drive) + " --media dvd-r >/dev/null"), 0);
        if (row.fault) {
            ASSERT_EQ(RunShell(tool + " sim-fault " + ShellQuote(drive) + " " + row.fault + " >/dev/null"), 0);
        }
        const Ended ended = Headless(folder, "out " + ShellQuote(Clip(folder)) + " --no-iso --burn " + ShellQuote(drive),
                                     600, "run", "QUILLON_SIM_DRIVES=" + ShellQuote(drive));
        EXPECT_EQ(ended.status, row.status) << ended.printed;
        // Import, output and burn of a 6-second clip, on a loaded machine.
        EXPECT_LT(ended.seconds, 240) << ended.printed;
        for (const std::string& text : row.printed)
            EXPECT_NE(ended.printed.find(text), std::string::npos) << text << "\n" << ended.printed;
        if (row.status == 0) {
            std::smatch made;
            ASSERT_TRUE(std::regex_search(ended.printed, made, std::regex("VIDEO_TS: (.*)\\n"))) << ended.printed;
            const std::string titles = DvdTitlesOf(made[1].str());
            EXPECT_NE(titles.find("Title:"), std::string::npos) << titles;
            EXPECT_EQ(DvdTitlesOf(drive + "/medium.img"), titles);
        }
    }
}

// The clip renamed away once the output runs (its project is written): the
// output read it as it was checked, so the main menu's title frame shows it,
// rather than an empty frame over an "Output task complete".
TEST(Headless, ASourceRenamedWhileTheOutputRunsStillReachesTheDisc)
{
    const std::string folder = MakeTempDir("headless renamed");
    const std::string clip = Clip(folder);
    const Ended ended =
        Headless(folder, "out " + ShellQuote(clip) + " --no-iso", 600,
                 "run & pid=$!\n"
                 "i=0; until grep -qs outPutPath runtime/dvdstudio-headless/*.xml || [ $i -gt 1200 ]; do\n"
                 "  sleep 0.1; i=$((i + 1)); done\n"
                 "mv clip.mkv clip-renamed.mkv\n"
                 "wait $pid");
    ASSERT_EQ(ended.status, 0) << ended.printed;
    EXPECT_TRUE(PathExists(folder + "/clip-renamed.mkv"));
    EXPECT_NE(ended.printed.find("message: Output task complete"), std::string::npos) << ended.printed;
    std::smatch made;
    ASSERT_TRUE(std::regex_search(ended.printed, made, std::regex("VIDEO_TS: (.*)\\n"))) << ended.printed;
    // The bars fill a tenth of the menu; an empty frame shows none.
    EXPECT_GT(VividShare(made[1].str() + "/VIDEO_TS.VOB"), 0.05);
}

// A source cut short, rewritten or touched in place while the output runs:
// the held file keeps its descriptor but not what it held, so the output
// fails, naming the file and what to do, at whichever stage the change
// came; no disc is called done. The stage is waited for by what the program
// has read and written, not by time: the title's stream in the engine's job
// folder is written whole once the title is encoded.
TEST(Headless, ASourceChangedInPlaceWhileTheOutputRunsFailsNamingIt)
{
    // Waits (up to 10 minutes) until `test` holds. `reading N`: the program
    // reads lp.mp4 past byte N on a descriptor of its own.
    const auto when = [](const std::string& test) {
        return "reading() {\n"
               "  for p in $(pgrep -f dvdstudio-headless); do\n"
               "    [ \"$(readlink /proc/$p/cwd)\" = \"$PWD\" ] || continue\n"
               "    for f in /proc/$p/fd/*; do\n"
               "      [ \"$(readlink $f)\" = \"$PWD/lp.mp4\" ] || continue\n"
               "      pos=$(awk '/^pos:/{print $2}' /proc/$p/fdinfo/${f##*/} 2>/dev/null)\n"
               "      [ \"${pos:-0}\" -gt $1 ] && return 0\n"
               "    done\n"
               "  done\n"
               "  return 1\n"
               "}\n"
               "i=0; until { " +
               test + "; } 2>/dev/null || [ $i -gt 6000 ]; do sleep 0.1; i=$((i + 1)); done\n";
    };
    const std::string projectWritten = when("grep -qs outPutPath runtime/dvdstudio-headless/*.xml");
    const std::string titleEncoding = when("reading 1500000 && [ -z \"$(find tmp -name '*.mpg' -size +0)\" ]");
    // A second stream, the first menu's, once the title's is whole.
    const std::string menusMade = when("[ \"$(find tmp -name '*.mpg' -size +0 | wc -l)\" -ge 2 ]");
    struct Row {
        const char* name;
        std::string wait;
        const char* change;
        const char* step; // the step the box says failed
    };
    const Row rows[] = {
        {"cut before its title is encoded", projectWritten, "truncate -s 300000 lp.mp4", "Creating Titles"},
        {"cut while its title is encoded", titleEncoding, "truncate -s 300000 lp.mp4", "Creating Titles"},
        {"cut while the menus are made", menusMade, "truncate -s 300000 lp.mp4", "Creating Menus"},
        {"replaced in place by a shorter clip", titleEncoding, "cat clip.mp4 >lp.mp4", "Creating Titles"},
        // Its content may be the same, but only reading it all again could
        // tell; a disc called done must hold what was checked.
        {"touched only", titleEncoding, "touch lp.mp4", "Creating Titles"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string folder = MakeTempDir(std::string("headless changed ") + row.name);
        ASSERT_EQ(RunShell("cd " + ShellQuote(folder) +
                           " && mkdir tmp && ffmpeg -nostdin -y -loglevel error -f lavfi -i "
                           "testsrc2=size=720x1280:rate=30 -f lavfi -i sine=frequency=440:sample_rate=48000 -t 12 "
                           "-c:v libx264 -preset veryfast -c:a aac lp.mp4 && ffmpeg -nostdin -y -loglevel error "
                           "-f lavfi -i testsrc2=size=320x240:rate=25 -t 3 -c:v mpeg4 clip.mp4"),
                  0);
        const Ended ended = Headless(folder, "out clip.mp4 lp.mp4 --no-iso", 600,
                                     "run & pid=$!\n" + row.wait + row.change + "\nwait $pid",
                                     "TMPDIR=" + ShellQuote(folder + "/tmp"));
        EXPECT_EQ(ended.status, 1) << ended.printed;
        EXPECT_NE(ended.printed.find(std::string("Failed at: ") + row.step + "\n"), std::string::npos)
            << ended.printed;
        EXPECT_NE(ended.printed.find("The file lp.mp4 was cut short or changed while the disc was being made.\n"
                                     "Put the file back as it was, or import it again, then start the output "
                                     "again."),
                  std::string::npos)
            << ended.printed;
        EXPECT_NE(ended.printed.find("The file '" + folder + "/lp.mp4' was "), std::string::npos) << ended.printed;
        EXPECT_EQ(ended.printed.find("Output task complete"), std::string::npos) << ended.printed;
        EXPECT_EQ(ShellOutput("find " + ShellQuote(folder + "/out") + " -name VIDEO_TS.IFO"), "") << ended.printed;
    }
}
