// dvdstudio-headless as a script runs it: every failure ends, in a bounded
// time, with status 1 and a line naming its cause; a success ends with 0.
// After a failure the failure box is answered and the progress dialog, which
// waits for the user to close it, is closed; the program prints the message
// and this run's reasons from the engine.
#include "dvd_titles.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <iterator>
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
               const std::string& environment = "", const std::string& wrapper = "")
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
    RunShell(wrapper + "sh " + ShellQuote(folder + "/run.sh"));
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
    EXPECT_NE(ended.printed.find("dvdstudio-headless: the output failed: A file of the disc grew larger than this "
                                 "system lets the program write (File too large). Raise the file size limit"),
              std::string::npos)
        << ended.printed;
    EXPECT_NE(ended.printed.find("Video Convertion error"), std::string::npos) << ended.printed;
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
                 "i=0; until grep -qs outPutPath runtime/dvdstudio-headless/run-*/*.xml || [ $i -gt 1200 ]; do\n"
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

namespace {

// Whether this process may mount a file system in a mount namespace of its
// own (root, as in CI); what mount said when it may not.
std::string MountRefusal()
{
    const std::string probe = MakeTempDir("mount probe");
    const std::string said =
        ShellOutput("unshare -m mount -t tmpfs -o size=1m tmpfs " + ShellQuote(probe) + " 2>&1 && echo mounted");
    return said.find("mounted") != std::string::npos ? std::string() : said;
}

// The failure box as the program printed it ("message: " up to the one
// line), and that one line.
struct Box {
    std::string text;
    std::string oneLine;
};

Box BoxOf(const std::string& printed)
{
    Box box;
    std::smatch line;
    if (std::regex_search(printed, line, std::regex("dvdstudio-headless: the (?:output|burn) failed: ([^\\n]*)")))
        box.oneLine = line[1].str();
    const size_t end = line.empty() ? std::string::npos : size_t(line.position(0));
    const size_t start = printed.rfind("message: ", end);
    if (start != std::string::npos)
        box.text = printed.substr(start + 9, end == std::string::npos ? end : end - start - 9);
    return box;
}

// A real fault on one road of the output or the burn, and the two
// sentences its box must lead with.
struct FailureRow {
    const char* name;
    const char* mount;  // "tmp=SIZE" (the working folder of the engine) or "out=SIZE": a tmpfs there
    const char* during; // shell lines once the output has begun, or none
    bool iso;
    bool burn;
    std::vector<std::string> what; // in the first sentence
    std::string toDo;              // in the second
    const char* held = nullptr;    // a helper program held for a moment at its start
};

// Waits until the output has begun.
const char* const kOutputBegun = "until grep -qs 'output to' \"$printed\"; do sleep 0.02; done\n";
// Once the output runs (its project is written), fills the output folder's
// disk until the given MB are left.
const char* const kFillOut = "fill_out() {\n"
                             "  i=0; until grep -qs outPutPath runtime/dvdstudio-headless/run-*/*.xml || [ $i -gt 1200 ]; do\n"
                             "    sleep 0.1; i=$((i + 1)); done\n"
                             "  avail=$(df -k --output=avail out | tail -1)\n"
                             "  fallocate -l $((avail - $1 * 1024))k out/filler\n"
                             "}\n";
// Kills the named helper program of this run (the only one with this run's
// XDG_RUNTIME_DIR) once it runs; gives up when the run has ended. Until the
// program has written dvdauthor's XML, the run is watched at a calm pace.
const char* const kKillChild = "kill_child() {\n"
                               "  if [ \"$1\" = dvdauthor ]; then\n"
                               "    until grep -ls '<dvdauthor' /dev/null $(find runtime tmp -name '*.xml' 2>/dev/null) \\\n"
                               "        >/dev/null 2>&1 || ! kill -0 $pid 2>/dev/null; do sleep 0.01; done; fi\n"
                               "  while kill -0 $pid 2>/dev/null; do\n"
                               "    for p in $(pgrep -x \"$1\"); do\n"
                               "      if grep -qas \"XDG_RUNTIME_DIR=$PWD/runtime\" /proc/$p/environ; then\n"
                               "        kill -9 $p; return; fi; done; done\n"
                               "}\n";

// dvdauthor ends a small title in a tenth of a second, often before a
// watcher finds it: under strace, each start of the program's dvdauthor
// waits 5 s once its exec is done, so it is killed as itself, every time.
std::string HeldAtItsStart(const std::string& program)
{
    return "strace -f --seccomp-bpf --quiet=all -o /dev/null -e trace=execve -e inject=execve:delay_exit=5000000 -P " +
           ShellQuote(program) + " ";
}

// Why this process cannot trace the program it starts, or nothing.
std::string TraceRefusal()
{
    const std::string said = ShellOutput("strace -f --quiet=all -o /dev/null -e trace=execve true 2>&1 && echo traced");
    return said.find("traced") != std::string::npos ? std::string() : said;
}

const FailureRow kFailureRows[] = {
    {"full working disk while the titles are encoded", "tmp=3m", nullptr, false, false,
     {"The disk ", "which holds the program's working files, is full."}, "Free some room on "},
    {"full working disk while the menus are made", "tmp=20m", nullptr, false, false,
     {"The disk ", "which holds the program's working files, is full."}, "Free some room on "},
    // The output folder's disk has room at the start (the output page
    // checks), and fills once the output runs: 2 MB are left, less than the
    // titles' VOBs; 30 MB, room for the VIDEO_TS folder but not its image.
    {"full output disk while the DVD structure is made", "out=200m", "fill_out 2\n", false, false,
     {"The disk ", " is full: there was no room left for "}, "or choose a folder on another disk, then start again."},
    {"full output disk while the image is made", "out=200m", "fill_out 30\n", true, false,
     {"The disk ", " is full"}, "or choose a folder on another disk, then start again."},
    {"source cut before its title is encoded", nullptr, "truncate -s 300000 second.mp4\n", false, false,
     {"The file second.mp4 was cut short or changed while the disc was being made."}, "Put the whole file back in "},
    {"dvdauthor killed", nullptr, "kill_child dvdauthor\n", false, false,
     {"The helper program dvdauthor was killed (signal 9) while it built the DVD structure."},
     "start the output again", "dvdauthor"},
    {"spumux killed", nullptr, "kill_child spumux\n", false, false,
     {"The helper program spumux was killed (signal 9) while it put the buttons on a menu."},
     "start the output again"},
    {"drive write error", nullptr, nullptr, false, true,
     {"The drive reported a write error on the disc (MEDIUM ERROR, write error)."},
     "Insert a new blank disc and burn again"},
};

class FailureBox : public testing::TestWithParam<size_t> {};

} // namespace

