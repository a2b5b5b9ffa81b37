/*
 * Builds DVD-Video images from generated VIDEO_TS folders and checks them three ways: with the
 * separate reader in image_reader.h, with outside tools, and against the bytes written to a file
 * or pipe. MakeVideoTs writes a folder of information files made by Ifo and VOBs made by Content.
 * Build runs Quillon_DVDVideo_Create, checks the size against the file tree, reads the whole image
 * in pieces and destroys the object. The fixture installs an image clock whose seconds come from
 * its own `epoch` field, so builds under one epoch give the same bytes and a test can change the
 * epoch between builds. TearDown removes the clock again.
 */
#include "image_reader.h"

#include "quillon_debug.h"
#include "quillon_image.h"

#include "test_environment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using testsupport::MakeTempDir;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// Zeroing the whole struct first leaves every field not set here at zero. Only epochSeconds comes
// from the int64_t that `context` points at, so the fixture can move it between builds while the
// date stays fixed.
void FixedClock(QuillonImageTime* now, void* context)
{
    *now = QuillonImageTime{};
    now->epochSeconds = *static_cast<int64_t*>(context);
    now->year = 2024;
    now->month = 5;
    now->day = 6;
    now->hour = 7;
    now->minute = 8;
    now->second = 9;
}

// Each byte is 0xA0 plus a value in 0..36, so every byte lies in 0xA0..0xC4. No sector can
// therefore begin with a tag identifier of 1..9 or 256..266, the ones BadTags checks. For seed 'm'
// (109) the first byte is 0xA0 + 109 % 37 = 0xA0 + 35 = 0xC3.
std::string Content(size_t size, char seed)
{
    std::string s(size, 0);
    for (size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>(0xA0 + ((seed + i * 13) % 37)); // never a tag-like sector start
    return s;
}

// The result is `sectors` sectors less 100 bytes (3 sectors give 6044 bytes) and starts with the
// 12 characters of `kind`. The seed kind[9] is 'V' for both kinds used here. Bytes 0x3E..0x3F hold
// titleSets big-endian with a zero high byte. The big-endian 32-bit field at 196 stays 0 unless
// the title search table is written, in which case it becomes 1, the sector that table is put in.
std::string Ifo(const char* kind, size_t sectors, int titleSets)
{
    std::string s = Content(sectors * 2048 - 100, kind[9]);
    memcpy(&s[0], kind, 12);
    s[0x3E] = 0;
    s[0x3F] = static_cast<char>(titleSets);
    s[196] = s[197] = s[198] = s[199] = 0;
    // The count sits big-endian at 2048..2049, and each 12-byte entry starts at 2048 + 8 + 12 * t
    // with the title set number t + 1 in its byte 6. PatchedIfoFieldsPointAtThePlacedFiles reads
    // bytes 8..11 of such an entry after patching. With no title sets, or only one sector, no
    // table is written.
    if (titleSets > 0 && sectors > 1) { // title search pointers in sector 1
        s[199] = 1;
        s[2048] = 0;
        s[2049] = static_cast<char>(titleSets);
        for (int t = 0; t < titleSets; ++t) {
            std::string entry(12, 0);
            entry[6] = static_cast<char>(t + 1);
            s.replace(2048 + 8 + 12 * t, 12, entry);
        }
    }
    return s;
}

// A VIDEO_TS folder of `titleSets` title sets, each with a menu VOB and
// two title VOBs of a few sectors.
std::string MakeVideoTs(int titleSets, bool withVideoVob = true)
{
    const std::string dir = MakeTempDir("VIDEO_TS");
    WriteFile(dir + "/VIDEO_TS.IFO", Ifo("DVDVIDEO-VMG", 3, titleSets));
    WriteFile(dir + "/VIDEO_TS.BUP", Ifo("DVDVIDEO-VMG", 3, titleSets));
    // Without it the folder lacks the optional menu VOB of the video manager, which
    // OptionalFilesAndTitleSetEnds needs.
    if (withVideoVob)
        WriteFile(dir + "/VIDEO_TS.VOB", Content(5000, 'm'));
    for (int n = 1; n <= titleSets; ++n) {
        char name[32];
        snprintf(name, sizeof(name), "/VTS_%02d_0.IFO", n);
        WriteFile(dir + name, Ifo("DVDVIDEO-VTS", 2, 0));
        snprintf(name, sizeof(name), "/VTS_%02d_0.BUP", n);
        WriteFile(dir + name, Ifo("DVDVIDEO-VTS", 2, 0));
        // VOBs are written under lower-case names, so the image must upper-case them. Sizes of
        // 3000 + 2048 * part + n end mid-sector and differ per title set: set 2, part 1 holds 5050
        // bytes.
        for (int part = 0; part <= 2; ++part) {
            snprintf(name, sizeof(name), "/vts_%02d_%d.vob", n, part); // any case
            WriteFile(dir + name, Content(3000 + 2048 * part + n, static_cast<char>(n + part)));
        }
    }
    return dir;
}

// Holds one build's outcome: Create's result number, its system error and message text, and on
// success the whole image read back.
struct Built {
    uint32_t result = 0;
    uint32_t systemError = 0;
    std::string text;
    std::string image;
};

// `patch` goes to Create's third argument; the tests that pass 1 check patched IFO fields. `piece`
// is the byte count of each Read, so different values check that splitting the read leaves the
// bytes unchanged. If Create fails, the handle must stay null and `image` stays empty.
Built Build(const std::string& folder, uint8_t patch = 0, uint32_t piece = 51200, const char* label = "My Disc-1")
{
    Built b;
    char text[1024] = {};
    QUILLON_DVDVIDEO image = nullptr;
    b.result = Quillon_DVDVideo_Create(&image, folder.c_str(), patch, text, sizeof(text),
                                       &b.systemError, label, "Pub lisher", "app", 2024, 5, 6,
                                       7, 8, 9, 990);
    b.text = text;
    if (b.result != 0) {
        EXPECT_EQ(nullptr, image);
        return b;
    }
    uint64_t size = 0;
    EXPECT_EQ(0u, Quillon_DVDVideo_GetSizeInUCHARs(image, &size));
    QUILLON_HANDLE tree = nullptr;
    EXPECT_EQ(0u, Quillon_DVDVideo_GetTree(image, &tree));
    uint32_t high = 0;
    // The tree gives its size in two 32-bit halves: the low half as the return value and the upper
    // half in `high`. They are joined here to compare with the 64-bit size.
    EXPECT_EQ(size, Quillon_FileTree_GetSizeInUCHARs(tree, &high) | (uint64_t(high) << 32));
    b.image.resize(size);
    // The loop passes no running offset, so it relies on each Read carrying on where the previous
    // one stopped. The last piece is cut to what remains: with piece 12345 it asks for size %
    // 12345 bytes, unless that is zero.
    for (uint64_t done = 0; done < size;) {
        const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(piece, size - done));
        uint32_t status = 0;
        EXPECT_EQ(0u, Quillon_DVDVideo_Read(image, text, sizeof(text), &status, count, 0, &b.image[done]));
        done += count;
    }
    Quillon_DVDVideo_Destroy(image);
    return b;
}

