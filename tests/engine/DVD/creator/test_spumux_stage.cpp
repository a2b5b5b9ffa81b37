// The menu stage against a spumux that is missing or dies.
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

uint32_t RunMenuStage(const std::string& toolFolder, ConversionResults* results)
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
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (stage.Status().state == MODULE_RUNNING && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(stage.Status().state, MODULE_FAILED);
    return stage.Status().error;
}

} // namespace

TEST(SpumuxStage, MissingOrDyingToolFailsTheStage)
{
    ConversionResults results;
    EXPECT_EQ(RunMenuStage(testsupport::MakeTempDir("no spumux"), &results), SPUMUX_TOOL_MISSING);

    std::string folder = testsupport::MakeTempDir("dying spumux");
    testsupport::WriteFile(folder + "/spumux", "#!/bin/sh\necho 'about to die' >&2\nkill -KILL $$\n");
    chmod((folder + "/spumux").c_str(), 0755);
    EXPECT_EQ(RunMenuStage(folder, &results), SPUMUX_FAILED);
    std::string log = testsupport::ReadFile(GetLogFolder() + "spumux.log");
    EXPECT_NE(log.find("\nSpumux 1\n\nStderr: \nabout to die\n"), std::string::npos) << log;
}
