// The child-process runner driving the real dvdauthor of the program folder.
#include "base_exception.h"
#include "csubprocessrunner.h"
#include "cutils.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace AVBased;
using namespace KalvoBased;
using testsupport::ReadFile;
using testsupport::ShellOutput;

// Runs the demo program from the program folder and reads its combined output: both titles must
// come out 3 seconds long, and the author log must show the dvdauthor run.
TEST(DvdauthorThroughRunner, MainJobAuthorsBothTitles)
{
    std::string out = testsupport::MakeTempDir("runner demo");
    // Stderr is merged into stdout, and "exit=" plus the shell's exit status is appended, so the
    // exit status is checked in the same text as the program's messages.
    std::string output = ShellOutput("'" + testsupport::ProgramFolder() + "/runner-demo' '" + out + "' 2>&1; echo exit=$?");
    ASSERT_NE(output.find("exit=0"), std::string::npos) << output;
    EXPECT_NE(output.find("Title: 01, Length: 00:00:03"), std::string::npos) << output;
    EXPECT_NE(output.find("Title: 02, Length: 00:00:03"), std::string::npos) << output;
    EXPECT_NE(output.find("Chapters: 02"), std::string::npos) << output;
    // The author log is read from the folder named by DVDSTUDIO_LOG_DIR. A "Stderr: " line with
    // nothing after it shows the child wrote nothing to its error stream.
    std::string log = ReadFile(std::string(getenv("DVDSTUDIO_LOG_DIR")) + "/author.log");
    EXPECT_NE(log.find("\nStderr: \n"), std::string::npos);
    EXPECT_NE(log.find("dvdauthor"), std::string::npos) << log;
}

TEST(DvdauthorThroughRunner, BrokenDescriptionFailsWithItsErrText)
{
    std::string out = testsupport::MakeTempDir("broken");
    std::string xml = out + "/author.xml";
    // The description names an mpg that was never written, so dvdauthor has to fail on it.
    testsupport::WriteFile(xml, "<dvdauthor dest=\"" + out + "/DVD\"><titleset><titles><pgc><vob file=\"" + out +
                                    "/missing.mpg\"/></pgc></titles></titleset></dvdauthor>");
    // The program path is quoted, and "-x" is joined to the xml path inside one quoted argument.
    CSubProcessRunner runner(("\"" + GetModuleFolder() + kDvdauthorProgram + "\" \"-x" + xml + "\"").c_str());
    // Polls every 20 ms until PollSubProcess returns false; only after that is the final state
    // read.
    while (runner.PollSubProcess())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(runner.State(), SUBPROCESS_FAILED);

    std::string logPath = GetLogFolder() + "author-broken.log";
    // The runner's collected output is appended to a log file, and the stream is released before
    // the file is read back for dvdauthor's "ERR:" text.
    CFileStream* log = CreateLogStream(logPath.c_str());
    EXPECT_TRUE(AppendStream(runner.Output(), log));
    log->Release();
    EXPECT_NE(ReadFile(logPath).find("ERR:"), std::string::npos) << ReadFile(logPath);
}
