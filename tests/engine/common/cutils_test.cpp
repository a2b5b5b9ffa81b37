/*
 * Tests the shared helpers against real files: time-code text, the log and program folders, stream
 * appending, file and folder sizes, date text, tree removal, temporary names and files, and the
 * queue helper. Each test that touches disk works in its own folder from MakeTempDir. The
 * CTempFileSet test points the engine temp folder at its folder and sets it back to empty when
 * done.
 */
#include "base_exception.h"
#include "ctempfilename.h"
#include "ctempfileset.h"
#include "cutils.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <regex>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace AVBased;
using namespace KalvoBased;
using testsupport::MakeTempDir;
using testsupport::PathExists;
using testsupport::ReadFile;
using testsupport::WriteFile;

TEST(CUtils, FormatTimeCodePadsEveryField)
{
    // A negative time gives "-1", zero has no fraction while 999 ms does, and hours are not
    // wrapped: 360000000 ms is 100 h. For example, 3723456 = 3600000 + 120000 + 3000 + 456, giving
    // "01:02:03.456".
    struct {
        int64_t ms;
        const char* text;
    } cases[] = {
        {-5, "-1"},
        {0, "00:00:00"},
        {999, "00:00:00.999"},
        {1005, "00:00:01.005"},
        {59000, "00:00:59.000"},
        {61000, "00:01:01.000"},
        {3723456, "01:02:03.456"},
        {360000000, "100:00:00.000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatTimeCode(c.ms), c.text) << c.ms;
}

TEST(CUtils, FoldersComeFromTheLoggerAndTheExecutable)
{
    // The test environment is expected to set DVDSTUDIO_LOG_DIR. Both folder functions return
    // their path with a trailing slash.
    std::string logFolder = getenv("DVDSTUDIO_LOG_DIR");
    EXPECT_EQ(GetLogFolder(), logFolder + "/");
    EXPECT_EQ(GetModuleFolder(), testsupport::ProgramFolder() + "/");
}

TEST(CUtils, AppendStreamAddsAtTheEnd)
{
    std::string root = MakeTempDir("append");
    // Covers an empty source and sizes on either side of 1024. Each pass rewrites both files, so
    // "head:" is always the prefix that must survive.
    for (size_t size : {size_t(0), size_t(1024), size_t(1025), size_t(5000)}) {
        std::string source(size, 'x');
        WriteFile(root + "/src", source);
        WriteFile(root + "/dst", "head:");
        CFileStream in((root + "/src").c_str(), FILE_ACCESS_READ);
        CFileStream out((root + "/dst").c_str(), FILE_ACCESS_READWRITE);
        EXPECT_TRUE(AppendStream(&in, &out));
        EXPECT_EQ(ReadFile(root + "/dst"), "head:" + source);
    }
}

TEST(CUtils, AppendStreamReportsAFailedWrite)
{
    std::string root = MakeTempDir("appendfail");
    WriteFile(root + "/src", std::string(3000, 'y'));
    CFileStream in((root + "/src").c_str(), FILE_ACCESS_READ);
    // Every write to /dev/full fails for lack of space, so AppendStream has to report false.
    CFileStream full("/dev/full", FILE_ACCESS_WRITE);
    EXPECT_FALSE(AppendStream(&in, &full));
}

TEST(CUtils, SizesOfFilesAndFolders)
{
    std::string root = MakeTempDir("sizes");
    mkdir((root + "/empty").c_str(), 0755);
    mkdir((root + "/sub").c_str(), 0755);
    WriteFile(root + "/ten", "0123456789");
    WriteFile(root + "/sub/five", "01234");
    // Links count nothing, whether to a file or back up to a parent.
    ASSERT_EQ(symlink("..", (root + "/sub/up").c_str()), 0);
    ASSERT_EQ(symlink("ten", (root + "/ten.link").c_str()), 0);
    EXPECT_EQ(GetFileSize((root + "/ten").c_str()), 10);
    // A missing file reports size 0 rather than failing the call.
    EXPECT_EQ(GetFileSize((root + "/none").c_str()), 0);
    EXPECT_EQ(GetFolderSize(root.c_str()), 15);
    EXPECT_EQ(GetFolderSize((root + "/empty").c_str()), 0);
    EXPECT_EQ(GetKalvoException()->GetCode(), 10021005);
}

TEST(CUtils, TimeTexts)
{
    // Four-digit year, month, day, then six digits of time, joined by dashes.
    EXPECT_TRUE(std::regex_match(MakeTimeStampName(), std::regex(R"(\d{4}-\d\d-\d\d-\d{6})")));
    int v[7] = {-1, -1, -1, -1, -1, -1, -1};
    // Every output starts at -1 so the test can tell which ones were written. A null first pointer
    // makes the call return false.
    ASSERT_TRUE(GetCurrentDateTime(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]));
    EXPECT_GE(v[0], 2024);
    EXPECT_TRUE(v[1] >= 1 && v[1] <= 12);
    EXPECT_EQ(v[6], 0);
    EXPECT_FALSE(GetCurrentDateTime(nullptr, &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]));
}

