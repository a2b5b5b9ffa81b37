/*
 * Tests the file helpers in sysutils: wildcard matching, creating nested directories, enumerating
 * with find_first and find_next, existence checks, splitting paths, and the low-level file handle
 * calls. Failures are checked either through the thrown exception or through the code left in the
 * shared error service.
 */
#include "base_exception.h"
#include "sysutils.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace KalvoBased;
using testsupport::MakeTempDir;
using testsupport::WriteFile;

TEST(SysutilsFiles, WildcardsMatchAsOnWindows)
{
    struct {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*", "VIDEO_TS", true},   {"*.*", "VIDEO_TS", true},  {"*.*", "a.b", true},
        {"*.IFO", "VTS_01_0.IFO", true}, {"*.IFO", "VTS_01_0.BUP", false}, {"VTS_??_0.IFO", "VTS_01_0.IFO", true},
        {"Pattern.xml", "Pattern.xml", true}, {"Pattern.xml", "pattern.xml", false}, {"a*c", "abbbc", true},
        {"a*c", "abbbd", false}, {"menu.*", "menu", true},
    };
    // Matching is case-sensitive, "*.*" matches a name with no dot, and "menu.*" matches plain
    // "menu".
    for (const auto& c : cases)
        EXPECT_EQ(wildcard_match(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
}

TEST(SysutilsFiles, CreateDirectoryMakesEveryLevel)
{
    std::string root = MakeTempDir("mk");
    // The path mixes '/' and '\', and each becomes a level of its own. A second call with every
    // level present must not throw.
    std::string deep = root + "/one/two\\three/";
    create_directory(deep.c_str());
    EXPECT_TRUE(directory_exists((root + "/one/two/three").c_str()));
    create_directory(deep.c_str()); // all present: no error

    WriteFile(root + "/file", "x");
    try {
        // A file standing where a folder is needed makes the call throw 10021008.
        create_directory((root + "/file/sub").c_str());
        FAIL();
    } catch (CBaseException& e) {
        EXPECT_EQ(e.code(), 10021008);
        EXPECT_EQ(e.message().rfind("Can't create directory, DirName = ", 0), 0u);
    }
}

TEST(SysutilsFiles, FindSkipsDotsAndEndsWithItsCode)
{
    std::string root = MakeTempDir("find");
    try {
        // An empty folder makes find_first throw 10021005 instead of returning a record.
        find_close(find_first(root.c_str(), "*"));
        FAIL() << "an empty folder has nothing to find";
    } catch (CBaseException& e) {
        EXPECT_EQ(e.code(), 10021005);
    }
    WriteFile(root + "/a.txt", "1");
    WriteFile(root + "/b", "22");
    mkdir((root + "/sub").c_str(), 0755);

    // "*.*" still matches "b" and "sub", and "." and ".." never appear. The order is not fixed, so
    // the names are sorted before they are compared.
    find_record* record = find_first(root.c_str(), "*.*");
    std::vector<std::string> names;
    do {
        names.push_back(record->name);
        if (record->name == "sub") {
            EXPECT_EQ(record->attributes & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
        }
        if (record->name == "b") {
            EXPECT_EQ(record->size, 2);
        }
        EXPECT_EQ(find_get_file_name(record), root + "/" + record->name);
    } while (find_next(record));
    find_close(record);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b", "sub"}));
    // Once find_next returns false, the service holds 10021020.
    EXPECT_EQ(GetKalvoException()->GetCode(), 10021020);
}

TEST(SysutilsFiles, ExistenceTests)
{
    std::string root = MakeTempDir("exists");
    WriteFile(root + "/file.vob", "x");
    EXPECT_TRUE(file_exists((root + "/file.vob").c_str()));
    // file_exists is true for a folder. A missing path gives false and leaves 10021005.
    EXPECT_TRUE(file_exists(root.c_str())); // a folder counts as an entry
    EXPECT_FALSE(file_exists((root + "/missing").c_str()));
    EXPECT_EQ(GetKalvoException()->GetCode(), 10021005);
    EXPECT_TRUE(directory_exists(root.c_str()));
    EXPECT_FALSE(directory_exists((root + "/file.vob").c_str()));
}

TEST(SysutilsFiles, PathPieces)
{
    // expand_path resolves "." and "..", turns backslashes into '/', and keeps a trailing
    // separator.
    EXPECT_EQ(expand_path("/a/./b/../c"), "/a/c");
    EXPECT_EQ(expand_path("/a\\b\\"), "/a/b/");
    EXPECT_EQ(include_trailing_backslash(""), "/");
    EXPECT_EQ(include_trailing_backslash("/a\\"), "/a/");
    EXPECT_EQ(include_trailing_backslash("/a"), "/a/");
    EXPECT_EQ(extract_file_name("/x/y/menu.mpg"), "menu.mpg");
    EXPECT_EQ(extract_file_name("/x/y/"), "");
    EXPECT_EQ(extract_file_path("/x/y/menu.mpg"), "/x/y/");
    // A dot in a folder name is not an extension. Only the final ".vob" of "a.b.vob" counts.
    EXPECT_EQ(extract_file_ext("/dir.d/file"), "");
    EXPECT_EQ(extract_file_ext("/d/a.b.vob"), ".vob");
    EXPECT_FALSE(module_file_name().empty());
}

TEST(SysutilsFiles, OpenReadWriteSeekAndErrors)
{
    std::string root = MakeTempDir("io");
    std::string name = root + "/data.bin";
    FileHandle out = file_create(name.c_str());
    ASSERT_NE(out, INVALID_FILE_HANDLE);
    EXPECT_EQ(file_write(out, "abcdef", 6), 6);
    // Seeking to 3 and setting the end there cuts the file to "abc".
    EXPECT_EQ(file_seek(out, 3, 0), 3);
    EXPECT_TRUE(file_set_current_end(out));
    file_close(out);

    FileHandle in = file_open(name.c_str(), FILE_ACCESS_READ);
    char buffer[16];
    EXPECT_EQ(file_read(in, buffer, 16), 3);
    // At the end, file_read gives -1 with 10021016. A count of 0 gives 0.
    EXPECT_EQ(file_read(in, buffer, 16), -1);
    EXPECT_EQ(GetKalvoException()->GetCode(), 10021016);
    EXPECT_EQ(file_read(in, buffer, 0), 0);
    file_close(in);

    // Both of these mode values are refused with 10021010.
    for (uint16_t badMode : {uint16_t(0x3), uint16_t(0x50)}) {
        EXPECT_EQ(file_open(name.c_str(), badMode), INVALID_FILE_HANDLE);
        EXPECT_EQ(GetKalvoException()->GetCode(), 10021010);
    }
    // An empty name is refused with its own message, and a missing file gives 10021013.
    EXPECT_EQ(file_create(""), INVALID_FILE_HANDLE);
    EXPECT_STREQ(GetKalvoException()->GetMessage(), "filename can't be empty");
    EXPECT_EQ(file_open((root + "/missing").c_str(), FILE_ACCESS_READ), INVALID_FILE_HANDLE);
    EXPECT_EQ(GetKalvoException()->GetCode(), 10021013);
    EXPECT_TRUE(file_delete(name.c_str()));
    // Deleting the same file a second time gives false.
    EXPECT_FALSE(file_delete(name.c_str()));
}

TEST(SysutilsFiles, WriteToAFullDiskFails)
{
    // Every write to /dev/full fails with ENOSPC. file_write must turn that into -1 and code
    // 10021013.
    FileHandle full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    EXPECT_EQ(file_write(full, "abc", 3), -1);
    EXPECT_EQ(GetKalvoException()->GetCode(), 10021013);
    close(full);
}
