// The menu stage against a spumux that is missing, dies, or takes its time.
#include "creator_fixtures.h"
#include "cspumux.h"
#include "cutils.h"
#include "tessar.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace AVBased;

namespace {

int manager = 0;

struct ProfileHolder {
    ProfileHolder() : profile(CreateProfile())
    {
        profile->LoadFromFile((testsupport::ProgramFolder() + "/Profile/PAL.xml").c_str());
    }
    ~ProfileHolder() { profile->Release(); }
    IProfile* profile;
};

struct StageEnd {
    uint32_t state;
    uint32_t error;
    double progressSeen; // the highest progress seen while it ran, below 100
    std::string reason;
    double seconds;      // from the menu's conversion (80 percent) to the end state
};

StageEnd RunMenuStage(const std::string& toolFolder, ConversionResults* results)
{
    const creatortest::JobMedia& media = creatortest::Media();
    static const DiscButton button = {40, 360, 190, 400, 0, 1, 0, 0, 0, 0, {}};
    SpumuxMenuTask menu;
    menu.source = media.sources.mainMenu;
    menu.buttons.norPath = media.sources.picture.c_str();
    menu.buttons.helPath = media.sources.picture.c_str();
    menu.buttons.selPath = media.sources.picture.c_str();
    menu.buttons.end = -1;
    menu.buttons.buttonCount = 1;
    menu.buttons.buttons = &button;
    ProfileHolder profile;
    CSpumux stage(reinterpret_cast<IAVManager*>(&manager));
    stage.SetToolFolder(toolFolder);
    (*results)[menu.source] = "";
    EXPECT_TRUE(stage.AddTask(*results, {menu}, profile.profile));
    auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(stage.Start());
    StageEnd end{};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (stage.Status().state == MODULE_RUNNING && std::chrono::steady_clock::now() < deadline) {
        double progress = stage.Status().progress;
        if (progress < 80.0)
            started = std::chrono::steady_clock::now();
        if (progress < 100.0 && progress > end.progressSeen)
            end.progressSeen = progress;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    end.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    end.state = stage.Status().state;
    end.error = stage.Status().error;
    end.reason = stage.Reason();
    return end;
}

std::string Tool(const std::string& hint, const std::string& script)
{
    std::string folder = testsupport::MakeTempDir(hint);
    testsupport::WriteFile(folder + "/spumux", "#!/bin/sh\n" + script);
    chmod((folder + "/spumux").c_str(), 0755);
    return folder;
}

} // namespace

TEST(SpumuxStage, MissingOrDyingToolFailsTheStage)
{
    ConversionResults results;
    StageEnd missing = RunMenuStage(testsupport::MakeTempDir("no spumux"), &results);
    EXPECT_EQ(missing.state, MODULE_FAILED);
    EXPECT_EQ(missing.error, SPUMUX_TOOL_MISSING);

    StageEnd dying = RunMenuStage(Tool("dying spumux", "echo 'about to die' >&2\nkill -KILL $$\n"), &results);
    EXPECT_EQ(dying.state, MODULE_FAILED);
    EXPECT_EQ(dying.error, SPUMUX_FAILED);
    std::string log = testsupport::ReadFile(GetLogFolder() + "spumux.log");
    EXPECT_NE(log.find("\nSpumux 1\n\nStderr: \nabout to die\n"), std::string::npos) << log;
    // Killed from outside: named so, before its own last words.
    EXPECT_EQ(dying.reason,
              "Err: Spumux menu spumux 1 task failed\nspumux was killed by signal 9\nspumux: about to die");

    StageEnd refusing = RunMenuStage(Tool("refusing spumux", "echo 'INFO: reading' >&2\n"
                                                             "echo 'ERR:  Cannot pick button masks' >&2\nexit 1\n"),
                                     &results);
    EXPECT_EQ(refusing.state, MODULE_FAILED);
    EXPECT_EQ(refusing.reason, "Err: Spumux menu spumux 1 task failed\nspumux: ERR:  Cannot pick button masks");
}

// A tool that is there but cannot be started ends the stage at once, with a
// reason naming spumux, instead of leaving it running for ever.
TEST(SpumuxStage, ToolThatCannotStartEndsTheStageWithItsReason)
{
    std::string noRunBit = Tool("no run bit", "exit 0\n");
    chmod((noRunBit + "/spumux").c_str(), 0644);
    std::string dangling = testsupport::MakeTempDir("dangling spumux");
    ASSERT_EQ(symlink("/nonexistent/spumux", (dangling + "/spumux").c_str()), 0);
    // Runnable by its bits, but its interpreter is missing: the start fails.
    std::string badInterpreter = testsupport::MakeTempDir("no interpreter");
    testsupport::WriteFile(badInterpreter + "/spumux", "#!/nonexistent/sh\n");
    chmod((badInterpreter + "/spumux").c_str(), 0755);
    struct {
        const char* name;
        std::string folder;
        uint32_t error;
    } cases[] = {
        {"no run bit", noRunBit, SPUMUX_TOOL_MISSING},
        {"dangling link", dangling, SPUMUX_TOOL_MISSING},
        {"missing interpreter", badInterpreter, SPUMUX_FAILED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConversionResults results;
        StageEnd end = RunMenuStage(c.folder, &results);
        EXPECT_EQ(end.state, MODULE_FAILED);
        EXPECT_EQ(end.error, c.error);
        // Once the menu is converted, the stage ends at once.
        EXPECT_LT(end.seconds, 5.0);
        EXPECT_NE(end.reason.find("\nspumux "), std::string::npos) << end.reason;
        EXPECT_NE(end.reason.find(c.folder + "/spumux"), std::string::npos) << end.reason;
    }
}

TEST(SpumuxStage, ProgressFollowsThePartialOutput)
{
    // Writes half the menu to "<output>.part", waits, then renames it, as
    // the real tool's adapter does.
    ConversionResults results;
    StageEnd end = RunMenuStage(Tool("slow spumux", "in=${1#-i}; out=${2#-o}\n"
                                                    "head -c $(($(stat -c %s \"$in\") / 2)) \"$in\" > \"$out.part\"\n"
                                                    "sleep 2\nmv \"$out.part\" \"$out\"\n"),
                                &results);
    EXPECT_EQ(end.state, MODULE_FINISHED);
    // The conversion ends at 80; half the output written is about 90.
    EXPECT_GT(end.progressSeen, 85.0);
}
