// dvdstudio-headless as users start it: its command line answers as
// dvdstudio's does, and two runs at once under one login (one runtime
// folder) each make their disc.
#include "dvd_titles.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

using namespace testsupport;

namespace {

struct Ended {
    std::string out;
    std::string err;
    int status = -1;
};

// The program with `arguments` (already quoted) in `folder`'s private world.
Ended RunHeadless(const std::string& folder, const std::string& arguments, const std::string& environment = "")
{
    RunShell("mkdir -p " + ShellQuote(folder + "/runtime") + " && chmod 700 " + ShellQuote(folder + "/runtime"));
    Ended ended;
    ended.status = RunShell("cd " + ShellQuote(folder) + " && env HOME=" + ShellQuote(folder) +
                            " XDG_CONFIG_HOME=" + ShellQuote(folder + "/config") + " XDG_RUNTIME_DIR=" +
                            ShellQuote(folder + "/runtime") + " DVDSTUDIO_LOG_DIR=" + ShellQuote(folder + "/log") +
                            " QT_QPA_PLATFORM=offscreen " + environment + " timeout 120 " +
                            ShellQuote(ProgramFolder() + "/dvdstudio-headless") + " " + arguments +
                            " >out.txt 2>err.txt");
    ended.out = ReadFile(folder + "/out.txt");
    ended.err = ReadFile(folder + "/err.txt");
    return ended;
}

} // namespace

// Help and version wherever they stand, on standard output with 0; a wrong
// command line in dvdstudio's words, with 2; a display plugin without a
// screen in one line, with 1, before any window.
TEST(Headless, TheCommandLineAnswersAsTheProgramDoes)
{
    const std::string folder = MakeTempDir("headless command line");
    const struct Row {
        const char* name;
        std::string arguments;
        std::string environment;
        int status;
        std::string out; // how standard output starts
        std::string err; // how standard error starts
    } rows[] = {
        {"help", "--help", "", 0, "Usage: dvdstudio-headless OUT_FOLDER FILE...", ""},
        {"-h after files", "out a.mkv -h", "", 0, "Usage: dvdstudio-headless", ""},
        {"version", "--version", "", 0, "dvdstudio-headless " DVDSTUDIO_VERSION "\n", ""},
        {"-v", "-v", "", 0, "dvdstudio-headless " DVDSTUDIO_VERSION "\n", ""},
        {"--burn without a drive", "out a.mkv --burn", "", 2, "",
         "dvdstudio-headless: option '--burn' needs a drive\nTry 'dvdstudio-headless --help'.\n"},
        {"--burn to a drive that is not there", "out a.mkv --burn /nowhere/sr9", "", 1, "",
         "dvdstudio-headless: the drive /nowhere/sr9 does not exist; nothing was made\n"},
        {"--label without a text", "out a.mkv --label", "", 2, "",
         "dvdstudio-headless: option '--label' needs a text\nTry 'dvdstudio-headless --help'.\n"},
        {"unknown option", "out a.mkv --bogus", "", 2, "",
         "dvdstudio-headless: unknown option '--bogus'\nTry 'dvdstudio-headless --help'.\n"},
        {"no files", "out", "", 2, "", "usage: dvdstudio-headless OUT_FOLDER FILE..."},
        {"linuxfb without a framebuffer", "out a.mkv", "QT_QPA_PLATFORM=linuxfb:fb=/dev/fb9", 1, "",
         "dvdstudio-headless: the display plugin \"linuxfb\" has no screen"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.name == std::string("linuxfb without a framebuffer") && PathExists("/dev/fb9"))
            continue;
        const Ended ended = RunHeadless(folder, row.arguments, row.environment);
        EXPECT_EQ(ended.status, row.status) << ended.err;
        EXPECT_EQ(ended.out.substr(0, row.out.size()), row.out) << ended.out;
        EXPECT_EQ(ended.err.substr(0, row.err.size()), row.err) << ended.err;
        if (row.out.empty()) {
            EXPECT_EQ(ended.out, "");
        }
        if (row.err.empty()) {
            EXPECT_EQ(ended.err, "");
        }
        if (row.status == 1) { // one line
            EXPECT_EQ(std::count(ended.err.begin(), ended.err.end(), '\n'), 1) << ended.err;
        }
    }
}

// Two runs started a moment apart under the same runtime folder, as two
// scripts of one user: neither clears the other's working files, both end
// with 0 and a disc of their clip, and neither leaves files behind.
TEST(Headless, TwoRunsAtOnceEachMakeTheirDisc)
{
    const std::string folder = MakeTempDir("headless two runs");
    ASSERT_EQ(RunShell("cd " + ShellQuote(folder) +
                       " && ffmpeg -nostdin -y -loglevel error -f lavfi -i testsrc2=size=320x240:rate=25 -f lavfi "
                       "-i sine=frequency=440:sample_rate=48000 -t 6 -c:v mpeg4 -q:v 6 -c:a aac clip.mkv"),
              0);
    const std::string program = ShellQuote(ProgramFolder() + "/dvdstudio-headless");
    // The second starts once the first has its working files.
    const std::string script =
        "cd " + ShellQuote(folder) +
        " && mkdir -p runtime && chmod 700 runtime\n"
        "export HOME=$PWD XDG_CONFIG_HOME=$PWD/config XDG_RUNTIME_DIR=$PWD/runtime DVDSTUDIO_LOG_DIR=$PWD/log "
        "QT_QPA_PLATFORM=offscreen\n"
        "timeout 600 " + program + " one clip.mkv --no-iso >one.txt 2>&1 & first=$!\n"
        "i=0; until ls runtime/dvdstudio-headless/run-*/*.xml >/dev/null 2>&1 || [ $i -gt 1200 ]; do\n"
        "  sleep 0.1; i=$((i + 1)); done\n"
        "timeout 600 " + program + " two clip.mkv --no-iso >two.txt 2>&1; second=$?\n"
        "wait $first; echo \"first=$? second=$second\"";
    const std::string said = ShellOutput(script);
    const std::string one = ReadFile(folder + "/one.txt"), two = ReadFile(folder + "/two.txt");
    EXPECT_EQ(said, "first=0 second=0\n") << one << "\n----\n" << two;
    for (const std::string& printed : {one, two}) {
        std::smatch made;
        ASSERT_TRUE(std::regex_search(printed, made, std::regex("VIDEO_TS: (.*)\\n"))) << printed;
        EXPECT_NE(DvdTitlesOf(made[1].str()).find("Title:"), std::string::npos);
    }
    EXPECT_EQ(ShellOutput("ls -A " + ShellQuote(folder + "/runtime/dvdstudio-headless")), "");
}
