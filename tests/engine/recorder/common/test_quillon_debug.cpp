/*
 * Checks how debug settings are read from a system and a user INI file, where the default log
 * folder comes from, and where Nembra and Quillon debug prints go. The fixture installs Collect as
 * the sink, so printed text gathers in a vector per test. TearDown removes the sink and loads
 * empty paths, so each test starts from the default settings again.
 */
#include "quillon_debug.h"

#include "common/quillon_debug_settings.h"

#include "test_environment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::MakeTempDir;
using testsupport::PathExists;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// The context is the fixture's vector, passed to Quillon_SetDebugSink in SetUp.
void Collect(const char* text, void* context)
{
    static_cast<std::vector<std::string>*>(context)->push_back(text);
}

class QuillonDebug : public ::testing::Test {
protected:
    void SetUp() override { Quillon_SetDebugSink(Collect, &sunk); }
    void TearDown() override
    {
        Quillon_SetDebugSink(nullptr, nullptr);
        // Empty paths bring the defaults back; without this, settings from one test would leak
        // into the next.
        Quillon_LoadDebugSettings("", "");
    }
    std::vector<std::string> sunk;
};

TEST_F(QuillonDebug, WithoutFilesOnlyLevelZeroReachesTheSinkAndNoFileIsWritten)
{
    // Paths that do not exist leave every value at its default: facilities and level 0, file names
    // under the default log folder.
    Quillon_LoadDebugSettings("/nonexistent/a.ini", "/nonexistent/b.ini");
    QuillonDebugSettings s = Quillon_CurrentDebugSettings();
    EXPECT_EQ(0u, s.quillonFacility);
    EXPECT_EQ(0u, s.nembraLevel);
    EXPECT_EQ(0u, s.nembraFacility);
    EXPECT_EQ(Quillon_DefaultLogFolder() + "/Quillon.log", s.quillonFileName);
    // The program's one log folder.
    EXPECT_EQ(std::string(getenv("DVDSTUDIO_LOG_DIR")), Quillon_DefaultLogFolder());
    const std::string given = getenv("DVDSTUDIO_LOG_DIR");
    // The variable is removed only to check the fallback to XDG_STATE_HOME plus "/dvdstudio/log",
    // then put back for the tests after this one.
    unsetenv("DVDSTUDIO_LOG_DIR");
    EXPECT_EQ(std::string(getenv("XDG_STATE_HOME")) + "/dvdstudio/log", Quillon_DefaultLogFolder());
    setenv("DVDSTUDIO_LOG_DIR", given.c_str(), 1);

    // With level 0, only the level-0 Nembra print reaches the sink; the level-1 print is dropped,
    // while the Quillon print still arrives, giving two entries.
    Nembra_DebugPrint(0, "Nembra_Open", "(): failed %d\n", 5);
    Nembra_DebugPrint(1, "Nembra_Open", "(): >>> ENTERed\n");
    Quillon_DebugPrint("\nQuillon:Quillon_Test(): %s\n", "hello");
    ASSERT_EQ(2u, sunk.size());
    EXPECT_EQ("Nembra_Open(): failed 5\n", sunk[0]);
    EXPECT_EQ("\nQuillon:Quillon_Test(): hello\n", sunk[1]);
    // Facility 0 keeps both log files from being created.
    EXPECT_FALSE(PathExists(s.quillonFileName));
    EXPECT_FALSE(PathExists(s.nembraFileName));
}

TEST_F(QuillonDebug, UserFileOverridesSystemFileValueByValue)
{
    const std::string dir = MakeTempDir("ini");
    WriteFile(dir + "/system.ini",
              "[Quillon]\nDebugFacility=1\nDebugFileName=" + dir + "/q.log\n"
              "[Nembra]\nDebugLevel=2\nDebugFacility=0x1\n");
    // Section and key are written in lower case with spaces around '=', yet the user level still
    // wins, so names match without regard to case; "bad" fails to parse, so the system's 0x1
    // stays.
    WriteFile(dir + "/user.ini", "; user settings\n[nembra]\ndebuglevel = 1\nDebugFileName=" + dir +
                                     "/n.log\nDebugFacility=bad\n");
    Quillon_LoadDebugSettings(dir + "/system.ini", dir + "/user.ini");
    QuillonDebugSettings s = Quillon_CurrentDebugSettings();
    EXPECT_EQ(1u, s.quillonFacility);
    EXPECT_EQ(dir + "/q.log", s.quillonFileName);
    EXPECT_EQ(1u, s.nembraLevel);     // user value wins
    EXPECT_EQ(1u, s.nembraFacility);  // a bad user value keeps the system one
    EXPECT_EQ(dir + "/n.log", s.nembraFileName);

    Quillon_DebugPrint("one\n");
    Quillon_DebugPrint("two\n");
    // Both prints go to the file in call order, each one appended.
    EXPECT_EQ("one\ntwo\n", ReadFile(dir + "/q.log"));
    Nembra_DebugPrint(1, "F", "(): in\n");
    Nembra_DebugPrint(2, "F", "(): args\n");
    // Level 1 lets the level-1 print through and drops the level-2 one.
    EXPECT_EQ("F(): in\n", ReadFile(dir + "/n.log"));
}

TEST_F(QuillonDebug, StartupReadsTheUserFileUnderXdgConfigHome)
{
    const std::string user = Quillon_UserSettingsFile();
    EXPECT_EQ(std::string(getenv("XDG_CONFIG_HOME")) + "/Corvane Software/recorder.ini", user);
    // The settings folder may not exist yet, so it is made before the file is written.
    testsupport::RunShell("mkdir -p '" + user.substr(0, user.rfind('/')) + "'");
    WriteFile(user, "[Nembra]\nDebugLevel=7\n");
    Quillon_InitDebugSettings();
    Nembra_InitDebugSettings();
    EXPECT_EQ(7u, Quillon_CurrentDebugSettings().nembraLevel);
}

TEST_F(QuillonDebug, NembraSettersAndLongFileNames)
{
    const std::string dir = MakeTempDir("set");
    Nembra_SetDebugFacility(1);
    Nembra_SetDebugFileName(dir + "/sub/x.log" == "" ? nullptr : (dir + "/sub/x.log").c_str());
    Nembra_SetDebugFileName("");  // ignored
    Nembra_SetDebugLevel(0);
    Nembra_DebugPrint(0, "G", "(): %s\n", "logged");
    // The "sub" folder was never made by the test, so this expectation needs the logger to create
    // it when writing.
    EXPECT_EQ("G(): logged\n", ReadFile(dir + "/sub/x.log"));

    // A 401-character file name ends up 259 characters long.
    WriteFile(dir + "/long.ini", "[Quillon]\nDebugFileName=/" + std::string(400, 'a') + "\n");
    Quillon_LoadDebugSettings("", dir + "/long.ini");
    EXPECT_EQ(259u, Quillon_CurrentDebugSettings().quillonFileName.size());
}

} // namespace