TEST(CUtils, RemovePathRemovesTreesButNotLinkTargets)
{
    std::string root = MakeTempDir("remove");
    std::string keep = MakeTempDir("keep");
    WriteFile(keep + "/precious", "x");
    create_directory((root + "/a/b").c_str());
    WriteFile(root + "/a/b/file", "1");
    // The link inside the tree points at a folder outside it. RemovePath must delete the link
    // itself and leave keep/precious in place.
    ASSERT_EQ(symlink(keep.c_str(), (root + "/a/link").c_str()), 0);
    RemovePath(root.c_str());
    EXPECT_FALSE(PathExists(root));
    EXPECT_TRUE(PathExists(keep + "/precious"));
}

TEST(CTempFileSet, OpensOnceAndRemovesAll)
{
    std::string root = MakeTempDir("tempset");
    SetEngineTempFolder(root);
    {
        CTempFileSet set;
        // A name made without opening is under the temp root, ends in .log, and does not exist
        // yet.
        std::string unopened = set.MakeTempFileName(nullptr, false);
        EXPECT_EQ(unopened.substr(unopened.size() - 4), ".log");
        EXPECT_EQ(unopened.rfind(root + "/", 0), 0u);
        EXPECT_FALSE(PathExists(unopened));

        std::string registered = root + "/reg.tmp";
        ASSERT_TRUE(set.Add(registered.c_str()));
        // Open on a registered name creates the file and returns a handle. A second Open returns
        // the same handle, and an unregistered name gives INVALID_FILE_HANDLE.
        FileHandle first = set.Open(registered.c_str());
        EXPECT_NE(first, INVALID_FILE_HANDLE);
        EXPECT_EQ(set.Open(registered.c_str()), first);
        EXPECT_EQ(set.Open((root + "/unknown").c_str()), INVALID_FILE_HANDLE);
        EXPECT_TRUE(PathExists(registered));
        set.RemoveAll();
        EXPECT_FALSE(PathExists(registered));
        EXPECT_EQ(set.Count(), 0u);
    }
    // Clears the temp folder so later tests do not write into this one.
    SetEngineTempFolder("");
}

TEST(CUtils, UniqueTempNamesEndInTheirExtension)
{
    std::string root = MakeTempDir("unique");
    for (const char* extension : {"", ".log", ".mpg"}) {
        std::string name = MakeUniqueTempName(root, extension);
        // The length is root + "/kalvo" + six replaced template characters + extension. The name
        // is not created, and two calls give different names.
        ASSERT_EQ(name.size(), root.size() + strlen("/kalvoXXXXXX") + strlen(extension)) << name;
        EXPECT_EQ(name.rfind(root + "/kalvo", 0), 0u) << name;
        EXPECT_EQ(name.find("XXXXXX"), std::string::npos) << name;
        EXPECT_EQ(name.substr(name.size() - strlen(extension)), extension) << name;
        EXPECT_FALSE(PathExists(name)) << name;
        EXPECT_NE(name, MakeUniqueTempName(root, extension));
    }
}

TEST(CUtils, ExcludeTrailingSeparator)
{
    EXPECT_EQ(ExcludeTrailingSeparator("/a/b/"), "/a/b");
    EXPECT_EQ(ExcludeTrailingSeparator("/a/b"), "/a/b");
    EXPECT_THROW(ExcludeTrailingSeparator(""), CBaseException);
}

TEST(CTempFileName, DeletesItsFileOnlyWhenItOwnsIt)
{
    std::string root = MakeTempDir("temp name");
    std::string kept, dropped;
    {
        // A fresh name does not own its file, so the file written below survives the destructor.
        CTempFileName name(root, ".vob");
        EXPECT_FALSE(name.Owns());
        EXPECT_EQ(name.Name().rfind(root + "/", 0), 0u) << name.Name();
        EXPECT_EQ(name.Name().substr(name.Name().size() - 4), ".vob");
        kept = name.Name();
        WriteFile(kept, "x");
    }
    EXPECT_TRUE(PathExists(kept)) << "not owned: left alone";
    {
        CTempFileName name(root, ".vob");
        dropped = name.Name();
        EXPECT_NE(dropped, kept);
        WriteFile(dropped, "x");
        // Ownership makes the destructor delete the file.
        name.SetOwns(true);
    }
    EXPECT_FALSE(PathExists(dropped));
    {
        // Owning a name whose file was never made must not throw.
        CTempFileName never(root, "");
        never.SetOwns(true); // no file was made: nothing to delete, no complaint
    }
    // A missing folder makes the constructor throw.
    EXPECT_THROW(CTempFileName(root + "/missing", ".log"), CBaseException);
}

TEST(CUtils, ListPushBackAppendsItemsHoldingTheValueInTheFourthWord)
{
    std::deque<QueueItem*> queue;
    ASSERT_TRUE(ListPushBack(queue, 7));
    ASSERT_TRUE(ListPushBack(queue, 0xFFFFFFFFu));
    ASSERT_EQ(queue.size(), 2u);
    // Each item holds the value in words[3] with the other words zero. 0xFFFFFFFF is stored
    // unchanged, and the test frees the items itself.
    const uint32_t first[6] = {0, 0, 0, 7, 0, 0};
    EXPECT_EQ(memcmp(queue[0]->words, first, sizeof first), 0);
    EXPECT_EQ(queue[1]->words[3], 0xFFFFFFFFu);
    for (QueueItem* item : queue)
        delete item;
}