class DVDVideoImage : public ::testing::Test {
protected:
    // Installed for each test and removed in TearDown, so builds outside this suite do not see
    // this clock.
    void SetUp() override { Quillon_SetImageClock(FixedClock, &epoch); }
    void TearDown() override { Quillon_SetImageClock(nullptr, nullptr); }
    int64_t epoch = 1700000000;
};

TEST_F(DVDVideoImage, BothFileSystemsPlaceEveryFileAtTheSameSectors)
{
    const std::string folder = MakeVideoTs(2);
    Built b = Build(folder, 0, 12345);
    ASSERT_EQ(0u, b.result) << b.text;
    EXPECT_EQ(0u, b.image.size() % 2048);
    EXPECT_TRUE(imagereader::BadTags(b.image).empty());

    auto iso = imagereader::IsoEntries(b.image);
    uint32_t partition = 0;
    auto udf = imagereader::UdfFiles(b.image, &partition);
    // The reader finds the UDF partition starting at sector 262, with the VIDEO_TS directory at
    // 260 and AUDIO_TS at 261 just before it. The root's link count of 3 goes with its two
    // subfolders.
    EXPECT_EQ(262u, partition);
    EXPECT_EQ(261u, iso["AUDIO_TS"].extent);
    EXPECT_EQ(260u, iso["VIDEO_TS"].extent);
    EXPECT_EQ(3u, udf[""].linkCount);

    // DVD order: the video manager's IFO, menu VOB and BUP, then for each title set its IFO, menu
    // VOB, title VOBs and BUP. All names are upper-case in the image.
    const std::vector<std::string> order = {
        "VIDEO_TS.IFO", "VIDEO_TS.VOB", "VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_0.VOB",
        "VTS_01_1.VOB", "VTS_01_2.VOB", "VTS_01_0.BUP", "VTS_02_0.IFO", "VTS_02_0.VOB",
        "VTS_02_1.VOB", "VTS_02_2.VOB", "VTS_02_0.BUP"};
    uint32_t previous = 0;
    for (const std::string& name : order) {
        SCOPED_TRACE(name);
        const auto& i = iso["VIDEO_TS/" + name + ";1"];
        const auto& u = udf["VIDEO_TS/" + name];
        // The VOBs' names on disk are lower-case. Replacing the first three and the last three
        // characters turns "VTS_01_1.VOB" into "vts_01_1.vob". For "VIDEO_TS.VOB" this gives a
        // wrong name, which the next statement replaces with the real path.
        std::string disk = name.find(".VOB") != std::string::npos
                               ? ReadFile(folder + "/" + std::string(name).replace(0, 3, "vts").replace(9, 3, "vob"))
                               : ReadFile(folder + "/" + name);
        if (name == "VIDEO_TS.VOB")
            disk = ReadFile(folder + "/VIDEO_TS.VOB");
        EXPECT_EQ(disk.size(), i.length);
        EXPECT_EQ(disk.size(), u.length);
        // Both file systems must place each file at the same sector, the sectors must rise along
        // the order list, and each file's bytes must appear at its extent.
        EXPECT_EQ(i.extent, u.firstSector);
        EXPECT_GT(i.extent, previous); // DVD order on the disc
        previous = i.extent;
        EXPECT_EQ(disk, b.image.substr(static_cast<size_t>(i.extent) * 2048, disk.size()));
    }
    EXPECT_EQ(13u + 3u, udf.size()); // files, both folders and the root
    // The last 256 sectors are anchors pointing at the sequences at 32 and 48.
    const size_t sectors = b.image.size() / 2048;
    // Byte 2 is the low byte of the anchor's tag identifier. It is checked in the last sector and
    // in the sector 256 before the end.
    EXPECT_EQ(2, b.image[(sectors - 1) * 2048]);
    EXPECT_EQ(2, b.image[(sectors - 256) * 2048]);
}

