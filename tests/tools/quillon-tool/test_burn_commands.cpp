// quillon-tool burn and erase on simulated drives: ISO images and DVD-Video
// folders made by ffmpeg and dvdauthor are written to each kind of DVD, and
// the disc image is checked with cmp and lsdvd.
#include "dvd_titles.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <string>

using testsupport::MakeTempDir;
using testsupport::ProgramFolder;
using testsupport::RunShell;
using testsupport::ShellOutput;

namespace {

std::string Tool()
{
    return "'" + ProgramFolder() + "/quillon-tool'";
}

using testsupport::DvdTitlesOf;

class QuillonToolBurn : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        work = new std::string(MakeTempDir("burn"));
        const std::string& w = *work;
        for (int i = 1; i <= 2; ++i)
            ASSERT_EQ(0, RunShell("cd '" + w + "' && ffmpeg -nostdin -loglevel error -f lavfi -i "
                                  "testsrc=size=720x480:rate=30000/1001:duration=" + std::to_string(i + 1) +
                                  " -f lavfi -i sine=frequency=440:duration=" + std::to_string(i + 1) +
                                  " -target ntsc-dvd -ac 2 -b:v 1500k t" + std::to_string(i) + ".mpg"));
        testsupport::WriteFile(
            w + "/dvd.xml",
            "<dvdauthor dest=\"dvd\"><vmgm/>"
            "<titleset><titles><pgc><vob file=\"t1.mpg\" chapters=\"0,00:00:01\"/></pgc></titles></titleset>"
            "<titleset><titles><pgc><vob file=\"t2.mpg\" chapters=\"0,00:00:01,00:00:02\"/></pgc></titles></titleset>"
            "</dvdauthor>");
        ASSERT_EQ(0, RunShell("cd '" + w + "' && VIDEO_FORMAT=NTSC dvdauthor -x dvd.xml >/dev/null 2>&1"));
        ASSERT_EQ(0, RunShell(Tool() + " image '" + w + "/dvd' '" + w + "/dvd.iso' --label DEMO >/dev/null"));
    }
    static void TearDownTestSuite()
    {
        delete work;
        work = nullptr;
    }
    static std::string Drive(const std::string& medium)
    {
        const std::string dir = MakeTempDir("drive") + "/" + medium;
        EXPECT_EQ(0, RunShell(Tool() + " sim-create '" + dir + "' --media " + medium));
        return dir;
    }
    static std::string Burn(const std::string& source, const std::string& drive, const std::string& options = "",
                            int* status = nullptr)
    {
        const std::string out = ShellOutput(Tool() + " burn '" + source + "' '" + drive + "' " + options +
                                            " 2>&1; echo \"exit=$?\"");
        if (status)
            *status = std::stoi(out.substr(out.rfind("exit=") + 5));
        return out;
    }
    static std::string* work;
};
std::string* QuillonToolBurn::work = nullptr;

// The disc starts with the image and, when asked, holds zeros from its end
// to the end of the padding.
void ExpectImage(const std::string& drive, const std::string& iso, bool padding)
{
    const long long bytes = std::stoll(ShellOutput("stat -c %s '" + iso + "'"));
    EXPECT_EQ(0, RunShell("cmp -n " + std::to_string(bytes) + " '" + iso + "' '" + drive + "/medium.img'"));
    if (!padding)
        return;
    const long long rest = 524288LL * 2048 - bytes;
    EXPECT_EQ(0, RunShell("cmp -n " + std::to_string(rest) + " -i " + std::to_string(bytes) + ":0 '" + drive +
                          "/medium.img' /dev/zero"));
}

TEST_F(QuillonToolBurn, ImageAndFolderOnEachKindOfDvd)
{
    const std::string& w = *work;
    const std::string iso = w + "/dvd.iso";
    const std::string titles = DvdTitlesOf(w + "/dvd");
    ASSERT_NE(std::string::npos, titles.find("Title: 02")) << titles;
    struct Case {
        const char* medium;
        bool folder;
        const char* options;
        bool padding;
    } const cases[] = {
        {"dvd-r", false, "", true},
        {"dvd-r", true, "--speed 10", false},
        {"dvd-rw-used", false, "--erase", false},
        {"dvd+r", true, "", false},
        {"dvd+rw-used", false, "--erase", false},
        {"dvd+rw", true, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.medium) + (c.folder ? " folder" : " image"));
        const std::string drive = Drive(c.medium);
        int status = -1;
        const std::string out = Burn(c.folder ? w + "/dvd/VIDEO_TS" : iso, drive, c.options, &status);
        ASSERT_EQ(0, status) << out;
        EXPECT_NE(std::string::npos, out.find("burn 100%\ndone\n")) << out;
        if (!c.folder)
            ExpectImage(drive, iso, c.padding);
        EXPECT_EQ(titles, DvdTitlesOf(drive + "/medium.img"));
        const std::string info = ShellOutput(Tool() + " info '" + drive + "'");
        EXPECT_NE(std::string::npos, info.find("blank: no")) << info;
    }
}

TEST_F(QuillonToolBurn, FolderBurnCarriesTheLabel)
{
    const std::string& w = *work;
    const std::string drive = Drive("dvd-r");
    int status = -1;
    const std::string out = Burn(w + "/dvd", drive, "--label DEMO", &status);
    ASSERT_EQ(0, status) << out;
    EXPECT_EQ("Volume id: DEMO\n", ShellOutput("isoinfo -d -i '" + drive + "/medium.img' | grep '^Volume id'"));
    EXPECT_NE(std::string::npos, ShellOutput("udfinfo '" + drive + "/medium.img' 2>&1").find("label=DEMO"));
}

TEST_F(QuillonToolBurn, RefusalsAndEraseExitNonZero)
{
    const std::string& w = *work;
    int status = 0;
    // A used disc without --erase, a closed disc, a pressed disc, no disc.
    for (const char* medium : {"dvd-rw-used", "dvd-r-complete", "dvd-rom", "none"}) {
        SCOPED_TRACE(medium);
        const std::string drive = Drive(medium);
        ASSERT_EQ(0, RunShell("cp '" + drive + "/drive.conf' '" + drive + "/before.conf'"));
        Burn(w + "/dvd.iso", drive, "", &status);
        EXPECT_NE(0, status);
        EXPECT_EQ(0, RunShell("cmp -s '" + drive + "/drive.conf' '" + drive + "/before.conf'"));
    }
    // A file that is no DVD image.
    const std::string drive = Drive("dvd-r");
    testsupport::WriteFile(w + "/text.iso", "not an image");
    Burn(w + "/text.iso", drive, "", &status);
    EXPECT_NE(0, status);
    EXPECT_EQ(0u, std::stoul(ShellOutput("du -k '" + drive + "/medium.img' | cut -f1")));

    // Erase: quick and full on a used DVD-RW; refused on DVD-R.
    for (const char* full : {"", "--full"}) {
        const std::string rw = Drive("dvd-rw-used");
        EXPECT_EQ(0, RunShell(Tool() + " erase '" + rw + "' " + full + " >/dev/null"));
        EXPECT_NE(std::string::npos, ShellOutput(Tool() + " info '" + rw + "'").find("blank: yes"));
    }
    EXPECT_NE(0, RunShell(Tool() + " erase '" + drive + "' 2>/dev/null"));
    EXPECT_EQ(64, RunShell(Tool() + " burn 2>/dev/null"));
}

} // namespace
