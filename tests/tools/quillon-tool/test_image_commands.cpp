/*
 * Runs quillon-tool's `image` and `iso` commands on DVD-Video folders and plain file trees, then
 * reads each result back with outside tools (isoinfo, udfinfo, dvdbackup, xorriso) and compares it
 * with the source files. The QuillonToolImage fixture authors one small two-title DVD per suite in
 * SetUpTestSuite. Its folder is shared through the static `work` pointer, which each TEST_F
 * dereferences and TearDownTestSuite frees. The failure tests check the exit status and that
 * neither a new image nor a temporary ".part-" file is left. The signal test spawns the tool
 * directly so that it can signal the running write.
 */
#include "dvd_folder.h"
#include "dvd_titles.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <dirent.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using testsupport::AuthorNtscDvd;
using testsupport::DvdTitlesOf;
using testsupport::MakeTempDir;
using testsupport::PathExists;
using testsupport::ProgramFolder;
using testsupport::ReadFile;
using testsupport::RunShell;
using testsupport::ShellOutput;
using testsupport::WriteFile;

namespace {

std::string Tool()
{
    return "'" + ProgramFolder() + "/quillon-tool'";
}

// Two short titles (two and three chapters) authored by dvdauthor.
class QuillonToolImage : public ::testing::Test {
protected:
    // Runs once before the first TEST_F of the suite, so the dvdauthor run is paid once and not
    // per test. AuthorNtscDvd returns an empty string on success, and any other text is shown as
    // the failure.
    static void SetUpTestSuite()
    {
        // The string is created on the heap so that the static pointer can outlive each test and
        // be released in TearDownTestSuite.
        work = new std::string(MakeTempDir("demo"));
        ASSERT_EQ("", AuthorNtscDvd(*work, {{2, "0,00:00:01"}, {3, "0,00:00:01,00:00:02"}}));
    }
    static void TearDownTestSuite()
    {
        delete work;
        work = nullptr;
    }
    // Null outside the suite's lifetime. Tests dereference it without a check, which relies on
    // SetUpTestSuite having run first.
    static std::string* work;
};
std::string* QuillonToolImage::work = nullptr;

TEST_F(QuillonToolImage, VideoTsBecomesAnImageThatOutsideToolsRead)
{
    const std::string& w = *work;
    const std::string iso = w + "/out.iso";
    // Running under umask 027 shows the tool creates the image with the ordinary requested mode
    // and lets the umask reduce it: 0666 & ~027 = 0640.
    ASSERT_EQ(0, RunShell("umask 027 && " + Tool() + " image '" + w + "/dvd' '" + iso + "' --label 'My Disc'"));
    // The mode a plain create gives: 0666 less the tool's umask.
    EXPECT_EQ("640\n", ShellOutput("stat -c %a '" + iso + "'"));

    const std::string info = ShellOutput("isoinfo -d -i '" + iso + "'");
    // The ISO 9660 volume id is the label in upper case with the space replaced by an underscore.
    // "My Disc" becomes MY_DISC, while the UDF side below keeps "My Disc".
    EXPECT_NE(std::string::npos, info.find("Volume id: MY_DISC")) << info;
    const std::string listing = ShellOutput("isoinfo -l -i '" + iso + "'");
    // The two title sets each give an IFO, a BUP and a VOB, and VIDEO_TS has its own IFO and BUP:
    // 2 + 2 × 3 = 8 files, the same count checked after dvdbackup.
    for (const char* name : {"VIDEO_TS.IFO;1", "VIDEO_TS.BUP;1", "VTS_01_0.IFO;1", "VTS_01_1.VOB;1",
                             "VTS_02_0.BUP;1", "VTS_02_1.VOB;1", "AUDIO_TS"})
        EXPECT_NE(std::string::npos, listing.find(name)) << name << "\n" << listing;
    const std::string udf = ShellOutput("udfinfo '" + iso + "' 2>&1");
    EXPECT_NE(std::string::npos, udf.find("label=My Disc\n")) << udf; // UDF keeps the label as given
    EXPECT_NE(std::string::npos, udf.find("numfiles=8")) << udf;
    EXPECT_NE(std::string::npos, udf.find("udfrev=1.02")) << udf;

    const std::string folderTitles = DvdTitlesOf(w + "/dvd");
    EXPECT_NE(std::string::npos, folderTitles.find("Title: 02")) << folderTitles;
    // The title and chapter layout that libdvdread reports from the image must match what it
    // reports from the folder, byte for byte.
    EXPECT_EQ(folderTitles, DvdTitlesOf(iso));

    // Every file read back through libdvdread equals the folder's.
    ASSERT_EQ(0, RunShell("cd '" + w + "' && dvdbackup -M -i out.iso -o back -n DISC >/dev/null 2>&1"));
    const std::string files = ShellOutput("ls '" + w + "/dvd/VIDEO_TS'");
    std::istringstream names(files);
    std::string name;
    int compared = 0;
    // Files are compared by the names `ls` lists in the source folder. A file missing from the
    // dvdbackup copy reads as a different string and fails here.
    while (names >> name) {
        EXPECT_EQ(ReadFile(w + "/dvd/VIDEO_TS/" + name), ReadFile(w + "/back/DISC/VIDEO_TS/" + name)) << name;
        ++compared;
    }
    EXPECT_EQ(8, compared);
    // And through the ISO 9660 side.
    EXPECT_TRUE(ShellOutput("isoinfo -i '" + iso + "' -x '/VIDEO_TS/VTS_02_1.VOB;1'") ==
                ReadFile(w + "/dvd/VIDEO_TS/VTS_02_1.VOB"));
}

// Fourteen title sets of one 1-second clip: 44 files, more than one sector
// of VIDEO_TS directory on both sides.
TEST(QuillonToolImageMany, ManyTitleSetsReadBackThroughOutsideTools)
{
    const std::string w = MakeTempDir("many");
    ASSERT_EQ(0, RunShell("cd '" + w + "' && ffmpeg -nostdin -loglevel error -f lavfi -i "
                          "testsrc=size=720x480:rate=30000/1001:duration=1 -f lavfi -i sine=duration=1 "
                          "-target ntsc-dvd -b:v 1000k clip.mpg"));
    // Fourteen titlesets that all reuse one clip give a VIDEO_TS directory of 2 + 14 × 3 = 44
    // entries, enough that its directory record needs more than one 2048-byte sector.
    std::string xml = "<dvdauthor dest=\"dvd\"><vmgm/>";
    for (int i = 0; i < 14; ++i)
        xml += "<titleset><titles><pgc><vob file=\"clip.mpg\"/></pgc></titles></titleset>";
    WriteFile(w + "/dvd.xml", xml + "</dvdauthor>");
    ASSERT_EQ(0, RunShell("cd '" + w + "' && VIDEO_FORMAT=NTSC dvdauthor -x dvd.xml >/dev/null 2>&1"));
    const std::string iso = w + "/many.iso";
    ASSERT_EQ(0, RunShell(Tool() + " image '" + w + "/dvd' '" + iso + "' --label MANY"));

    // The root listing's VIDEO_TS line: "d--------- 0 0 0 SIZE ... VIDEO_TS".
    std::istringstream listing(ShellOutput("isoinfo -l -i '" + iso + "'"));
    std::string line;
    uint64_t directoryBytes = 0;
    // The loop stops at the first line that ends with " VIDEO_TS ", because directoryBytes stops
    // being zero there. The size is the fifth whitespace-separated field, after the mode and three
    // numeric columns.
    while (std::getline(listing, line) && directoryBytes == 0)
        if (line.size() > 10 && line.compare(line.size() - 10, 10, " VIDEO_TS ") == 0) {
            std::istringstream fields(line);
            std::string skip;
            fields >> skip >> skip >> skip >> skip >> directoryBytes;
        }
    // More than 2048 bytes means the directory spans at least two sectors, so the tool's
    // multi-sector directory path was taken.
    EXPECT_GT(directoryBytes, 2048u);

    const std::string folderTitles = DvdTitlesOf(w + "/dvd");
    EXPECT_NE(std::string::npos, folderTitles.find("Title: 14")) << folderTitles;
    EXPECT_EQ(folderTitles, DvdTitlesOf(iso));

    ASSERT_EQ(0, RunShell("cd '" + w + "' && dvdbackup -M -i many.iso -o back -n DISC >/dev/null 2>&1"));
    std::istringstream names(ShellOutput("ls '" + w + "/dvd/VIDEO_TS'"));
    std::string name;
    int compared = 0;
    while (names >> name) {
        const std::string original = ReadFile(w + "/dvd/VIDEO_TS/" + name);
        EXPECT_TRUE(original == ReadFile(w + "/back/DISC/VIDEO_TS/" + name)) << name;
        // Each file is also read through isoinfo, so both the UDF side and the ISO 9660 side are
        // checked against the same original bytes.
        EXPECT_TRUE(original == ShellOutput("isoinfo -i '" + iso + "' -x '/VIDEO_TS/" + name + ";1'")) << name;
        ++compared;
    }
    EXPECT_EQ(2 + 14 * 3, compared);
}

TEST_F(QuillonToolImage, BadInputFailsWithItsNumberAndLeavesNoPartialImage)
{
    const std::string& w = *work;
    const std::string out = MakeTempDir("bad");
    const std::string good = out + "/good.iso";
    // The target already holds known text. A failed run must leave it untouched instead of
    // truncating it or replacing it with a partial image.
    WriteFile(good, "an earlier good image");

    // No VIDEO_TS.
    const std::string empty = MakeTempDir("nodvd");
    // A folder with no VIDEO_TS gives exit status 5.
    EXPECT_EQ(5, RunShell(Tool() + " image '" + empty + "' '" + good + "' --label X 2>/dev/null"));
    // A title set whose BUP is missing.
    RunShell("cp -r '" + w + "/dvd' '" + out + "/broken' && rm '" + out + "/broken/VIDEO_TS/VTS_02_0.BUP'");
    const std::string message = ShellOutput(Tool() + " image '" + out + "/broken' '" + good + "' --label X 2>&1");
    EXPECT_NE(std::string::npos, message.find("error 5:")) << message;
    EXPECT_NE(std::string::npos, message.find("VTS_02_0.BUP")) << message;
    // The disk fills up while the image is written (a file-size limit).
    EXPECT_EQ(5, RunShell("prlimit --fsize=400000 " + Tool() + " image '" + w + "/dvd' '" + good +
                                   "' --label X 2>/dev/null"));
    EXPECT_EQ("an earlier good image", ReadFile(good));
    // Only good.iso is left in the folder, so none of the three failures left a part file or a
    // second image.
    EXPECT_EQ("good.iso\n", ShellOutput("ls '" + out + "' | grep -v broken"));
    // A command line that cannot be understood.
    EXPECT_EQ(64, RunShell(Tool() + " image 2>/dev/null"));
}

// The names in a folder that start with `prefix`.
int CountStartingWith(const std::string& folder, const std::string& prefix)
{
    // Returns 0 when the folder cannot be opened. `compare(0, n, prefix)` clamps to the name's
    // length, so a name shorter than the prefix never counts.
    int count = 0;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            count += std::string(entry->d_name).compare(0, prefix.size(), prefix) == 0;
        closedir(dir);
    }
    return count;
}