TEST_F(DVDVideoImage, TwoImagesOfOneFolderAreEqualUnderOneClock)
{
    const std::string folder = MakeVideoTs(1);
    // The same folder and epoch, read in pieces of 51200 and of 2048 bytes, must give equal
    // images.
    Built a = Build(folder), b = Build(folder, 0, 2048);
    ASSERT_EQ(0u, a.result) << a.text;
    EXPECT_TRUE(a.image == b.image);
    // Volume identifiers: cleaned label, label with the random number.
    EXPECT_EQ("MY_DISC_1", a.image.substr(16 * 2048 + 40, 9));
    // Sector 16 is the ISO 9660 primary volume descriptor: volume identifier at 40, volume set at
    // 190, publisher at 318, creation date at 813. The label "My Disc-1" is upper-cased, its space
    // and hyphen become underscores, and the field is padded with spaces.
    EXPECT_EQ(' ', a.image[16 * 2048 + 40 + 9]);
    EXPECT_EQ("PUB_LISHER ", a.image.substr(16 * 2048 + 318, 11));
    // The date is made of Create's arguments 2024, 5, 6, 7, 8 and 9, followed by 990 written as
    // hundredths: 990 / 10 gives "99".
    EXPECT_EQ("2024050607080999", a.image.substr(16 * 2048 + 813, 16));
    const std::string volumeSet = a.image.substr(16 * 2048 + 190, 128);
    EXPECT_EQ("MY_DISC_1", volumeSet.substr(0, 9));
    // Every one of the volume set's 128 bytes, padding included, must be an upper-case letter, a
    // digit or an underscore.
    EXPECT_EQ(std::string::npos, volumeSet.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"));

    // One second later on the clock the volume set identifier must change, so its random part
    // follows the clock.
    epoch += 1;
    Built c = Build(folder);
    EXPECT_NE(volumeSet, c.image.substr(16 * 2048 + 190, 128));
}

// The ISO 9660 label takes each character's plain letter; UDF keeps the
// label's own characters (8 bits each while they fit, else 16).
TEST_F(DVDVideoImage, LabelsAreMappedByCharacter)
{
    const std::string folder = MakeVideoTs(1);
    struct Case {
        const char* label;
        const char* iso;
        const char* udf;
    } const cases[] = {
        {"F\xC3\xAAte \xC3\x9F \xC3\x9Cn\xC3\xAF", "FETE_SS_UNI", "F\xC3\xAAte \xC3\x9F \xC3\x9Cn\xC3\xAF"},
        {"\xE6\x97\xA5\xE6\x9C\xAC disc", "___DISC", "\xE6\x97\xA5\xE6\x9C\xAC disc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iso);
        // The ISO volume identifier must be the mapped name plus a space pad. udfinfo, run on the
        // image written to a file, must print the label unchanged on a "label=" line of its own.
        Built b = Build(folder, 0, 51200, c.label);
        ASSERT_EQ(0u, b.result) << b.text;
        const std::string iso = c.iso;
        EXPECT_EQ(iso + " ", b.image.substr(16 * 2048 + 40, iso.size() + 1));
        const std::string path = MakeTempDir("label") + "/label.iso";
        WriteFile(path, b.image);
        const std::string info = testsupport::ShellOutput("udfinfo '" + path + "' 2>&1");
        EXPECT_NE(std::string::npos, info.find(std::string("\nlabel=") + c.udf + "\n")) << info;
    }
}

TEST_F(DVDVideoImage, OptionalFilesAndTitleSetEnds)
{
    // No VIDEO_TS.VOB: the other files in order.
    Built b = Build(MakeVideoTs(1, false));
    ASSERT_EQ(0u, b.result) << b.text;
    auto iso = imagereader::IsoEntries(b.image);
    // With no VIDEO_TS.VOB that entry is absent, yet the title VOBs are still placed.
    EXPECT_EQ(0u, iso.count("VIDEO_TS/VIDEO_TS.VOB;1"));
    EXPECT_EQ(1u, iso.count("VIDEO_TS/VTS_01_1.VOB;1"));

    // Other files are left out, and said so.
    std::string sunk;
    // The sink appends every debug message to `sunk`. It is removed once the build is done, so
    // later builds write nowhere.
    Quillon_SetDebugSink([](const char* text, void* context) { *static_cast<std::string*>(context) += text; }, &sunk);
    const std::string stray = MakeVideoTs(1);
    // Near-DVD names are no title set's: no complaint of a missing one.
    const std::vector<std::string> strays = {"notes.txt", "VTS_5_0.IFO", "VTS_02_0.IFO.BAK", "VTS_02_10.VOB",
                                             "VTS_2X_0.BUP", "VTS_02_0.DAT"};
    for (const std::string& name : strays)
        WriteFile(stray + "/" + name, "not for the disc");
    b = Build(stray);
    Quillon_SetDebugSink(nullptr, nullptr);
    ASSERT_EQ(0u, b.result) << b.text;
    EXPECT_EQ(0u, imagereader::IsoEntries(b.image).count("VIDEO_TS/NOTES.TXT;1"));
    // Every stray, each holding 16 bytes, must be named in its own "left out" message.
    for (const std::string& name : strays)
        EXPECT_NE(std::string::npos, sunk.find(name + "' is not a DVD-Video file, left out")) << sunk;

    // No title sets at all, and VIDEO_TS.IFO lists none.
    const std::string bare = MakeVideoTs(0);
    b = Build(bare);
    ASSERT_EQ(0u, b.result) << b.text;
    EXPECT_EQ(2u + 3u, imagereader::IsoEntries(b.image).size()); // two folders, three files

    // An empty file takes no sectors: extent 0, one allocation of length 0.
    WriteFile(bare + "/VIDEO_TS.VOB", "");
    b = Build(bare);
    ASSERT_EQ(0u, b.result) << b.text;
    iso = imagereader::IsoEntries(b.image);
    uint32_t partition = 0;
    auto udf = imagereader::UdfFiles(b.image, &partition);
    // The empty VOB lies between the 6044-byte IFO and the BUP, and the BUP starts exactly 3
    // sectors after the IFO, so the VOB took no sector.
    EXPECT_EQ(0u, iso["VIDEO_TS/VIDEO_TS.VOB;1"].extent);
    ASSERT_EQ(1u, udf["VIDEO_TS/VIDEO_TS.VOB"].extents.size());
    EXPECT_EQ(0u, udf["VIDEO_TS/VIDEO_TS.VOB"].extents[0].first);
    EXPECT_EQ(iso["VIDEO_TS/VIDEO_TS.IFO;1"].extent + 3, iso["VIDEO_TS/VIDEO_TS.BUP;1"].extent);
}

TEST_F(DVDVideoImage, BadFoldersFailWithTheirNumberAndNoImage)
{
    struct Case {
        const char* what;
        std::function<void(const std::string&)> spoil;
        uint32_t number;
        const char* words;
    };
    // Each case starts from a fresh folder of three title sets plus a stray notes.txt, spoils it
    // in one way, and expects Create's result number and a phrase of its message. Removing
    // VTS_02_0.IFO leaves set 3 after a gap. Removing set 3 leaves VIDEO_TS.IFO listing one set
    // too many. A VOB grown to 0x7FFFF800 bytes (2^31 - 2048) gives 18 rather than 5.
    const std::vector<Case> cases = {
        {"missing VIDEO_TS.IFO", [](const std::string& d) { unlink((d + "/VIDEO_TS.IFO").c_str()); }, 5,
         "required file"},
        {"missing title set BUP", [](const std::string& d) { unlink((d + "/VTS_02_0.BUP").c_str()); }, 5,
         "VTS_02_0.BUP"},
        {"title set after a missing one",
         [](const std::string& d) { unlink((d + "/VTS_02_0.IFO").c_str()); }, 5, "title set 3"},
        {"VIDEO_TS.IFO lists more title sets",
         [](const std::string& d) {
             for (const char* f : {"/VTS_03_0.IFO", "/VTS_03_0.BUP", "/vts_03_0.vob", "/vts_03_1.vob", "/vts_03_2.vob"})
                 unlink((d + f).c_str());
         },
         5, "lists 3 title sets"},
        {"a VOB that cannot be read", [](const std::string& d) {
             unlink((d + "/vts_01_1.vob").c_str());
             // A folder under the VOB's name must be rejected as "is a folder".
             mkdir((d + "/vts_01_1.vob").c_str(), 0755);
         }, 5, "is a folder"},
        {"a FIFO in place of a VOB", [](const std::string& d) {
             unlink((d + "/vts_01_1.vob").c_str());
             // A FIFO under the VOB's name must be rejected by its file type.
             mkfifo((d + "/vts_01_1.vob").c_str(), 0644);
         }, 5, "vts_01_1.vob' is not a regular file"},
        {"an empty IFO", [](const std::string& d) { WriteFile(d + "/VTS_01_0.IFO", ""); }, 5,
         "is not a DVD-Video information file"},
        {"a BUP that is no information file", [](const std::string& d) { WriteFile(d + "/VIDEO_TS.BUP", std::string(4096, 'x')); },
         5, "VIDEO_TS.BUP' (4096 bytes) is not a DVD-Video information file"},
        {"a file too large", [](const std::string& d) { EXPECT_EQ(truncate((d + "/vts_01_2.vob").c_str(), 0x7FFFF800), 0); }, 18,
         "must stay under"},
        {"names differing only in case", [](const std::string& d) { WriteFile(d + "/VTS_01_1.VOB", "other"); }, 5,
         "differ only in case"},
        {"a one-digit title set name", [](const std::string& d) {
             // After the rename, title set 3's other files are left without a VTS_03_0.IFO.
             rename((d + "/VTS_03_0.IFO").c_str(), (d + "/VTS_3_0.IFO").c_str());
         }, 5, "files of title set 3 but no VTS_03_0.IFO"},
    };
    // A failed build speaks of its reason only, not of files it would leave out.
    std::string sunk;
    // The sink collects the messages of all failing cases. At the end it must hold no "left out",
    // so no failed build reports the stray notes.txt.
    Quillon_SetDebugSink([](const char* text, void* context) { *static_cast<std::string*>(context) += text; }, &sunk);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = MakeVideoTs(3);
        WriteFile(folder + "/notes.txt", "not for the disc");
        c.spoil(folder);
        Built b = Build(folder);
        EXPECT_EQ(c.number, b.result);
        EXPECT_NE(std::string::npos, b.text.find(c.words)) << b.text;
        // In the case clash, both spellings must be named in the message.
        if (std::string(c.what) == "names differing only in case") {
            EXPECT_NE(std::string::npos, b.text.find("VTS_01_1.VOB'")) << b.text;
            EXPECT_NE(std::string::npos, b.text.find("vts_01_1.vob'")) << b.text;
        }
    }
    Quillon_SetDebugSink(nullptr, nullptr);
    EXPECT_EQ(std::string::npos, sunk.find("left out")) << sunk;
    // A folder that does not exist gives 5, with ENOENT as the system error.
    Built none = Build("/nonexistent/VIDEO_TS");
    EXPECT_EQ(5u, none.result);
    EXPECT_EQ(static_cast<uint32_t>(ENOENT), none.systemError);

    // Null arguments.
    uint64_t size;
    QUILLON_HANDLE tree;
    // Each call given a null image returns 2, and Destroy must accept null.
    EXPECT_EQ(2u, Quillon_DVDVideo_GetSizeInUCHARs(nullptr, &size));
    EXPECT_EQ(2u, Quillon_DVDVideo_GetTree(nullptr, &tree));
    EXPECT_EQ(2u, Quillon_DVDVideo_Read(nullptr, nullptr, 0, nullptr, 1, 0, &size));
    Quillon_DVDVideo_Destroy(nullptr);
}

// Written to a file in one pass the image holds the bytes it reads as:
// through the kernel's copy into a file, through the buffer into a pipe
// (which takes no kernel copy). A file shortened since Create, and a
// progress that asks to stop, end the write with their numbers.
TEST_F(DVDVideoImage, WrittenToAFileItEqualsWhatItReads)
{
    const std::string folder = MakeVideoTs(2);
    // This image, built with patch 1 and read through Read, is the reference for each write below.
    const Built read = Build(folder, 1);
    ASSERT_EQ(0u, read.result) << read.text;
    char text[1024] = {};
    uint32_t status = 0;
    QUILLON_DVDVIDEO image = nullptr;
    ASSERT_EQ(0u, Quillon_DVDVideo_Create(&image, folder.c_str(), 1, text, sizeof(text), &status, "My Disc-1",
                                          "Pub lisher", "app", 2024, 5, 6, 7, 8, 9, 990));
    const std::string path = MakeTempDir("write") + "/image.iso";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_LE(0, fd);
    uint64_t lastDone = 0;
    // The callback keeps the last `done` and asks to stop only if `done` passes `total`. After a
    // full write, lastDone must equal the image size.
    auto progress = [](uint64_t done, uint64_t total, void* context) -> uint32_t {
        *static_cast<uint64_t*>(context) = done;
        return done > total ? 1 : 0;
    };
    EXPECT_EQ(0u, Quillon_DVDVideo_WriteFile(image, text, sizeof(text), &status, fd, progress, &lastDone)) << text;
    close(fd);
    EXPECT_EQ(read.image.size(), lastDone);
    EXPECT_TRUE(read.image == ReadFile(path));

    int pipeFds[2];
    ASSERT_EQ(0, pipe(pipeFds));
    std::string piped;
    // Draining the pipe on another thread keeps the write from stalling once the pipe buffer is
    // full. The loop ends when read returns 0 after the write end is closed.
    std::thread reader([&] {
        char buffer[65536];
        ssize_t n;
        while ((n = ::read(pipeFds[0], buffer, sizeof(buffer))) > 0)
            piped.append(buffer, static_cast<size_t>(n));
    });
    // The same image object writes a second time, again from its first byte, this time with no
    // progress callback.
    EXPECT_EQ(0u, Quillon_DVDVideo_WriteFile(image, text, sizeof(text), &status, pipeFds[1], nullptr, nullptr)) << text;
    close(pipeFds[1]);
    reader.join();
    close(pipeFds[0]);
    EXPECT_TRUE(read.image == piped);

    // The file is reopened and emptied. A callback that always returns 1 ends the write with 14.
    fd = open(path.c_str(), O_WRONLY | O_TRUNC);
    auto stop = [](uint64_t, uint64_t, void*) -> uint32_t { return 1; };
    EXPECT_EQ(14u, Quillon_DVDVideo_WriteFile(image, text, sizeof(text), &status, fd, stop, nullptr));
    // Shortening a VOB after Create makes the next write fail with 5 and a message giving the byte
    // where the file ends and how many bytes it lacks.
    ASSERT_EQ(0, truncate((folder + "/vts_02_2.vob").c_str(), 10));
    EXPECT_EQ(5u, Quillon_DVDVideo_WriteFile(image, text, sizeof(text), &status, fd, nullptr, nullptr));
    EXPECT_NE(nullptr, strstr(text, "vts_02_2.vob' ends at byte 10, ")) << text;
    EXPECT_NE(nullptr, strstr(text, " bytes short of the ")) << text;
    close(fd);
    Quillon_DVDVideo_Destroy(image);
    // A null image gives 2 even with a valid descriptor (1).
    EXPECT_EQ(2u, Quillon_DVDVideo_WriteFile(nullptr, text, sizeof(text), &status, 1, nullptr, nullptr));
}

TEST_F(DVDVideoImage, VobShortenedAfterCreateFailsTheRead)
{
    const std::string folder = MakeVideoTs(1);
    char text[1024] = {};
    uint32_t status = 0;
    QUILLON_DVDVIDEO image = nullptr;
    ASSERT_EQ(0u, Quillon_DVDVideo_Create(&image, folder.c_str(), 0, text, sizeof(text), &status, "L", "", "",
                                          2024, 1, 1, 0, 0, 0, 0));
    // The VOB shrinks to 10 bytes after Create has measured it. Reading the whole image must then
    // fail with 5 and with EIO as status.
    ASSERT_EQ(0, truncate((folder + "/vts_01_2.vob").c_str(), 10));
    uint64_t size = 0;
    Quillon_DVDVideo_GetSizeInUCHARs(image, &size);
    std::string buffer(size, 0);
    const uint32_t r = Quillon_DVDVideo_Read(image, text, sizeof(text), &status, static_cast<uint32_t>(size), 0,
                                             &buffer[0]);
    EXPECT_EQ(5u, r);
    EXPECT_EQ(static_cast<uint32_t>(EIO), status);
    Quillon_DVDVideo_Destroy(image);
}

TEST_F(DVDVideoImage, VideoTsDeepInAWorkFolderIsTaken)
{
    // The engine's work folders can be deep; the image has no path cap of its own.
    const std::string folder = MakeVideoTs(1);
    std::string deep = MakeTempDir("deep");
    // Adds 61-character components until the path reaches 280 characters. With
    // "/VIDEO_TS/vts_01_1.vob" appended, the file path passes 300, which is checked below.
    while (deep.size() < 280)
        deep += "/" + std::string(60, 'd');
    ASSERT_EQ(0, testsupport::RunShell("mkdir -p '" + deep + "'"));
    deep += "/VIDEO_TS";
    // Moves the whole generated folder under the deep one.
    ASSERT_EQ(0, rename(folder.c_str(), deep.c_str()));
    ASSERT_GT((deep + "/vts_01_1.vob").size(), 300u);

    Built b = Build(deep);
    ASSERT_EQ(0u, b.result) << b.text;
    const auto vob = imagereader::IsoEntries(b.image)["VIDEO_TS/VTS_01_1.VOB;1"]; // a copy: the map is a temporary
    const std::string disk = ReadFile(deep + "/vts_01_1.vob");
    EXPECT_EQ(disk.size(), vob.length);
    EXPECT_EQ(disk, b.image.substr(static_cast<size_t>(vob.extent) * 2048, disk.size()));
}

TEST_F(DVDVideoImage, VobOverOneGibibyteTakesTwoExtents)
{
    const std::string folder = MakeVideoTs(1);
    const uint64_t big = 0x60000000; // 1.5 GiB, sparse: only the head is ever read
    // truncate grows the file to a sparse 0x60000000 bytes without writing them.
    ASSERT_EQ(0, truncate((folder + "/vts_01_1.vob").c_str(), static_cast<off_t>(big)));
    char text[1024] = {};
    uint32_t status = 0;
    QUILLON_DVDVIDEO image = nullptr;
    ASSERT_EQ(0u, Quillon_DVDVideo_Create(&image, folder.c_str(), 0, text, sizeof(text), &status, "L", "", "",
                                          2024, 1, 1, 0, 0, 0, 0)) << text;
    uint64_t size = 0;
    EXPECT_EQ(0u, Quillon_DVDVideo_GetSizeInUCHARs(image, &size));
    std::string head(512 * 2048, 0); // fixed areas, metadata and the small files before the VOB
    EXPECT_EQ(0u, Quillon_DVDVideo_Read(image, text, sizeof(text), &status, static_cast<uint32_t>(head.size()), 0,
                                        &head[0])) << text;
    Quillon_DVDVideo_Destroy(image);

    // Both readers work from this 512-sector head alone, so the VOB's zeros are never read.
    auto iso = imagereader::IsoEntries(head);
    uint32_t partition = 0;
    auto udf = imagereader::UdfFiles(head, &partition);
    const auto& vob = udf["VIDEO_TS/VTS_01_1.VOB"];
    EXPECT_EQ(big, vob.length);
    EXPECT_EQ(big, iso["VIDEO_TS/VTS_01_1.VOB;1"].length);
    ASSERT_EQ(2u, vob.extents.size()); // an extent holds at most 2^30 - 2048 bytes
    // The first extent holds 0x40000000 - 2048 = 0x3FFFF800 bytes. The second holds the rest,
    // 0x60000000 - 0x3FFFF800 = 0x20000800 bytes, and starts 0x3FFFF800 / 2048 = 524287 blocks
    // after the first.
    EXPECT_EQ(0x40000000u - 2048, vob.extents[0].first);
    EXPECT_EQ(big - vob.extents[0].first, vob.extents[1].first);
    EXPECT_EQ(vob.extents[0].second + vob.extents[0].first / 2048, vob.extents[1].second);
    // The files after it follow its last sector, and the image holds them all.
    const uint32_t vobSectors = static_cast<uint32_t>(big / 2048);
    EXPECT_EQ(vob.firstSector + vobSectors, iso["VIDEO_TS/VTS_01_2.VOB;1"].extent);
    EXPECT_EQ(vob.firstSector + vobSectors, udf["VIDEO_TS/VTS_01_2.VOB"].firstSector);
    const auto& bup = iso["VIDEO_TS/VTS_01_0.BUP;1"];
    // The image must end 256 sectors after the BUP's last sector, plus at most 3 more. (length +
    // 2047) / 2048 rounds the 3996-byte BUP up to 2 sectors.
    EXPECT_GE(size / 2048, bup.extent + (bup.length + 2047) / 2048 + 256);
    EXPECT_LT(size / 2048, bup.extent + (bup.length + 2047) / 2048 + 256 + 4);
}

TEST_F(DVDVideoImage, ManyTitleSetsGetAVideoTsDirectoryOfSeveralSectors)
{
    const std::string folder = MakeVideoTs(40); // 3 + 40 * 5 files
    Built b = Build(folder);
    ASSERT_EQ(0u, b.result) << b.text;
    auto iso = imagereader::IsoEntries(b.image);
    uint32_t partition = 0;
    auto udf = imagereader::UdfFiles(b.image, &partition);
    // Each VIDEO_TS directory sector past the first moves AUDIO_TS and the partition start one
    // sector later than in the two-title-set image.
    const uint32_t dirSectors = static_cast<uint32_t>(iso["VIDEO_TS"].length / 2048);
    EXPECT_GT(dirSectors, 1u);
    EXPECT_EQ(261u + dirSectors - 1, iso["AUDIO_TS"].extent);
    EXPECT_EQ(262u + dirSectors - 1, partition);
    size_t files = 0;
    for (const auto& entry : iso) {
        if (entry.second.folder)
            continue;
        ++files;
        // Drops the ISO ";1" version suffix to get the UDF path.
        const std::string udfName = entry.first.substr(0, entry.first.size() - 2);
        EXPECT_EQ(entry.second.extent, udf[udfName].firstSector) << entry.first;
    }
    // 3 + 40 * 5 = 203 files, not counting the folders.
    EXPECT_EQ(3u + 40 * 5, files);
    EXPECT_TRUE(imagereader::BadTags(b.image).empty());
    // An outside reader agrees.
    const std::string path = MakeTempDir("many") + "/many.iso";
    WriteFile(path, b.image);
    // isoinfo lists the image on its own, and the last title set's BUP must appear in its listing.
    const std::string listing = testsupport::ShellOutput("isoinfo -f -i " + path);
    EXPECT_NE(std::string::npos, listing.find("/VIDEO_TS/VTS_40_0.BUP;1")) << listing;
}

TEST_F(DVDVideoImage, PatchedIfoFieldsPointAtThePlacedFiles)
{
    const std::string folder = MakeVideoTs(2);
    Built b = Build(folder, 1);
    ASSERT_EQ(0u, b.result) << b.text;
    auto iso = imagereader::IsoEntries(b.image);
    // Reads the big-endian 32-bit value at byte `offset` of image sector `sector`.
    auto be32 = [&](uint32_t sector, size_t offset) {
        const size_t at = static_cast<size_t>(sector) * 2048 + offset;
        return (uint32_t(uint8_t(b.image[at])) << 24) | (uint32_t(uint8_t(b.image[at + 1])) << 16) |
               (uint32_t(uint8_t(b.image[at + 2])) << 8) | uint8_t(b.image[at + 3]);
    };
    const uint32_t vmg = iso["VIDEO_TS/VIDEO_TS.IFO;1"].extent;
    const uint32_t vmgBup = iso["VIDEO_TS/VIDEO_TS.BUP;1"].extent;
    // The VMG BUP takes 3 sectors (6044 bytes), so vmgBup + 2 is its last sector. The field at 12
    // must hold that sector counted from VIDEO_TS.IFO, in the IFO and in the BUP alike. A title
    // set's BUP takes 2 sectors, hence the + 1 below.
    EXPECT_EQ(vmgBup + 2 - vmg, be32(vmg, 12));
    EXPECT_EQ(3u, be32(vmg, 192));
    EXPECT_EQ(vmgBup + 2 - vmg, be32(vmgBup, 12));
    const uint32_t vts2 = iso["VIDEO_TS/VTS_02_0.IFO;1"].extent;
    EXPECT_EQ(iso["VIDEO_TS/VTS_02_0.BUP;1"].extent + 1 - vts2, be32(vts2, 12));
    // Title search pointer of title 2: its title set's start from VIDEO_TS.IFO.
    EXPECT_EQ(vts2 - vmg, be32(vmg + 1, 8 + 12 + 8));
    EXPECT_EQ(vts2 - vmg, be32(vmgBup + 1, 8 + 12 + 8));
}

} // namespace
