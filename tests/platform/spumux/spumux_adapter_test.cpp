// The "spumux" program of the program folder in front of Debian's spumux.
#include "test_environment.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class SpumuxAdapter : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = new std::string(MakeTempDir("spumux fixtures"));
        const std::string& f = *folder_;
        ASSERT_EQ(RunShell("ffmpeg -nostdin -loglevel error -f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i "
                           "anullsrc=r=48000 -t 1 -target pal-dvd -aspect 4:3 '" + f + "/menu.mpg'"), 0);
        // Anti-aliased circles in several colours: more than a subpicture holds.
        ASSERT_EQ(RunShell("cd '" + f + "' && convert -size 720x576 xc:none img.png && "
                           "convert -size 720x576 xc:none -fill red -draw 'circle 100,100 140,140' "
                           "-fill yellow -draw 'circle 300,100 340,140' -fill green -draw 'circle 500,100 540,140' hl.png && "
                           "convert -size 720x576 xc:none -fill blue -draw 'circle 100,100 140,140' "
                           "-fill cyan -draw 'circle 300,100 340,140' sel.png"), 0);
    }
    static void TearDownTestSuite() { delete folder_; }

    std::string Description(const std::string& name, const std::string& image, const std::string& x1)
    {
        const std::string& f = *folder_;
        std::string path = f + "/" + name + ".xml";
        WriteFile(path, "<subpictures><stream><spu start=\"00:00:00\" image=\"" + f + "/" + image +
                            "\" highlight=\"" + f + "/hl.png\" select=\"" + f + "/sel.png\" force=\"yes\">"
                            "<button name=\"1\" x0=\"60\" y0=\"60\" x1=\"" + x1 + "\" y1=\"144\" up=\"2\" down=\"2\"/>"
                            "<button name=\"2\" x0=\"260\" y0=\"60\" x1=\"344\" y1=\"144\" up=\"1\" down=\"1\"/>"
                            "</spu></stream></subpictures>");
        return path;
    }

    int Adapter(const std::string& input, const std::string& output, const std::string& xml)
    {
        return RunShell("'" + ProgramFolder() + "/spumux' '-i" + input + "' '-o" + output + "' -x2 '" + xml +
                        "' 2>'" + output + ".err'");
    }

    static std::string* folder_;
};

std::string* SpumuxAdapter::folder_ = nullptr;

} // namespace

TEST_F(SpumuxAdapter, MultiplexesButtonsFromManyColouredPictures)
{
    const std::string& f = *folder_;
    std::string vob = f + "/good.vob";
    ASSERT_EQ(Adapter(f + "/menu.mpg", vob, Description("good", "img.png", "144")), 0) << ReadFile(vob + ".err");
    std::string streams = ShellOutput("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" + vob + "'");
    EXPECT_NE(streams.find("dvd_subtitle"), std::string::npos) << streams;
    EXPECT_NE(ReadFile(vob + ".err").find("1 subtitles added, 0 subtitles skipped"), std::string::npos) << ReadFile(vob + ".err");
}

TEST_F(SpumuxAdapter, FailuresLeaveNoOutput)
{
    const std::string& f = *folder_;
    struct {
        const char* name;
        std::string input;
        std::string xml;
        const char* reason;
    } cases[] = {
        {"outside", f + "/menu.mpg", Description("outside", "img.png", "900"), "Button coordinates out of range"},
        {"nopicture", f + "/menu.mpg", Description("nopicture", "missing.png", "144"), "cannot read the picture"},
        {"noinput", f + "/missing.mpg", Description("noinput", "img.png", "144"), "cannot open"},
    };
    for (const auto& c : cases) {
        std::string vob = f + "/" + c.name + ".vob";
        EXPECT_NE(Adapter(c.input, vob, c.xml), 0) << c.name;
        EXPECT_FALSE(PathExists(vob)) << c.name;
        EXPECT_FALSE(PathExists(vob + ".part")) << c.name;
        EXPECT_NE(ReadFile(vob + ".err").find(c.reason), std::string::npos) << ReadFile(vob + ".err");
    }
    EXPECT_EQ(RunShell("'" + ProgramFolder() + "/spumux' -x2 2>/dev/null"), 2);
}