TEST_F(QuillonToolImage, SignalDuringTheWriteLeavesNoPartFile)
{
    // Two sparse VOBs of nearly 2 GiB each: the write lasts long enough to be
    // interrupted as soon as its temporary file appears.
    const std::string big = MakeTempDir("bigdvd");
    ASSERT_EQ(0, RunShell("cp -r '" + *work + "/dvd/VIDEO_TS' '" + big + "/'"));
    for (const char* vob : {"/VIDEO_TS/VTS_01_1.VOB", "/VIDEO_TS/VTS_02_1.VOB"})
        ASSERT_EQ(0, truncate((big + vob).c_str(), 0x7FFFF000));
    const std::string tool = ProgramFolder() + "/quillon-tool";
    for (int signalNumber : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signalNumber);
        const std::string out = MakeTempDir("signalled");
        const std::string iso = out + "/out.iso";
        std::vector<std::string> words = {tool, "image", big, iso, "--label", "X"};
        std::vector<char*> argv;
        // posix_spawn takes non-const char pointers. They point into `words`, which must outlive
        // the spawn call.
        for (auto& word : words)
            argv.push_back(&word[0]);
        argv.push_back(nullptr);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t set;
        // The child gets an empty signal mask, and SIGINT and SIGTERM at their default actions. A
        // test runner that blocks or ignores them would otherwise pass that on, and the signal
        // would never reach the tool's own handling.
        sigemptyset(&set);
        // setsigmask stores the set as it is at this call, so adding the two signals afterwards
        // changes only the default-action set.
        posix_spawnattr_setsigmask(&attributes, &set);
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGTERM);
        posix_spawnattr_setsigdefault(&attributes, &set);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        pid_t child = 0;
        ASSERT_EQ(0, posix_spawn(&child, tool.c_str(), nullptr, &attributes, argv.data(), environ));
        posix_spawnattr_destroy(&attributes);

        // Waits up to 6000 × 5 ms = 30 s for the temporary file to appear. Exactly one must exist
        // when the signal is sent.
        for (int i = 0; i < 6000 && CountStartingWith(out, "out.iso.part-") == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(1, CountStartingWith(out, "out.iso.part-"));
        kill(child, signalNumber);
        int status = 0;
        pid_t ended = 0;
        // Polls for up to 6000 × 10 ms = 60 s without blocking, so that a tool that ignores the
        // signal can be killed instead of hanging the suite.
        for (int i = 0; i < 6000 && (ended = waitpid(child, &status, WNOHANG)) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (ended == 0) { // never stop the suite on a tool that ignores the signal
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ADD_FAILURE() << "the tool did not end on the signal";
        }
        // The tool must end by the signal itself, not by exit(), and it must have removed its part
        // file first (checked by the empty listing).
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << status;
        EXPECT_EQ("", ShellOutput("ls -A '" + out + "'")); // neither the image nor its part
    }
}

