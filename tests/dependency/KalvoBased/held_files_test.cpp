// Files held from a check to the end of the work: whatever happens to a held
// file's name meanwhile, it is read as it was when held.
#include "held_files.h"
#include "base_exception.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;
using KalvoBased::CHeldFiles;
using KalvoBased::HeldPath;

TEST(HeldFiles, AHeldFileIsReadAsItWasWhateverBecomesOfItsName)
{
    struct Row {
        const char* name;
        std::function<void(const std::string&)> change;
        bool readByItsName; // still there as it was: read by its own name
    };
    const Row rows[] = {
        {"unchanged", [](const std::string&) {}, true},
        {"renamed", [](const std::string& p) { ASSERT_EQ(0, std::rename(p.c_str(), (p + ".moved").c_str())); }, false},
        {"removed", [](const std::string& p) { ASSERT_EQ(0, std::remove(p.c_str())); }, false},
        {"replaced by another file",
         [](const std::string& p) {
             WriteFile(p + ".new", "another picture");
             ASSERT_EQ(0, std::rename((p + ".new").c_str(), p.c_str()));
         },
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = MakeTempDir("held") + "/summer trip.jpg";
        WriteFile(path, "the picture checked");
        {
            CHeldFiles held;
            EXPECT_TRUE(held.Hold({path}).empty());
            row.change(path);
            const std::string read = HeldPath(path);
            EXPECT_EQ(read == path, row.readByItsName) << read;
            EXPECT_EQ("the picture checked", ReadFile(read));
        }
        // Let go: the name is the file's own again.
        EXPECT_EQ(path, HeldPath(path));
    }
}

TEST(HeldFiles, WhatCannotBeHeldIsNamedWithItsReasonAndTheRestIsHeld)
{
    const std::string folder = MakeTempDir("held");
    const std::string there = folder + "/clip.mkv";
    WriteFile(there, "clip");
    CHeldFiles held;
    const std::vector<std::string> refused = held.Hold({folder + "/gone.mkv", there, folder});
    ASSERT_EQ(2u, refused.size());
    EXPECT_EQ(folder + "/gone.mkv: No such file or directory", refused[0]);
    EXPECT_EQ(folder + ": it is not a regular file", refused[1]);
    std::remove(there.c_str());
    EXPECT_EQ("clip", ReadFile(HeldPath(there)));
    EXPECT_EQ(folder + "/gone.mkv", HeldPath(folder + "/gone.mkv"));
}

// A file cut or rewritten in place keeps its descriptor: holding cannot keep
// it as it was, so its change is told, naming it and how it changed.
TEST(HeldFiles, AFileChangedInPlaceIsToldByNameAndHow)
{
    struct Row {
        const char* name;
        std::function<void(const std::string&)> change;
        const char* line; // what the line says after the file's name; none: nothing to tell
    };
    const auto rewrite = [](const std::string& text) {
        return [text](const std::string& p) {
            std::FILE* f = std::fopen(p.c_str(), "r+");
            ASSERT_NE(nullptr, f);
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        };
    };
    const Row rows[] = {
        {"unchanged", [](const std::string&) {}, nullptr},
        {"renamed", [](const std::string& p) { ASSERT_EQ(0, std::rename(p.c_str(), (p + ".moved").c_str())); },
         nullptr},
        {"cut in place", [](const std::string& p) { ASSERT_EQ(0, truncate(p.c_str(), 4)); },
         "was cut short while the disc was being made: it held 19 bytes when it was checked and holds 4 now"},
        {"grown in place", [](const std::string& p) { WriteFile(p, "the picture checked, and more"); },
         "was changed while the disc was being made: its size or time of change is not the one it had when it was "
         "checked"},
        {"rewritten in place at its size", rewrite("THE PICTURE CHECKED"), "was changed while the disc"},
        {"touched only",
         [](const std::string& p) {
             const struct timespec times[2] = {{0, UTIME_OMIT}, {1500000000, 0}};
             ASSERT_EQ(0, utimensat(AT_FDCWD, p.c_str(), times, 0));
         },
         "was changed while the disc"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string folder = MakeTempDir("held");
        const std::string path = folder + "/summer trip.jpg", other = folder + "/other.jpg";
        WriteFile(path, "the picture checked");
        WriteFile(other, "another picture");
        // Checked long ago: a change now gives it another time, however
        // coarse the file system's clock.
        const struct timespec checked[2] = {{0, UTIME_OMIT}, {1234567890, 0}};
        ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), checked, 0));
        CHeldFiles held;
        EXPECT_TRUE(held.Hold({other, path}).empty());
        row.change(path);
        const std::string line = KalvoBased::HeldFileChangeLine(path);
        EXPECT_EQ("", KalvoBased::HeldFileChangeLine(other));
        // The first changed of every held file is the same one.
        EXPECT_EQ(line, KalvoBased::ChangedHeldFileLine());
        if (!row.line) {
            EXPECT_EQ("", line);
            continue;
        }
        EXPECT_EQ(0u, line.find("Err: The file '" + path + "' " + row.line)) << line;
        try {
            KalvoBased::ThrowIfHeldFileChanged(path, "test");
            ADD_FAILURE() << "no error";
        } catch (const CBaseException& e) {
            EXPECT_EQ(KALVO_ERR_BAD_FILE, e.code());
            EXPECT_EQ(line, e.message());
        }
    }
    // Let go: nothing is held, nothing is told.
    EXPECT_EQ("", KalvoBased::ChangedHeldFileLine());
}
