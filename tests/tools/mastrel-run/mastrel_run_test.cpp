// The engine driven as the program drives it: projects whose timelines
// come from `seix make`, run by mastrel-run through the media manager.
#include "test_environment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace testsupport;

namespace {

// Every test runs this demo job script from the source tree, passing --bin with the built
// programs' folder so that the script uses them.
std::string Script()
{
    return std::string(DVDSTUDIO_SOURCE_DIR) + "/tools/demo/dvd-job.sh";
}

// Finds the disc folder the job made under out/disc. Trailing newlines and slashes are stripped so
// that "/VIDEO_TS/..." can be appended. When nothing matches, ls's error is discarded and the
// result is empty, which the tests below use to prove that nothing was left behind.
std::string DiscFolder(const std::string& out)
{
    std::string found = ShellOutput("ls -d " + ShellQuote(out) + "/disc/*/ 2>/dev/null");
    while (!found.empty() && (found.back() == '\n' || found.back() == '/'))
        found.pop_back();
    return found;
}

} // namespace

TEST(MastrelRun, ProjectsBecomeDiscsInEveryStandard)
{
    // One PAL case (720x576, menu mode 1) and one NTSC case (720x480, menu mode 2). Only menu mode
    // 2 is also expected to give the title set a chapter menu with subpictures.
    struct {
        const char* options;
        const char* size;
        bool chapterMenu;
    } cases[] = {
        {"--menu-mode 1", "720,576", false},
        {"--menu-mode 2 --ntsc", "720,480", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        std::string out = MakeTempDir("dvd job");
        // "echo exit=$?" is appended so that the script's exit status ends up in the captured text
        // beside its messages.
        std::string printed = ShellOutput("bash " + ShellQuote(Script()) + " " + ShellQuote(out) + " " + c.options + " --bin " +
                                          ShellQuote(ProgramFolder()) + " 2>&1; echo exit=$?");
        // An assert rather than an expect, because without "finished" the disc checks below would
        // only pile up unrelated failures.
        ASSERT_NE(printed.find("finished\n"), std::string::npos) << printed;
        EXPECT_NE(printed.find("exit=0"), std::string::npos) << printed;
        EXPECT_NE(printed.find("Title: 01, Length: 00:00:06"), std::string::npos) << printed;
        EXPECT_NE(printed.find("Title: 02, Length: 00:00:04"), std::string::npos) << printed;
        EXPECT_NE(printed.find("Chapters: 03, Cells: 03"), std::string::npos) << printed;

        std::string disc = DiscFolder(out);
        // ffprobe prints one csv line per stream, such as "mpeg2video,720,576" or "dvd_subtitle".
        // The menu VOB must hold a subpicture stream and video at the standard's frame size.
        std::string menu = ShellOutput("ffprobe -v error -show_entries stream=codec_name,width,height -of csv=p=0 " +
                                       ShellQuote(disc + "/VIDEO_TS/VIDEO_TS.VOB"));
        EXPECT_NE(menu.find("dvd_subtitle"), std::string::npos) << menu;
        EXPECT_NE(menu.find(std::string("mpeg2video,") + c.size), std::string::npos) << menu;
        if (c.chapterMenu) {
            std::string chapters = ShellOutput("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 " +
                                               ShellQuote(disc + "/VIDEO_TS/VTS_01_0.VOB"));
            EXPECT_NE(chapters.find("dvd_subtitle"), std::string::npos) << chapters;
        }
    }
    // The runs' logs go to the folder named by DVDSTUDIO_LOG_DIR in the test environment. They are
    // checked once, after both cases.
    std::string logs = std::string(getenv("DVDSTUDIO_LOG_DIR")) + "/";
    EXPECT_TRUE(PathExists(logs + "author.log"));
    EXPECT_TRUE(PathExists(logs + "spumux.log"));
}

TEST(MastrelRun, InterruptDuringConversionCancelsAndLeavesNoVideo)
{
    std::string out = MakeTempDir("cancelled job");
    // Only prepares project.xml and its media, so that mastrel-run is started directly below. The
    // 40-second title keeps conversion busy long enough to be interrupted.
    ASSERT_EQ(RunShell("bash " + ShellQuote(Script()) + " " + ShellQuote(out) + " --title-seconds 40 --prepare-only --bin " +
                       ShellQuote(ProgramFolder()) + " >/dev/null 2>&1"),
              0);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    // The child's standard output goes into the pipe so the parent can react to each line. Exit
    // status 127 marks an exec that failed.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(pipeFds[1], 1);
        close(pipeFds[0]);
        std::string program = ProgramFolder() + "/mastrel-run";
        std::string project = out + "/project.xml";
        execl(program.c_str(), program.c_str(), project.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent closes its copy of the write end so that fgets sees end of file once the child
    // exits.
    close(pipeFds[1]);
    FILE* output = fdopen(pipeFds[0], "r");
    std::string printed;
    char line[256];
    bool interrupted = false;
    // Reading continues after the signal so that the child's last lines, including "cancelled",
    // are captured and the child never blocks on a full pipe.
    while (fgets(line, sizeof line, output)) {
        printed += line;
        // rfind with position 0 is a prefix test. SIGINT is sent once, at the first line starting
        // with "stage 1 ".
        if (!interrupted && std::string(line).rfind("stage 1 ", 0) == 0) {
            kill(child, SIGINT);
            interrupted = true;
        }
    }
    fclose(output);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(interrupted) << printed;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << printed;
    EXPECT_NE(printed.find("cancelled\n"), std::string::npos) << printed;
    // Any converted video (.mpg, .vob or .VOB) anywhere under the output folder fails the test.
    EXPECT_EQ(ShellOutput("find " + ShellQuote(out) + " -name '*.mpg' -o -name '*.vob' -o -name '*.VOB'"), "");
    EXPECT_EQ(DiscFolder(out), "") << "nothing is left in the output folder";
}

TEST(MastrelRun, MissingTimelineFailsAndNamesTheFile)
{
    std::string out = MakeTempDir("missing timeline");
    ASSERT_EQ(RunShell("bash " + ShellQuote(Script()) + " " + ShellQuote(out) + " --prepare-only --bin " + ShellQuote(ProgramFolder()) +
                       " >/dev/null 2>&1"),
              0);
    // The second title's timeline is removed after preparation, so stage 1 meets a missing file.
    // The error output must then contain this exact path.
    std::string missing = out + "/media/title2.seix";
    ASSERT_EQ(unlink(missing.c_str()), 0);
    std::string printed =
        ShellOutput(ShellQuote(ProgramFolder() + "/mastrel-run") + " " + ShellQuote(out + "/project.xml") + " 2>&1; echo exit=$?");
    EXPECT_NE(printed.find("exit=1"), std::string::npos) << printed;
    EXPECT_NE(printed.find("failed in stage 1"), std::string::npos) << printed;
    EXPECT_NE(printed.find(missing), std::string::npos) << printed;
    EXPECT_EQ(DiscFolder(out), "") << "nothing is left in the output folder";
}
