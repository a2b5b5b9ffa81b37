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
    EXPECT_TRUE(stage.Start());
    StageEnd end{};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (stage.Status().state == MODULE_RUNNING && std::chrono::steady_clock::now() < deadline) {
        double progress = stage.Status().progress;
        if (progress < 100.0 && progress > end.progressSeen)
            end.progressSeen = progress;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    end.state = stage.Status().state;
    end.error = stage.Status().error;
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
