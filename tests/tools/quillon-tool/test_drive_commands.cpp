// quillon-tool's drive commands on simulated drive folders: what `info`
// prints for each medium, and how insert and eject change it.
#include "test_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using testsupport::MakeTempDir;
using testsupport::ProgramFolder;
using testsupport::RunShell;
using testsupport::ShellOutput;

namespace {

// Builds the tool's path from ProgramFolder() in single quotes, so that a folder name with spaces
// stays one shell word in every command the tests build.
std::string Tool()
{
    return "'" + ProgramFolder() + "/quillon-tool'";
}

// True when `line` is followed at once by a newline, so the expected text must end a line of
// output: "free: 0 bytes" matches "free: 0 bytes\n" but not "free: 0 bytes used\n". Only the end
// of the line is anchored, not its start.
bool Has(const std::string& text, const std::string& line)
{
    return text.find(line + "\n") != std::string::npos;
}

// For each medium in the table, this test creates a fresh simulated drive and checks each field
// that `info` prints, one table row per medium.
TEST(QuillonToolDrive, InfoPrintsWhatTheDescriptionTablesSay)
{
    // Each member is one whole expected line of `info` output, with its label and unit, compared
    // through Has.
    struct Case {
        const char* medium;
        const char* discType;
        const char* blank;
        const char* used;
        const char* free;
        const char* speeds;
        const char* erase;
    };
    const Case cases[] = {
        {"dvd-r", "disc type: 4 (DVD-R)", "blank: yes", "used: 0 bytes", "free: 4707319808 bytes", "write speeds: 16.0x", "erase modes: -"},
        {"dvd+r", "disc type: 7 (DVD+R)", "blank: yes", "used: 0 bytes", "free: 4700372992 bytes", "write speeds: 16.0x", "erase modes: -"},
        {"dvd-rw", "disc type: 5 (DVD-RW)", "blank: yes", "used: 0 bytes", "free: 4706074624 bytes", "write speeds: 16.0x", "erase modes: full quick"},
        {"dvd-rw-used", "disc type: 5 (DVD-RW)", "blank: no", "used: 536870912 bytes", "free: 4169203712 bytes", "write speeds: 16.0x", "erase modes: full quick"},
        {"dvd+rw", "disc type: 8 (DVD+RW)", "blank: yes", "used: 0 bytes", "free: 4700372992 bytes", "write speeds: 16.0x", "erase modes: full quick"},
        {"dvd+rw-used", "disc type: 8 (DVD+RW)", "blank: no", "used: 536870912 bytes", "free: 4163502080 bytes", "write speeds: 16.0x", "erase modes: full quick"},
        {"dvd-r-dl", "disc type: 6 (DVD-R DL)", "blank: yes", "used: 0 bytes", "free: 8543666176 bytes", "write speeds: 16.0x", "erase modes: -"},
        {"dvd+r-dl", "disc type: 9 (DVD+R DL)", "blank: yes", "used: 0 bytes", "free: 8547991552 bytes", "write speeds: 16.0x", "erase modes: -"},
        {"dvd-rom", "disc type: 2 (DVD-ROM)", "blank: no", "used: 536870912 bytes", "free: 0 bytes", "write speeds: -", "erase modes: -"},
        {"cd-r", "disc type: 0 (other (CD or unknown))", "blank: no", "used: 0 bytes", "free: 0 bytes", "write speeds: -", "erase modes: -"},
        {"cd-rw", "disc type: 0 (other (CD or unknown))", "blank: no", "used: 0 bytes", "free: 0 bytes", "write speeds: -", "erase modes: -"},
        {"none", "disc type: 1 (none)", "blank: no", "used: 0 bytes", "free: 0 bytes", "write speeds: -", "erase modes: -"},
    };
    // Each medium gets its own subfolder of one temporary root, so no case reads a drive left
    // behind by an earlier case.
    const std::string root = MakeTempDir("drives");
    for (const Case& c : cases) {
        // The rows look alike, so the medium name is attached to every failure to show which row
        // failed.
        SCOPED_TRACE(c.medium);
        const std::string dir = root + "/" + c.medium;
        // ASSERT ends the test at the first medium that cannot be created, because running `info`
        // on a missing drive would only add unrelated failures.
        ASSERT_EQ(0, RunShell(Tool() + " sim-create '" + dir + "' --media " + c.medium));
        const std::string out = ShellOutput(Tool() + " info '" + dir + "'");
        // The two trailing spaces belong to the expected vendor field, and Has requires the
        // newline right after them.
        EXPECT_TRUE(Has(out, "vendor: SIMDRV  ")) << out;
        EXPECT_TRUE(Has(out, c.discType)) << out;
        EXPECT_TRUE(Has(out, c.blank)) << out;
        EXPECT_TRUE(Has(out, c.used)) << out;
        EXPECT_TRUE(Has(out, c.free)) << out;
        EXPECT_TRUE(Has(out, c.speeds)) << out;
        EXPECT_TRUE(Has(out, c.erase)) << out;
    }
}

// The tracking preset gives a DVD-R drive four write speeds instead of the single 16.0x of the
// plain drives above. Ejecting then gives disc type 1, and inserting dvd+rw-used gives type 8 with
// a volume label.
TEST(QuillonToolDrive, InsertAndEjectChangeTheDisc)
{
    const std::string dir = MakeTempDir("drive") + "/d";
    ASSERT_EQ(0, RunShell(Tool() + " sim-create '" + dir + "' --media dvd-r --preset tracking"));
    EXPECT_TRUE(Has(ShellOutput(Tool() + " info '" + dir + "'"), "write speeds: 2.0x 4.0x 8.0x 16.0x"));
    ASSERT_EQ(0, RunShell(Tool() + " sim-eject '" + dir + "'"));
    // After the eject, the same folder reports the line that the "none" medium gives in the table
    // test.
    EXPECT_TRUE(Has(ShellOutput(Tool() + " info '" + dir + "'"), "disc type: 1 (none)"));
    ASSERT_EQ(0, RunShell(Tool() + " sim-insert '" + dir + "' dvd+rw-used"));
    const std::string out = ShellOutput(Tool() + " info '" + dir + "'");
    EXPECT_TRUE(Has(out, "disc type: 8 (DVD+RW)")) << out;
    EXPECT_TRUE(Has(out, "volume: SIM_VOLUME")) << out;
    // The disc in the folder is an image the outside tools read.
    EXPECT_EQ(0, RunShell("isoinfo -d -i '" + dir + "/medium.img' | grep -q 'Volume id: SIM_VOLUME'"));
}

TEST(QuillonToolDrive, BadInputFailsClearly)
{
    const std::string dir = MakeTempDir("bad") + "/d";
    // Neither of these failed creates leaves a folder behind. The sim-insert and sim-eject checks
    // below depend on `dir` still not existing.
    EXPECT_NE(0, RunShell(Tool() + " sim-create '" + dir + "' --media floppy 2>/dev/null"));
    EXPECT_NE(0, RunShell(Tool() + " sim-create '" + dir + "' --media dvd-r --preset nosuch 2>/dev/null"));
    EXPECT_NE(0, RunShell(Tool() + " sim-insert '" + dir + "' dvd-r 2>/dev/null")); // no drive there
    // A folder that is not a simulated drive is named as such by every
    // command that takes a drive.
    const std::string plain = MakeTempDir("plain");
    // Each command that takes a drive, run on an existing folder with no drive.conf, must print
    // the same single line on stderr and exit with status 1.
    for (const std::string& command : {"sim-insert '" + plain + "' dvd-r", "sim-fault '" + plain + "' write-error",
                                      "info '" + plain + "'", "erase '" + plain + "'",
                                      "burn '" + plain + "' '" + plain + "'"}) {
        SCOPED_TRACE(command);
        // The redirections apply left to right: stderr goes to the captured pipe first, and then
        // stdout is discarded. Only the error line and the echoed status are compared.
        EXPECT_EQ("quillon-tool: " + plain + " is not a simulated drive: it holds no drive.conf "
                  "(quillon-tool sim-create makes one)\nexit 1\n",
                  ShellOutput(Tool() + " " + command + " 2>&1 >/dev/null; echo \"exit $?\""));
    }
    // `dir` was never created, so sim-eject names the missing path instead of the missing
    // drive.conf.
    EXPECT_NE(std::string::npos,
              ShellOutput(Tool() + " sim-eject '" + dir + "' 2>&1").find(dir + " does not exist"));
    EXPECT_NE(0, RunShell(Tool() + " info '" + dir + "' 2>/dev/null"));
    // A bare name such as sr99 is neither a drive folder nor an existing path here, and `info`
    // must fail on it.
    EXPECT_NE(0, RunShell(Tool() + " info sr99 2>/dev/null"));
    // A command line a subcommand cannot take shows that subcommand's usage.
    EXPECT_EQ(64, RunShell(Tool() + " sim-create x 2>/dev/null"));
    // The same call is repeated with stderr captured, to check that the usage text printed is
    // sim-create's own.
    EXPECT_NE(std::string::npos, ShellOutput(Tool() + " sim-create x 2>&1").find("usage: quillon-tool sim-create DIR"));
}

} // namespace