TEST_F(QuillonToolImage, PlainTreeWithBootImageHasAnElToritoCatalog)
{
    const std::string tree = MakeTempDir("plain");
    WriteFile(tree + "/readme.txt", "plain tree\n");
    RunShell("mkdir -p '" + tree + "/docs' && echo doc > '" + tree + "/docs/a.txt'");
    const std::string boot = MakeTempDir("boot") + "/boot.img";
    // A 2048-byte file of one repeated byte serves as the boot image. Only its presence in the
    // catalog is checked, not its contents.
    WriteFile(boot, std::string(2048, '\x90'));
    const std::string iso = MakeTempDir("plainout") + "/plain.iso";
    ASSERT_EQ(0, RunShell(Tool() + " iso '" + tree + "' '" + iso + "' --boot '" + boot + "'"));
    const std::string report = ShellOutput("xorriso -indev '" + iso + "' -report_el_torito plain 2>&1");
    // The line expected in xorriso's report describes one BIOS boot entry, and the next check
    // finds the image's path in the same report.
    EXPECT_NE(std::string::npos, report.find("El Torito boot img :   1  BIOS  y   none")) << report;
    EXPECT_NE(std::string::npos, report.find("/BOOT.IMG")) << report;
    EXPECT_EQ("doc\n", ShellOutput("isoinfo -i '" + iso + "' -x '/DOCS/A.TXT;1'"));
}

// A file of 4 GiB or more does not fit an ISO 9660 file: the tool says so
// and leaves no image.
TEST_F(QuillonToolImage, PlainTreeWithAFileOverFourGibibytesSaysWhy)
{
    const std::string tree = MakeTempDir("huge");
    // truncate makes a sparse file of 2^32 bytes, exactly one byte over the ISO 9660 file limit,
    // without using that much disk.
    ASSERT_EQ(0, RunShell("truncate -s 4294967296 '" + tree + "/big.bin'"));
    const std::string iso = MakeTempDir("hugeout") + "/huge.iso";
    const std::string message = ShellOutput(Tool() + " iso '" + tree + "' '" + iso + "' 2>&1; echo \"exit=$?\"");
    EXPECT_NE(std::string::npos, message.find("'" + tree + "/big.bin' holds 4294967296 bytes, more than the "
                                              "4294967295 (4 GiB - 1) that an ISO 9660 file can hold"))
        << message;
    // The message must state the size rule itself, not a generic failure from the system.
    EXPECT_EQ(std::string::npos, message.find("system error")) << message;
    EXPECT_EQ(std::string::npos, message.find("exit=0")) << message;
    EXPECT_FALSE(testsupport::PathExists(iso));
}

} // namespace
