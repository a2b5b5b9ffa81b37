// Files held from a check to the end of the work: whatever happens to a held
// file's name meanwhile, it is read as it was when held.
#include "held_files.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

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
