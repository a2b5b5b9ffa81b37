/*
 * Builds ISO 9660 images with CQuillon_ISO9660FileTree from small folders, memory nodes and
 * imported entries, then reads them back through image_reader.h, isoinfo and the C handle
 * functions. Each tree takes its content, notify, boot image or stored descriptor first, then one
 * BuildImage, then Reads from the start. Caught runs a body under Quillon_Guard and returns the
 * error number and text that escape it. The fixture sets a fixed clock and builds a folder holding
 * a file, a two-level subfolder, an empty folder and an empty file.
 */
#include "image_reader.h"

#include "common/cquillon_exception.h"
#include "common/quillon_boundary.h"
#include "image/cquillon_iso9660filetree.h"

#include "quillon_image.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

using testsupport::MakeTempDir;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// The text buffer goes to the guard with its size less one, so the zeroed last byte still ends the
// string.
template <class Body>
std::pair<uint32_t, std::string> Caught(Body body)
{
    char text[1024] = {};
    uint32_t status = 0;
    const uint32_t number = Quillon_Guard({text, sizeof(text) - 1, &status, nullptr}, body);
    return {number, text};
}

// One Read of the full Size from a freshly built tree gives the whole image.
std::string ReadAll(CQuillon_ISO9660FileTree& tree)
{
    std::string image(tree.Size(), '\0');
    tree.Read(image.size(), &image[0]);
    return image;
}

// Each date is a 16-digit string, in the same form as the volume descriptor's date fields.
QuillonIsoTexts Texts()
{
    QuillonIsoTexts t;
    t.volume = "VOLUME";
    t.publisher = "PUB";
    t.application = "APP";
    t.created = t.modified = t.effective = "2024010203040500";
    return t;
}

// Logs each failed entry as "code:path" along with its reason, counts clashes and answers each
// one. An `answer` of -1 leaves the tree's decision as it was, and `rename` is offered as the new
// name every time.
struct Recorder : IQuillon_FileTreeNotify {
    void EntryFailed(uint32_t code, const char* path, const char* reason) override
    {
        failed.push_back(std::to_string(code) + ":" + path);
        reasons.push_back(reason);
    }
    void NameClash(const CQuillon_FileTreeNode&, const CQuillon_FileTreeNode&, std::string* name,
                   uint32_t* decision) override
    {
        ++clashes;
        if (answer >= 0)
            *decision = static_cast<uint32_t>(answer);
        *name = rename;
    }
    std::vector<std::string> failed;
    std::vector<std::string> reasons;
    int clashes = 0;
    int answer = -1;
    std::string rename = "renamed.txt";
};

// A fixed clock, so that two builds of one folder give the same bytes.
void FixedClock(QuillonImageTime* now, void*)
{
    *now = QuillonImageTime{};
    now->epochSeconds = 1700000000;
    now->year = 2023;
    now->month = now->day = 1;
}

class Iso9660Tree : public ::testing::Test {
protected:
    // The folder holds readme.txt, sub/data.bin of 5000 bytes, sub/deep/z, the empty folder
    // "empty" and the empty file "nothing".
    void SetUp() override
    {
        Quillon_SetImageClock(FixedClock, nullptr);
        folder = MakeTempDir("tree");
        WriteFile(folder + "/readme.txt", "hello");
        testsupport::RunShell("mkdir -p '" + folder + "/sub/deep' '" + folder + "/empty'");
        WriteFile(folder + "/sub/data.bin", std::string(5000, 'd'));
        WriteFile(folder + "/sub/deep/z", "z");
        WriteFile(folder + "/nothing", "");
    }
    void TearDown() override { Quillon_SetImageClock(nullptr, nullptr); }
    std::string folder;
};

