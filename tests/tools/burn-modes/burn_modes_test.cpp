// Create modes 1 to 6 of a whole DVD job: mastrel-run makes the DVD-Video
// folder, then the image, the disc or both. The discs go to simulated drives
// of each kind; lsdvd reads them and the images as it reads the folder.
#include "dvd_titles.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <string>

using namespace testsupport;

namespace {

// Names in `folder` that match the shell glob, one per line, with trailing newlines cut; empty
// when nothing matches, since ls's complaint goes to /dev/null. The pattern is left unquoted so
// the shell expands it.
std::string Listing(const std::string& folder, const std::string& pattern)
{
    std::string found = ShellOutput("cd " + ShellQuote(folder) + " && ls -d " + pattern + " 2>/dev/null");
    while (!found.empty() && found.back() == '\n')
        found.pop_back();
    return found;
}

TEST(BurnModes, EveryCreateModeMakesWhatItNames)
{
    const std::string work = MakeTempDir("modes");
    const std::string bin = ProgramFolder();
    // dvd-job.sh with --prepare-only runs once to make job/project.xml, which every case below
    // copies and edits.
    ASSERT_EQ(0, RunShell("bash " + ShellQuote(std::string(DVDSTUDIO_SOURCE_DIR) + "/tools/demo/dvd-job.sh") + " " +
                          ShellQuote(work + "/job") + " --prepare-only --bin " + ShellQuote(bin) + " >/dev/null 2>&1"));
    struct Case {
        int mode;
        const char* medium; // "" for no drive
        bool image;         // an ISO image is left in the output folder
        bool folder;        // the DVD-Video folder is kept
    } const cases[] = {
        {1, "", true, false},         {2, "", true, true},           {3, "dvd-r", false, false},
        {4, "dvd-rw-used", true, false}, {5, "dvd+r", false, true}, {6, "dvd+rw-used", true, true},
    };
    std::string reference;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::string mode = std::to_string(c.mode);
        const std::string out = work + "/out" + mode;
        // A case without a medium uses no drive, so an empty string reaches both cdRomName and
        // QUILLON_SIM_DRIVES.
        const std::string drive = *c.medium ? work + "/drive" + mode : "";
        if (!drive.empty()) {
            ASSERT_EQ(0, RunShell(ShellQuote(bin + "/quillon-tool") + " sim-create " + ShellQuote(drive) + " --media " +
                                  c.medium));
        }
        const std::string project = work + "/job/p" + mode + ".xml";
        // sed puts the case's mode into createMode, the drive into cdRomName and the case's own
        // out folder into outPutPath, writing p<mode>.xml so that cases share no project file.
        ASSERT_EQ(0, RunShell("mkdir -p " + ShellQuote(out) + " && sed -e 's/createMode=\"0\"/createMode=\"" + mode +
                              "\"/' -e 's#cdRomName=\"\"#cdRomName=\"" + drive +
                              "\"#' -e 's#outPutPath=\"[^\"]*\"#outPutPath=\"" + out + "\"#' " +
                              ShellQuote(work + "/job/project.xml") + " > " + ShellQuote(project)));
        const std::string printed =
            ShellOutput("QUILLON_SIM_DRIVES=" + ShellQuote(drive) + " QUILLON_SIM_CLOCK=virtual " +
                        ShellQuote(bin + "/mastrel-run") + " " + ShellQuote(project) + " 2>&1; echo exit=$?");
        // Both streams are merged and echo appends the status, so a good run's output ends with a
        // "finished" line followed by exit=0.
        ASSERT_NE(std::string::npos, printed.find("finished\nexit=0")) << printed;

        const std::string image = Listing(out, "*.iso");
        const std::string folder = Listing(out, "*/");
        EXPECT_EQ(c.image, !image.empty()) << image;
        EXPECT_EQ(c.folder, !folder.empty()) << folder;
        // With a drive, the simulated medium.img is what every other output must match; without
        // one, the ISO image is.
        const std::string titles = DvdTitlesOf(drive.empty() ? out + "/" + image : drive + "/medium.img");
        if (!image.empty()) {
            EXPECT_EQ(titles, DvdTitlesOf(out + "/" + image));
        }
        if (!folder.empty()) {
            EXPECT_EQ(titles, DvdTitlesOf(out + "/" + folder));
        }
        // The first case sets the reference that every later mode must equal, and checks its two
        // titles' lengths of 6 and 4 seconds.
        if (reference.empty()) {
            reference = titles;
            EXPECT_NE(std::string::npos, reference.find("Title: 01, Length: 00:00:06")) << reference;
            EXPECT_NE(std::string::npos, reference.find("Title: 02, Length: 00:00:04")) << reference;
        }
        EXPECT_EQ(reference, titles);
        if (!drive.empty()) {
            // A medium that was burnt must no longer report itself as blank.
            EXPECT_NE(std::string::npos,
                      ShellOutput(ShellQuote(bin + "/quillon-tool") + " info " + ShellQuote(drive)).find("blank: no"));
        }
    }
}

} // namespace