// Every road's failure, made by a real fault: a disk that fills at each step
// (a small tmpfs for the engine's working folder or the output folder), a
// source cut before its title is encoded, a helper program killed, a drive
// that fails a write. The box leads with what happened to what and, on the
// next line, what to do; the engine's lines follow; no working file's path,
// no "error 0", no "Success" of an errno never set. dvdstudio-headless's one
// line is those two sentences.
TEST_P(FailureBox, LeadsWithWhatHappenedAndWhatToDo)
{
    const FailureRow& row = kFailureRows[GetParam()];
    if (row.mount) {
        const std::string refusal = MountRefusal();
        if (!refusal.empty())
            GTEST_SKIP() << "a tmpfs cannot be mounted here (" << refusal << "); the full-disk rows run as root, as in CI";
    }
    if (row.held) {
        const std::string refusal = TraceRefusal();
        if (!refusal.empty())
            GTEST_SKIP() << "strace cannot trace a program here (" << refusal << ")";
    }
    const std::string folder = MakeTempDir(std::string("failure box ") + row.name);
    const std::string clip = Clip(folder);
    // The second clip an MP4, its index at its end: cut, it cannot be opened.
    ASSERT_EQ(RunShell("ffmpeg -nostdin -y -loglevel error -i " + ShellQuote(clip) + " -c copy " +
                       ShellQuote(folder + "/second.mp4")),
              0);
    ASSERT_EQ(RunShell("mkdir -p " + ShellQuote(folder + "/tmp")), 0);
    std::string script = std::string(kKillChild) + kFillOut;
    std::string wrapper, environment = "TMPDIR=" + ShellQuote(folder + "/tmp");
    std::string arguments = "out " + ShellQuote(clip) + " second.mp4";
    if (row.mount) {
        const std::string mount = row.mount;
        const std::string where = mount.substr(0, mount.find('='));
        wrapper = "unshare -m ";
        script += "mkdir -p " + where + " && mount -t tmpfs -o size=" + mount.substr(where.size() + 1) +
                  ",mode=700 tmpfs " + where + "\n";
    }
    if (!row.iso)
        arguments += " --no-iso";
    if (row.burn) {
        const std::string drive = folder + "/drive";
        const std::string tool = ShellQuote(ProgramFolder() + "/quillon-tool");
        ASSERT_EQ(RunShell(tool + " sim-create " + ShellQuote(drive) + " --media dvd-r >/dev/null"), 0);
        ASSERT_EQ(RunShell(tool + " sim-fault " + ShellQuote(drive) + " write-error --op 2A --skip 20 >/dev/null"), 0);
        arguments += " --burn " + ShellQuote(drive);
        environment += " QUILLON_SIM_DRIVES=" + ShellQuote(drive);
    }
    if (row.held)
        environment += " " + HeldAtItsStart(ProgramFolder() + "/" + row.held);
    script += "run & pid=$!\n" + (row.during ? kOutputBegun + std::string(row.during) : std::string()) + "wait $pid";
    const Ended ended = Headless(folder, arguments, 600, script, environment, wrapper);
    const Box box = BoxOf(ended.printed);
    printf("[%s] one line: %s\n[%s] box: %s\n", row.name, box.oneLine.c_str(), row.name, box.text.c_str());
    ASSERT_EQ(ended.status, 1) << ended.printed;
    for (const std::string& text : row.what)
        EXPECT_NE(box.oneLine.find(text), std::string::npos) << text << "\n" << ended.printed;
    EXPECT_NE(box.oneLine.find(row.toDo), std::string::npos) << box.oneLine;
    // The box: the first sentence on its first line, the second on the next.
    const size_t firstEnd = box.text.find('\n');
    EXPECT_NE(box.text.substr(0, firstEnd).find(row.what.front()), std::string::npos) << box.text;
    const size_t secondEnd = box.text.find('\n', firstEnd + 1);
    EXPECT_NE(box.text.substr(firstEnd + 1, secondEnd - firstEnd - 1).find(row.toDo), std::string::npos) << box.text;
    // Nowhere in the box, nor in the reasons printed after it.
    const std::string after = ended.printed.substr(ended.printed.find(box.text) + box.text.size());
    for (const char* never : {"error 0", "Success", "/runtime/", "/tmp/kalvo", ".seix"}) {
        EXPECT_EQ(box.text.find(never), std::string::npos) << never << "\n" << box.text;
        EXPECT_EQ(after.find(never), std::string::npos) << never << "\n" << after;
    }
    // The engine's words stay below the two lines, not in them.
    EXPECT_EQ(box.text.substr(0, secondEnd).find("moudle"), std::string::npos) << box.text;
}

