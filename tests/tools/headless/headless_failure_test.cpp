// dvdstudio-headless after a failed output: the failure box is answered and
// the progress dialog, which waits for the user to close it, is closed; the
// program prints the message and the engine's reason and ends with 1. The
// disk is "full": a file-size limit (which the program survives) makes the
// title's encoding fail.
#include "test_environment.h"

#include <gtest/gtest.h>

using namespace testsupport;

TEST(Headless, AFailedOutputEndsWithTheMessageAndTheReason)
{
    const std::string folder = MakeTempDir("headless failure");
    const std::string clip = folder + "/clip.mkv";
    ASSERT_EQ(RunShell("ffmpeg -nostdin -y -loglevel error -f lavfi -i testsrc2=size=320x240:rate=25 -f lavfi "
                       "-i sine=frequency=440:sample_rate=48000 -t 6 -c:v mpeg4 -q:v 6 -c:a aac " +
                       ShellQuote(clip)),
              0);
    ASSERT_EQ(RunShell("mkdir -p " + ShellQuote(folder + "/runtime") + " && chmod 700 " +
                       ShellQuote(folder + "/runtime")),
              0);
    // A hang ends at the time-out (status 124) long before ctest's.
    const std::string printed = ShellOutput(
        "cd " + ShellQuote(folder) + " && env HOME=" + ShellQuote(folder) + " XDG_CONFIG_HOME=" +
        ShellQuote(folder + "/config") + " XDG_RUNTIME_DIR=" + ShellQuote(folder + "/runtime") +
        " QT_QPA_PLATFORM=offscreen timeout 300 sh -c 'ulimit -f 1024; exec \"$0\" \"$@\"' " +
        ShellQuote(ProgramFolder() + "/dvdstudio-headless") + " out " + ShellQuote(clip) + " --no-iso 2>&1; echo exit=$?");
    EXPECT_NE(printed.find("\nexit=1\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("dvdstudio-headless: the output failed: Video Convertion error"), std::string::npos)
        << printed;
    EXPECT_NE(printed.find("dvdstudio-headless: reason: "), std::string::npos) << printed;
    EXPECT_NE(printed.find("File too large"), std::string::npos) << printed;
}

// A pipe named like a clip would hold the import in open() for good: it is
// refused at once, named in the import's report, and the run ends.
TEST(Headless, APipeNamedLikeAClipIsRefusedByName)
{
    const std::string folder = MakeTempDir("headless pipe");
    ASSERT_EQ(RunShell("mkfifo " + ShellQuote(folder + "/pipe.mp4") + " && mkdir -p " +
                       ShellQuote(folder + "/runtime") + " && chmod 700 " + ShellQuote(folder + "/runtime")),
              0);
    const std::string printed = ShellOutput(
        "cd " + ShellQuote(folder) + " && env HOME=" + ShellQuote(folder) + " XDG_CONFIG_HOME=" +
        ShellQuote(folder + "/config") + " XDG_RUNTIME_DIR=" + ShellQuote(folder + "/runtime") +
        " QT_QPA_PLATFORM=offscreen timeout 120 " + ShellQuote(ProgramFolder() + "/dvdstudio-headless") + " out " +
        ShellQuote(folder + "/pipe.mp4") + " --no-iso 2>&1; echo exit=$?");
    EXPECT_NE(printed.find("\nexit=1\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("can not import the following 1 files so far : \n\"pipe.mp4\""), std::string::npos)
        << printed;
}