TEST_F(Iso9660Tree, FolderBecomesAnImageThatReadsBack)
{
    CQuillon_ISO9660FileTree tree;
    tree.AddFolderContents(folder);
    // Passing true asks for the CD-XA mark at byte 1024 of the primary descriptor, checked below.
    // StoredDescriptorOfAnEarlierSessionIsKept builds with false and finds zeros there.
    tree.BuildImage(0, true, Texts());
    const std::string image = ReadAll(tree);
    ASSERT_EQ(static_cast<size_t>(tree.VolumeSpaceSize()) * 2048, image.size());

    auto entries = imagereader::IsoEntries(image);
    // README.TXT, NOTHING, EMPTY, SUB, SUB/DATA.BIN, SUB/DEEP and SUB/DEEP/Z make seven entries.
    EXPECT_EQ(7u, entries.size());
    EXPECT_TRUE(entries["SUB"].folder);
    EXPECT_EQ("hello", image.substr(entries["README.TXT;1"].extent * 2048ull, 5));
    EXPECT_EQ(std::string(5000, 'd'), image.substr(entries["SUB/DATA.BIN;1"].extent * 2048ull, 5000));
    EXPECT_EQ("z", image.substr(entries["SUB/DEEP/Z;1"].extent * 2048ull, 1));
    // The empty file gets extent 0.
    EXPECT_EQ(0u, entries["NOTHING;1"].extent);
    EXPECT_EQ("CD-XA001", image.substr(16 * 2048 + 1024, 8));
    EXPECT_EQ(std::string("\xff" "CD001\x01", 7), image.substr(17 * 2048, 7)); // terminator
    EXPECT_EQ("VOLUME ", image.substr(16 * 2048 + 40, 7));

    // Path table: root, EMPTY, SUB, then DEEP (parent 3), breadth first and sorted.
    const std::string l = image.substr(21 * 2048, tree.PathTableBytes());
    // Each path table record is 8 bytes plus its name padded to an even length: root 8 + 1 + 1 =
    // 10, EMPTY 8 + 5 + 1 = 14, SUB 8 + 3 + 1 = 12, DEEP 8 + 4 = 12. So records start at 0, 10, 24
    // and 36, with the name at +8 and the parent number at +6.
    EXPECT_EQ(10u + 14u + 12u + 12u, l.size());
    EXPECT_EQ("EMPTY", l.substr(10 + 8, 5));
    EXPECT_EQ("SUB", l.substr(24 + 8, 3));
    EXPECT_EQ("DEEP", l.substr(36 + 8, 4));
    EXPECT_EQ(3, l[36 + 6]);

    // Same clock, same image; and an outside reader agrees.
    CQuillon_ISO9660FileTree again;
    again.AddFolderContents(folder);
    again.BuildImage(0, true, Texts());
    EXPECT_TRUE(image == ReadAll(again));
    const std::string path = MakeTempDir("out") + "/t.iso";
    WriteFile(path, image);
    EXPECT_EQ("z", testsupport::ShellOutput("isoinfo -i " + path + " -x '/SUB/DEEP/Z;1'"));
}

TEST_F(Iso9660Tree, NameClashesFollowTheDecision)
{
    struct Case {
        int answer;
        size_t files;
        const char* present;
    };
    // Answers -1 and 0 keep one file, X.TXT;1. Answer 2 keeps both, the second under the rename.
    for (const Case& c : {Case{-1, 1, "X.TXT;1"}, Case{0, 1, "X.TXT;1"}, Case{2, 2, "RENAMED.TXT;1"}}) {
        SCOPED_TRACE(c.answer);
        const std::string dir = MakeTempDir("clash");
        WriteFile(dir + "/x.txt", "lower");
        WriteFile(dir + "/X.TXT", "upper");
        Recorder notify;
        notify.answer = c.answer;
        CQuillon_ISO9660FileTree tree;
        tree.SetNotify(&notify);
        tree.AddFolderContents(dir);
        tree.BuildImage(0, false, Texts());
        EXPECT_EQ(1, notify.clashes);
        auto entries = imagereader::IsoEntries(ReadAll(tree));
        EXPECT_EQ(c.files, entries.size());
        EXPECT_EQ(1u, entries.count(c.present));
    }
    // Two folders of one name merge.
    CQuillon_ISO9660FileTree tree;
    const std::string a = MakeTempDir("a"), b = MakeTempDir("b");
    testsupport::RunShell("mkdir '" + a + "/Dir' '" + b + "/DIR'");
    WriteFile(a + "/Dir/one", "1");
    WriteFile(b + "/DIR/two", "2");
    // Both folders' contents go into one tree, so "Dir" and "DIR" meet in one ISO folder DIR.
    tree.AddFolderContents(a);
    tree.AddFolderContents(b);
    tree.BuildImage(0, false, Texts());
    auto entries = imagereader::IsoEntries(ReadAll(tree));
    EXPECT_EQ(1u, entries.count("DIR/ONE;1"));
    EXPECT_EQ(1u, entries.count("DIR/TWO;1"));
}

