// quillon-tool burn and erase on simulated drives: ISO images and DVD-Video
// folders made by ffmpeg and dvdauthor are written to each kind of DVD, and
// the disc image is checked with cmp and lsdvd.
#include "dvd_folder.h"
#include "dvd_titles.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <string>

using testsupport::MakeTempDir;
using testsupport::ProgramFolder;
using testsupport::RunShell;
using testsupport::ShellOutput;

namespace {

// The path is wrapped in single quotes so that it can be pasted into the shell commands built
// below.
std::string Tool()
{
    return "'" + ProgramFolder() + "/quillon-tool'";
}

using testsupport::DvdTitlesOf;

// The fixture authors one NTSC DVD folder and its ISO image once per suite, in a temporary folder
// shared by every test through work. Each test then burns onto simulated drives of its own.
class QuillonToolBurn : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        work = new std::string(MakeTempDir("burn"));
        const std::string& w = *work;
        // An empty string returned by AuthorNtscDvd counts as success; anything else fails the
        // whole suite here.
        ASSERT_EQ("", testsupport::AuthorNtscDvd(w, {{2, "0,00:00:01"}, {3, "0,00:00:01,00:00:02"}}));
        // Makes dvd.iso, labelled DEMO, from the authored folder; image burns and refusals use it.
        ASSERT_EQ(0, RunShell(Tool() + " image '" + w + "/dvd' '" + w + "/dvd.iso' --label DEMO >/dev/null"));
    }
    static void TearDownTestSuite()
    {
        delete work;
        work = nullptr;
    }
    // Creates a simulated drive folder, named after the medium, in a fresh temporary folder,
    // holding that kind of medium.
    static std::string Drive(const std::string& medium)
    {
        const std::string dir = MakeTempDir("drive") + "/" + medium;
        EXPECT_EQ(0, RunShell(Tool() + " sim-create '" + dir + "' --media " + medium));
        return dir;
    }
    // Standard error is merged into the returned text and followed by "exit=N". The status is
    // parsed from the last "exit=", and the offset of 5 skips those five characters.
    static std::string Burn(const std::string& source, const std::string& drive, const std::string& options = "",
                            int* status = nullptr)
    {
        const std::string out = ShellOutput(Tool() + " burn '" + source + "' '" + drive + "' " + options +
                                            " 2>&1; echo \"exit=$?\"");
        if (status)
            *status = std::stoi(out.substr(out.rfind("exit=") + 5));
        return out;
    }
    // Held by pointer so it can be filled in SetUpTestSuite and freed in TearDownTestSuite.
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
    // The padding ends at 524288 blocks of 2048 bytes, that is 1073741824 bytes. For example, a
    // 10,000,000-byte image leaves 1063741824 bytes that must be zero. The -i option skips the
    // image's bytes in medium.img and nothing in /dev/zero.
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
    // The simulated drives offer speed code 10 (16.0x) alone.
    const char* const fastest = "code 10, 16.0x (22160 kB/s)\n";
    // Only the plain image burn on dvd-r expects padding. With dvd-rw-used, a requested speed code
    // 4 is refused with a notice, and the burn goes on at the fastest speed.
    struct Case {
        const char* medium;
        bool folder;
        const char* options;
        bool padding;
        const char* speed; // the line naming the speed chosen
    } const cases[] = {
        {"dvd-r", false, "", true, "speed: "},
        {"dvd-r", true, "--speed 10", false, "speed: "},
        {"dvd-rw-used", false, "--erase --speed 4", false, "speed code 4 is not offered by the drive; using "},
        {"dvd+r", true, "", false, "speed: "},
        {"dvd+rw-used", false, "--erase", false, "speed: "},
        {"dvd+rw", true, "", false, "speed: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.medium) + (c.folder ? " folder" : " image"));
        const std::string drive = Drive(c.medium);
        int status = -1;
        const std::string out = Burn(c.folder ? w + "/dvd/VIDEO_TS" : iso, drive, c.options, &status);
        ASSERT_EQ(0, status) << out;
        EXPECT_NE(std::string::npos, out.find("burn 100%\ndone\n")) << out;
        // The expected line joins the prefix and the speed, for example "speed: code 10, 16.0x
        // (22160 kB/s)".
        EXPECT_NE(std::string::npos, out.find(std::string(c.speed) + fastest)) << out;
        // A folder burn has no image to compare byte for byte, so every case is judged by the
        // titles lsdvd reads back from medium.img.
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
    // The label must reach both the ISO 9660 volume id and the UDF label of the written disc.
    EXPECT_EQ("Volume id: DEMO\n", ShellOutput("isoinfo -d -i '" + drive + "/medium.img' | grep '^Volume id'"));
    EXPECT_NE(std::string::npos, ShellOutput("udfinfo '" + drive + "/medium.img' 2>&1").find("label=DEMO"));
}

TEST_F(QuillonToolBurn, RefusalsAndEraseExitNonZero)
{
    const std::string& w = *work;
    int status = 0;
    // Each refusal says why, and the disc is left as it was.
    struct Refusal {
        const char* medium;
        const char* options;
        int status;
        const char* message;
    } const refusals[] = {
        {"dvd-rw-used", "", 1, "the disc is not blank (--erase erases it first)"},
        {"dvd-r-complete", "--erase", 1, "the disc is closed and cannot be written"},
        {"dvd-rom", "", 1, "the disc is closed and cannot be written"},
        {"none", "", 1, "no disc in the drive"},
        {"dvd-r", "--speed 16", 64, "--speed takes a speed code 1..10 (1.0x 2.0x 2.4x"},
        {"dvd-r", "--speed 4x", 64, "--speed takes a speed code 1..10"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(std::string(r.medium) + " " + r.options);
        const std::string drive = Drive(r.medium);
        // drive.conf is saved first, so the cmp after the burn shows the refused burn left the
        // drive's state untouched.
        ASSERT_EQ(0, RunShell("cp '" + drive + "/drive.conf' '" + drive + "/before.conf'"));
        const std::string out = Burn(w + "/dvd.iso", drive, r.options, &status);
        EXPECT_EQ(r.status, status);
        EXPECT_NE(std::string::npos, out.find(r.message)) << out;
        EXPECT_EQ(0, RunShell("cmp -s '" + drive + "/drive.conf' '" + drive + "/before.conf'"));
    }
    // A file that is no DVD image.
    const std::string drive = Drive("dvd-r");
    testsupport::WriteFile(w + "/text.iso", "not an image");
    Burn(w + "/text.iso", drive, "", &status);
    EXPECT_NE(0, status);
    // du reports 0 kB allocated, so nothing of the text file reached medium.img.
    EXPECT_EQ(0u, std::stoul(ShellOutput("du -k '" + drive + "/medium.img' | cut -f1")));

    // Erase: quick and full on a used DVD-RW; refused on DVD-R.
    for (const char* full : {"", "--full"}) {
        const std::string rw = Drive("dvd-rw-used");
        EXPECT_EQ(0, RunShell(Tool() + " erase '" + rw + "' " + full + " >/dev/null"));
        EXPECT_NE(std::string::npos, ShellOutput(Tool() + " info '" + rw + "'").find("blank: yes"));
    }
    // drive holds a DVD-R, which erase must refuse. A burn with no arguments is a usage error, 64.
    EXPECT_NE(0, RunShell(Tool() + " erase '" + drive + "' 2>/dev/null"));
    EXPECT_EQ(64, RunShell(Tool() + " burn 2>/dev/null"));
}

// A source cut short is refused before the used disc is erased, naming the
// file and what is missing; the disc keeps its old content.
TEST_F(QuillonToolBurn, BrokenSourcesNeverReachTheDisc)
{
    const std::string& w = *work;
    const long long isoBytes = std::stoll(ShellOutput("stat -c %s '" + w + "/dvd.iso'"));
    // Half the image in whole 2048-byte blocks. For example, 2048000 bytes is 1000 blocks; half is
    // 500 blocks, 1024000 bytes, so 1024000 bytes are reported missing.
    const std::string half = std::to_string(isoBytes / 2048 / 2 * 2048);
    const long long vobBytes = std::stoll(ShellOutput("stat -c %s '" + w + "/dvd/VIDEO_TS/VTS_01_1.VOB'"));
    struct Case {
        const char* name;
        bool image;       // else the folder
        std::string make; // run in a copy of the source; %s is the copy
        std::string message;
    } const cases[] = {
        {"half an image", true, "truncate -s " + half + " '%s'",
         "dvd.iso is cut short: its ISO 9660 volume declares " + std::to_string(isoBytes / 2048) +
             " blocks (" + std::to_string(isoBytes) + " bytes), the file holds " + half + " bytes; " +
             std::to_string(isoBytes - std::stoll(half)) + " bytes missing"},
        {"an empty VOB", false, "truncate -s 0 '%s/VTS_01_1.VOB'",
         "VTS_01_1.VOB is cut short: VTS_01_0.IFO gives the title video " + std::to_string(vobBytes / 2048) +
             " sectors (" + std::to_string(vobBytes) + " bytes), the file holds 0 bytes; " +
             std::to_string(vobBytes) + " bytes missing"},
        {"a VOB 100,000 bytes short", false, "truncate -s -100000 '%s/VTS_01_1.VOB'",
         "VTS_01_1.VOB is cut short: VTS_01_0.IFO gives the title video " + std::to_string(vobBytes / 2048) +
             " sectors (" + std::to_string(vobBytes) + " bytes), the file holds " +
             std::to_string(vobBytes - 100000) + " bytes; 100000 bytes missing"},
        {"a missing BUP", false, "rm '%s/VTS_02_0.BUP'",
         "VTS_02_0.BUP is missing: VTS_02_0.IFO needs its backup copy beside it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The copy keeps the name dvd.iso or VIDEO_TS, so the expected message names the same
        // file.
        const std::string copy = MakeTempDir("broken") + (c.image ? "/dvd.iso" : "/VIDEO_TS");
        ASSERT_EQ(0, RunShell("cp -r '" + w + (c.image ? "/dvd.iso" : "/dvd/VIDEO_TS") + "' '" + copy + "'"));
        std::string make = c.make;
        // Only the first "%s" is replaced; each make command holds exactly one.
        make.replace(make.find("%s"), 2, copy);
        ASSERT_EQ(0, RunShell(make));
        const std::string drive = Drive("dvd-rw-used");
        ASSERT_EQ(0, RunShell("cp '" + drive + "/drive.conf' '" + drive + "/before.conf'"));
        int status = 0;
        const std::string out = Burn(copy, drive, "--erase", &status);
        EXPECT_EQ(1, status) << out;
        EXPECT_NE(std::string::npos, out.find(c.message)) << out;
        // No "erase " line proves the source was checked before the used disc was erased. The
        // drive.conf comparison and "blank: no" confirm the disc kept its old content.
        EXPECT_EQ(std::string::npos, out.find("erase ")) << out;
        EXPECT_EQ(0, RunShell("cmp -s '" + drive + "/drive.conf' '" + drive + "/before.conf'"));
        EXPECT_NE(std::string::npos, ShellOutput(Tool() + " info '" + drive + "'").find("blank: no"));
    }
}

// The menus' video is held to what their cells use: a disc whose menus have
// video is refused with a menu cut short, and a menu without video (to which
// dvdauthor gives sectors it never writes) takes the burn.
TEST_F(QuillonToolBurn, MenuVideoIsHeldToItsCells)
{
    const std::string& w = *work;
    const std::string menus = MakeTempDir("menus");
    // The "menus" project puts t1.mpg from the shared work folder into both the VMGM menu and the
    // title set's menu.
    testsupport::WriteFile(menus + "/menus.xml",
                           "<dvdauthor dest=\"menus\"><vmgm><menus><pgc><vob file=\"" + w +
                               "/t1.mpg\"/><post>jump titleset 1 menu;</post></pgc></menus></vmgm><titleset><menus>"
                               "<pgc><vob file=\"" + w + "/t1.mpg\"/><post>jump title 1;</post></pgc></menus><titles>"
                               "<pgc><vob file=\"" + w + "/t1.mpg\"/></pgc></titles></titleset></dvdauthor>");
    // The "blank" project's VMGM menu has a pgc with no vob, so that menu has no video.
    testsupport::WriteFile(menus + "/blank.xml",
                           "<dvdauthor dest=\"blank\"><vmgm><fpc>jump title 1;</fpc><menus><pgc><post>jump title "
                           "1;</post></pgc></menus></vmgm><titleset><titles><pgc><vob file=\"" + w +
                               "/t1.mpg\"/></pgc></titles></titleset></dvdauthor>");
    ASSERT_EQ(0, RunShell("cd '" + menus + "' && VIDEO_FORMAT=NTSC dvdauthor -x menus.xml >/dev/null 2>&1 && "
                          "VIDEO_FORMAT=NTSC dvdauthor -x blank.xml >/dev/null 2>&1"));
    int status = -1;
    // The disc with a menu without video must burn.
    std::string out = Burn(menus + "/blank", Drive("dvd-r"), "", &status);
    EXPECT_EQ(0, status) << out;
    for (const char* vob : {"VIDEO_TS.VOB", "VTS_01_0.VOB"}) {
        // Cutting one 2048-byte sector off either menu VOB must be refused as menu video cut
        // short.
        ASSERT_EQ(0, RunShell("cp -r '" + menus + "/menus' '" + menus + "/cut' && truncate -s -2048 '" + menus +
                              "/cut/VIDEO_TS/" + vob + "'"));
        out = Burn(menus + "/cut", Drive("dvd-r"), "", &status);
        EXPECT_EQ(1, status) << out;
        EXPECT_NE(std::string::npos, out.find(std::string(vob) + " is cut short: ")) << out;
        EXPECT_NE(std::string::npos, out.find("gives the menu video")) << out;
        // cut is removed so that the next cp -r creates it again, rather than copying menus into
        // the existing folder.
        ASSERT_EQ(0, RunShell("rm -r '" + menus + "/cut'"));
    }
    out = Burn(menus + "/menus", Drive("dvd-r"), "", &status);
    EXPECT_EQ(0, status) << out;
}

// A disc image that its drive cannot write (a full disk, here a file-size
// limit) is a write error of the disc, not a burn that says done.
TEST_F(QuillonToolBurn, HostWriteFailureFailsTheBurn)
{
    const std::string& w = *work;
    for (const char* medium : {"dvd-r", "dvd+rw"}) {
        SCOPED_TRACE(medium);
        const std::string drive = Drive(medium);
        // ulimit -f caps the size of files the tool may write, so writing medium.img fails
        // partway. Both a write-once and a rewritable medium must report the drive's medium error
        // and exit 1 without "done".
        const std::string out = ShellOutput("ulimit -f 1024; " + Tool() + " burn '" + w + "/dvd.iso' '" + drive +
                                            "' 2>&1; echo \"exit=$?\"");
        EXPECT_NE(std::string::npos, out.find("MEDIUM ERROR, write error (sense 3/0C/00)")) << out;
        EXPECT_NE(std::string::npos, out.find("exit=1")) << out;
        EXPECT_EQ(std::string::npos, out.find("done")) << out;
    }
}

// A fault set with the tool is kept in the drive's folder: the next burn,
// of another process, meets it and fails with the drive's answer, once.
TEST_F(QuillonToolBurn, FaultSetByTheToolFailsTheNextBurn)
{
    const std::string& w = *work;
    const std::string drive = Drive("dvd-r");
    // The fault is stored in the drive folder, so the burn run as a separate process below meets
    // it.
    ASSERT_EQ(0, RunShell(Tool() + " sim-fault '" + drive + "' write-error --lba 300"));
    int status = 0;
    std::string out = Burn(w + "/dvd.iso", drive, "", &status);
    EXPECT_EQ(1, status) << out;
    EXPECT_NE(std::string::npos, out.find("WRITE(10) failed: MEDIUM ERROR, write error (sense 3/0C/00)")) << out;
    // Spent: a fresh disc takes the burn.
    ASSERT_EQ(0, RunShell(Tool() + " sim-insert '" + drive + "' dvd-r"));
    out = Burn(w + "/dvd.iso", drive, "", &status);
    EXPECT_EQ(0, status) << out;

    struct Usage {
        const char* args;
    } const usages[] = {{"no-such-fault"}, {"sense:3/0C"}, {"write-error --times 0"}, {"busy --op 1FF"},
                        {"os-error:x"}, {"clear --times 2"}};
    for (const Usage& u : usages)
        EXPECT_EQ(64, RunShell(Tool() + " sim-fault '" + drive + "' " + u.args + " 2>/dev/null")) << u.args;
    // busy with --times -1 is accepted and then cleared; info must still succeed afterwards.
    ASSERT_EQ(0, RunShell(Tool() + " sim-fault '" + drive + "' busy --times -1"));
    ASSERT_EQ(0, RunShell(Tool() + " sim-fault '" + drive + "' clear"));
    EXPECT_EQ(0, RunShell(Tool() + " info '" + drive + "' >/dev/null"));
}

} // namespace