INSTANTIATE_TEST_SUITE_P(EveryRoad, FailureBox, testing::Range(size_t(0), std::size(kFailureRows)),
                         [](const testing::TestParamInfo<size_t>& info) {
                             std::string name = kFailureRows[info.param].name;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// A source cut short, rewritten or touched in place while the output runs:
// the held file keeps its descriptor but not what it held, so the output
// fails, naming the file and what to do, at whichever stage the change
// came; no disc is called done. The stage is waited for by what the program
// has read and written, not by time.
TEST(Headless, ASourceChangedInPlaceWhileTheOutputRunsFailsNamingIt)
{
    // Waits (up to 10 minutes) until `test` holds. `reading FROM TO`: the
    // program reads lp.mp4 between those bytes on a descriptor of its own.
    const auto when = [](const std::string& test) {
        return "reading() {\n"
               "  for p in $(pgrep -f dvdstudio-headless); do\n"
               "    [ \"$(readlink /proc/$p/cwd)\" = \"$PWD\" ] || continue\n"
               "    for f in $(find /proc/$p/fd -lname \"$PWD/lp.mp4\" 2>/dev/null); do\n"
               "      pos=$(awk '/^pos:/{print $2}' /proc/$p/fdinfo/${f##*/} 2>/dev/null)\n"
               "      [ \"${pos:-0}\" -gt $1 ] && [ \"${pos:-0}\" -lt $2 ] && return 0\n"
               "    done\n"
               "  done\n"
               "  return 1\n"
               "}\n"
               "i=0; until { " +
               test + "; } 2>/dev/null || [ $i -gt 6000 ]; do sleep 0.1; i=$((i + 1)); done\n";
    };
    const std::string projectWritten = when("grep -qs outPutPath runtime/dvdstudio-headless/run-*/*.xml");
    // The title's encoders read the clip in stretches side by side, each
    // from its own place; its index at the end is read at the import too,
    // and a held descriptor may rest there. Mid-file (its second third to
    // four fifths), once the output runs, a title is encoding.
    const std::string titleEncoding = when("grep -qs outPutPath runtime/dvdstudio-headless/run-*/*.xml && "
                                           "reading $(($(stat -c %s lp.mp4) / 3)) $(($(stat -c %s lp.mp4) * 4 / 5))");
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
                                     "Put the whole file back in "),
                  std::string::npos)
            << ended.printed;
        EXPECT_NE(ended.printed.find("The file '" + folder + "/lp.mp4' was "), std::string::npos) << ended.printed;
        EXPECT_EQ(ended.printed.find("Output task complete"), std::string::npos) << ended.printed;
        EXPECT_EQ(ShellOutput("find " + ShellQuote(folder + "/out") + " -name VIDEO_TS.IFO"), "") << ended.printed;
    }
}