TEST_F(Iso9660Tree, BootImageSessionStartImportedAndMemoryEntries)
{
    WriteFile(folder + "/boot.bin", std::string(2048, 'B'));
    CQuillon_ISO9660FileTree tree;
    tree.AddFolderContents(folder + "/sub");
    // The boot file is hidden, so its long name must not appear among the directory entries.
    tree.SetBootImage(folder + "/boot.bin", "a-very-long-boot-name.img", 0, 0, 4, true);
    const uint8_t date[7] = {120, 1, 2, 3, 4, 5, 0};
    // The imported node keeps the extent 500 and length 4096 it was given; the session start does
    // not move it.
    tree.ImportFileTreeNode(nullptr, "previous-session-file.dat", false, date, 500, 4096);
    const std::string block = "memory bytes";
    tree.NewMemoryNode(nullptr, "mem.txt", block.data(), block.size());
    // With session start S, every extent written is absolute, but ReadAll's first byte is sector
    // S.
    const uint32_t S = 1000;
    tree.BuildImage(S, false, Texts());
    const std::string image = ReadAll(tree); // starts at sector S

    EXPECT_EQ("CD001", image.substr(16 * 2048 + 1, 5));
    const std::string record = image.substr(17 * 2048, 2048);
    EXPECT_EQ(0, record[0]);
    EXPECT_EQ("EL TORITO SPECIFICATION", record.substr(7, 23));
    const uint8_t* catalogPointer = reinterpret_cast<const uint8_t*>(record.data() + 71);
    // The boot record's catalog pointer at byte 71 is little-endian and absolute: S + 20, while
    // the catalog sits at image sector 20.
    EXPECT_EQ(S + 20, catalogPointer[0] | (catalogPointer[1] << 8) | (catalogPointer[2] << 16));
    const std::string catalog = image.substr(20 * 2048, 64);
    // The validation entry's 16 little-endian words must sum to zero modulo 65536.
    uint16_t sum = 0;
    for (int i = 0; i < 32; i += 2)
        sum = static_cast<uint16_t>(sum + (uint8_t(catalog[i]) | (uint8_t(catalog[i + 1]) << 8)));
    EXPECT_EQ(0, sum);
    EXPECT_EQ("Quillo", catalog.substr(4, 6));
    // 0x88 opens the boot entry, and its load sector is the little-endian value at catalog byte
    // 40.
    EXPECT_EQ(char(0x88), catalog[32]);
    const uint8_t* e = reinterpret_cast<const uint8_t*>(catalog.data() + 40);
    const uint32_t bootExtent = e[0] | (e[1] << 8) | (e[2] << 16);
    ASSERT_GE(bootExtent, S + 21) << bootExtent;
    // bootExtent - S turns the absolute sector back into a sector of `image`.
    EXPECT_EQ(std::string(2048, 'B'), image.substr((bootExtent - S) * 2048ull, 2048));

    // Extents are absolute: shift the image to where the session lies.
    auto entries = imagereader::IsoEntries(std::string(S * 2048ull, '\0') + image, S + 16);
    // Prepending S zero sectors puts the primary descriptor at S + 16 and lets the absolute
    // extents index the string directly.
    EXPECT_EQ(0u, entries.count("A-VERY-LONG-BOOT-NAME.IMG;1")); // hidden
    EXPECT_EQ(500u, entries["PREVIOUS.DAT;1"].extent);
    EXPECT_EQ(4096u, entries["PREVIOUS.DAT;1"].length);
    EXPECT_EQ(block, image.substr((entries["MEM.TXT;1"].extent - S) * 2048ull, block.size()));
}

TEST_F(Iso9660Tree, FailuresAndLimits)
{
    // BuildImage with no content fails with 3 and this exact message, and a second BuildImage on a
    // built tree also gives 3.
    auto r = Caught([] { CQuillon_ISO9660FileTree tree; tree.BuildImage(0, false, Texts()); });
    EXPECT_EQ(3u, r.first);
    EXPECT_EQ("CQuillon_ISO9660FileTree::BuildImage(): m__PCQuillon_FileTreeNode__Root is NULL", r.second);
    r = Caught([&] {
        CQuillon_ISO9660FileTree tree;
        tree.AddFolderContents(folder);
        tree.BuildImage(0, false, Texts());
        tree.BuildImage(0, false, Texts());
    });
    EXPECT_EQ(3u, r.first);
    EXPECT_NE(std::string::npos, r.second.find("IsImageBuild is TRUE already"));
    // A missing folder gives 5, and AddFolderContents after CancelCreation gives 14.
    EXPECT_EQ(5u, Caught([] { CQuillon_ISO9660FileTree t; t.AddFolderContents("/nonexistent/x"); }).first);
    r = Caught([&] {
        CQuillon_ISO9660FileTree tree;
        tree.CancelCreation();
        tree.AddFolderContents(folder);
    });
    EXPECT_EQ(14u, r.first);

    // Names are cut to what a directory record holds; files of 4 GiB or
    // more do not fit one extent.
    CQuillon_ISO9660FileTree named;
    const std::string bytes = "x";
    auto* longNode = named.NewMemoryNode(nullptr, std::string(230, 'a'), bytes.data(), 1);
    // 230 a's become 205 upper-case A's plus ";1", 207 characters in all.
    EXPECT_EQ(std::string(205, 'A') + ";1", longNode->IsoName());
    // Names go by character: a letter with a mark keeps its plain letter.
    EXPECT_EQ("FETE_SS_.TXT;1",
              named.NewMemoryNode(nullptr, "F\xC3\xAAte_\xC3\x9F\xE6\x97\xA5.txt", bytes.data(), 1)->IsoName());
    named.BuildImage(0, false, Texts());
    EXPECT_EQ(2u, imagereader::IsoEntries(ReadAll(named)).size());
    const std::string huge = MakeTempDir("huge");
    // The comma expression creates the empty file and then yields its path. truncate makes it a
    // sparse file of 2^32 bytes.
    ASSERT_EQ(0, truncate((WriteFile(huge + "/big.bin", ""), huge + "/big.bin").c_str(), 0x100000000ll));
    Recorder hugeNotify;
    CQuillon_ISO9660FileTree hugeTree;
    hugeTree.SetNotify(&hugeNotify);
    hugeTree.AddFolderContents(huge);
    // The oversized file throws nothing: it goes to EntryFailed with code 2 and this reason, and
    // the walk goes on.
    EXPECT_EQ(std::vector<std::string>{"2:" + huge + "/big.bin"}, hugeNotify.failed);
    ASSERT_EQ(1u, hugeNotify.reasons.size());
    EXPECT_EQ("'" + huge + "/big.bin' holds 4294967296 bytes, more than the 4294967295 (4 GiB - 1) that an ISO 9660 "
              "file can hold",
              hugeNotify.reasons[0]);

    // Entries the walk cannot take are reported and skipped; so is a loop.
    const std::string deep = MakeTempDir("deep");
    std::string path = deep;
    // Nests 40-character folders until the path passes 300 characters, then adds a symlink back to
    // the top. Exactly two entries must fail, each with code 2.
    while (path.size() < 300) {
        path += "/" + std::string(40, 'n');
        testsupport::RunShell("mkdir -p '" + path + "'");
    }
    ASSERT_EQ(0, symlink(deep.c_str(), (deep + "/loop").c_str()));
    Recorder notify;
    CQuillon_ISO9660FileTree tree;
    tree.SetNotify(&notify);
    tree.AddFolderContents(deep);
    ASSERT_EQ(2u, notify.failed.size());
    for (const std::string& f : notify.failed)
        EXPECT_EQ("2:", f.substr(0, 2));
}

TEST_F(Iso9660Tree, StoredDescriptorOfAnEarlierSessionIsKept)
{
    uint8_t stored[2048] = {};
    memcpy(stored + 1, "CD001", 5);
    stored[6] = 1;
    memcpy(stored + 7, "KEPT", 4);
    CQuillon_ISO9660FileTree tree;
    // The stored descriptor is written as given at sector 17, which pushes the terminator to
    // sector 18.
    tree.SetStoredDescriptor(stored);
    tree.AddFolderContents(folder);
    tree.BuildImage(0, false, Texts());
    const std::string image = ReadAll(tree);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(stored), 2048), image.substr(17 * 2048, 2048));
    EXPECT_EQ(std::string("\xff" "CD001", 6), image.substr(18 * 2048, 6));
    EXPECT_EQ(std::string(5, '\0'), image.substr(16 * 2048 + 1024, 5)); // no CD-XA mark asked
}

TEST_F(Iso9660Tree, TreeHandleReadsThroughTheCFunctions)
{
    auto* tree = new CQuillon_ISO9660FileTree();
    QUILLON_HANDLE handle = tree->Handle();
    char text[256] = {};
    uint32_t status = 0, high = 7;
    char byte;
    // Reading before BuildImage gives 3.
    EXPECT_EQ(3u, Quillon_FileTree_Read(handle, text, sizeof(text), &status, 1, &byte)); // not built
    tree->AddFolderContents(folder);
    tree->BuildImage(0, false, Texts());
    const uint64_t size = tree->Size();
    // The size fits in 32 bits, so the return value holds all of it, and `high`, set to 7
    // beforehand, must come back as 0.
    EXPECT_EQ(static_cast<uint32_t>(size), Quillon_FileTree_GetSizeInUCHARs(handle, &high));
    EXPECT_EQ(0u, high);
    std::string image(size, '\0');
    // A Read of 4000 bytes and a Read of the rest continue one another. Asking for one more byte
    // then gives 3.
    EXPECT_EQ(0u, Quillon_FileTree_Read(handle, text, sizeof(text), &status, 4000, &image[0]));
    EXPECT_EQ(0u, Quillon_FileTree_Read(handle, text, sizeof(text), &status,
                                        static_cast<uint32_t>(size - 4000), &image[4000]));
    EXPECT_EQ(3u, Quillon_FileTree_Read(handle, text, sizeof(text), &status, 1, &byte)); // past the end
    EXPECT_NE(std::string::npos, std::string(text).find("m__PCQuillon_File__Next is NULL"));
    EXPECT_EQ("CD001", image.substr(16 * 2048 + 1, 5));
    // Destroy clears the handle through its pointer. A null handle then gives 2 from Read and 0
    // from GetSize.
    Quillon_ObjectDestroy(&handle);
    EXPECT_EQ(nullptr, handle);
    EXPECT_EQ(2u, Quillon_FileTree_Read(nullptr, text, sizeof(text), &status, 1, &byte));
    EXPECT_EQ(0u, Quillon_FileTree_GetSizeInUCHARs(nullptr, &high));
}

TEST_F(Iso9660Tree, FolderOfManyFilesSpansSectors)
{
    const std::string dir = MakeTempDir("many");
    // 150 names of over 20 characters cannot share one 2048-byte directory sector, so the folder
    // spans several. isoinfo must list all 150.
    for (int i = 0; i < 150; ++i)
        WriteFile(dir + "/file_number_" + std::to_string(i) + ".dat", std::to_string(i));
    CQuillon_ISO9660FileTree tree;
    tree.AddFolderContents(dir);
    tree.BuildImage(0, false, Texts());
    const std::string image = ReadAll(tree);
    auto entries = imagereader::IsoEntries(image);
    EXPECT_EQ(150u, entries.size());
    EXPECT_EQ("149", image.substr(entries["FILE_NUMBER_149.DAT;1"].extent * 2048ull, 3));
    const std::string path = MakeTempDir("out") + "/many.iso";
    WriteFile(path, image);
    EXPECT_EQ("150\n", testsupport::ShellOutput("isoinfo -f -i " + path + " | grep -c DAT"));
}

} // namespace
