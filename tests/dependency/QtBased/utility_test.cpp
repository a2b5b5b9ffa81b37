/*
 * Checks the Qt-based utility helpers against the system around them: size, aspect and channel
 * texts, and file-dialog filter parsing. It also covers a folder write probe, free space compared
 * with df, and font markup read back by ParseTextMarkup. Scrambled video packs are detected in a
 * VOB made by ffmpeg, and a folder is opened through the program named in DVDSTUDIO_FILE_OPENER.
 * Failures are read through GetKalvoException after each call.
 */
#include "base_exception.h"
#include "test_environment.h"
#include "text_markup.h"
#include "utility.h"

#include <QTextBoundaryFinder>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

using testsupport::ShellQuote;

TEST(Utility, TextsForSizesAspectsAndChannels)
{
    struct SizeCase {
        uint64_t bytes;
        const char* text;
    };
    // File sizes step in powers of 1024 and move up a unit only above it: 1024 stays "1024 B",
    // 1025 becomes "1.00 KB", and 1048576 is still "1024.00 KB".
    for (const SizeCase& c : {SizeCase{0, "0 B"}, SizeCase{1024, "1024 B"}, SizeCase{1025, "1.00 KB"},
                              SizeCase{1048576, "1024.00 KB"}, SizeCase{1048577, "1.00 MB"},
                              SizeCase{1073741825ull, "1.00 GB"}})
        EXPECT_EQ(FormatFileSize(c.bytes).toStdString(), c.text) << c.bytes;
    // Disc and output sizes count in powers of 1000, as the ruler and disc labels do.
    // A wrapped message never breaks between the number and its unit.
    for (const SizeCase& c :
         {SizeCase{999, "999\u00a0B"}, SizeCase{1000, "1.00\u00a0KB"}, SizeCase{4700000000ull, "4.70\u00a0GB"},
          SizeCase{2298496ull * 2048, "4.71\u00a0GB"}, SizeCase{8380000000ull, "8.38\u00a0GB"}}) {
        // 2298496 * 2048 = 4707319808 bytes, which in powers of 1000 rounds to 4.71 GB.
        const QString text = FormatDiscSize(c.bytes);
        EXPECT_EQ(text.toStdString(), c.text) << c.bytes;
        // This is the index of the unit's first letter, and a line break allowed there would
        // separate the number from its unit.
        const int unit = text.size() - (text.endsWith("KB") || text.endsWith("MB") || text.endsWith("GB") ? 2 : 1);
        QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
        lines.setPosition(unit);
        EXPECT_FALSE(lines.isAtBoundary()) << c.text;
    }
    // Ratios near a common screen shape take its name, so 1.76 becomes 16:9; the others are
    // written with two decimals against 1.
    EXPECT_EQ(AspectRatioText(1.76), "16:9");
    EXPECT_EQ(AspectRatioText(1.35), "4:3");
    EXPECT_EQ(AspectRatioText(1.25), "5:4");
    EXPECT_EQ(AspectRatioText(2.35), "2.35:1");
    EXPECT_EQ(AspectRatioText(1.85), "1.85:1");
    EXPECT_EQ(ChannelCountText(2), "2");
    EXPECT_EQ(ChannelCountText(6), "5.1");
    EXPECT_EQ(ChannelCountText(8), "7.1");
    // The high 16 bits hold 32 and the low 16 bits hold 27, so 720 / 480 * 32 / 27 = 16 / 9.
    EXPECT_DOUBLE_EQ(CalcDisplayAspect((32u << 16) | 27u, 720, 480), 16.0 / 9.0);
    EXPECT_DOUBLE_EQ(CalcDisplayAspect(5u << 16, 720, 480), 1.5); // a zero denominator is ignored
}

TEST(Utility, FilterExtensions)
{
    // Only text inside parentheses counts. "*.*" gives "*" and the "*." prefix is cut. The
    // repeated mp4 appears once, x without "*." is dropped, and the ';' of "*.mp3;" stays.
    QStringList list = GetFilterExtensions("All Files (*.*);;  Video (*.mp4  *.h.264 *.mp4 x);;Audio (*.mp3; *.wav)");
    EXPECT_EQ(list, (QStringList{"*", "mp4", "h.264", "mp3;", "wav"}));
    EXPECT_TRUE(GetFilterExtensions("no brackets").isEmpty());
}

TEST(Utility, WritableProbeLeavesNothingBehind)
{
    std::string folder = testsupport::MakeTempDir("probe");
    EXPECT_TRUE(IsDirWritable(folder.c_str()));
    EXPECT_EQ(testsupport::ShellOutput("ls -A " + ShellQuote(folder)), "");
    EXPECT_FALSE(IsDirWritable((folder + "/missing").c_str()));
    EXPECT_FALSE(IsDirWritable(nullptr));
    EXPECT_EQ(GetKalvoException()->GetCode(), KALVO_ERR_BAD_POINTER);
}

TEST(Utility, FreeSpaceAgreesWithDf)
{
    std::string folder = testsupport::MakeTempDir("free space ä");
    // Compared with df's available bytes for the same folder, whose name holds a non-ASCII letter.
    int64_t ours = GetDiskFreeSpace(folder.c_str());
    int64_t df = std::atoll(
        testsupport::ShellOutput("df -B1 --output=avail " + ShellQuote(folder) + " | tail -n 1").c_str());
    ASSERT_GT(df, 0);
    // Other processes write to the same disk between the two questions.
    EXPECT_NEAR(static_cast<double>(ours), static_cast<double>(df), 64.0 * 1048576 + df * 0.01);

    EXPECT_EQ(GetDiskFreeSpace(""), 0);
    EXPECT_EQ(GetKalvoException()->GetCode(), KALVO_ERR_INVALID_ARG);
    EXPECT_STREQ(GetKalvoException()->GetMessage(), "path empty");
    EXPECT_EQ(GetDiskFreeSpace((folder + "/missing").c_str()), 0);
    EXPECT_EQ(GetKalvoException()->GetCode(), KALVO_ERR_FAILED);
}

TEST(Utility, FontMarkupCarriesAnyTextThroughTheParser)
{
    // The bytes 0xFF, 0x00, 0xFF, 0x00 appear in that order as "#FF00FF00" and as argb, and the
    // flags true, true, false, true map to italic, bold, no underline and strike-through. The face
    // and the text carry quotes, '&' and '<' that must survive escaping.
    std::string markup = MakeFontMarkup(32, 0xFF, 0x00, 0xFF, 0x00, "Liberation \"Sans\" & <Co>", true, true, false,
                                        true, "a<b & \"c\"");
    EXPECT_EQ(markup.rfind("<font size=\"32\" color=\"#FF00FF00\"", 0), 0u) << markup;
    EXPECT_NE(markup.find("fontstyle=\"italic bold strikeline\""), std::string::npos) << markup;
    MediaCore::TextMarkup parsed = MediaCore::ParseTextMarkup(markup);
    EXPECT_EQ(parsed.text.toStdString(), "a<b & \"c\"");
    EXPECT_EQ(parsed.face.toStdString(), "Liberation \"Sans\" & <Co>");
    EXPECT_EQ(parsed.pixelSize, 32);
    EXPECT_EQ(parsed.argb, 0xFF00FF00u);
    EXPECT_TRUE(parsed.italic);
    EXPECT_TRUE(parsed.bold);
    EXPECT_FALSE(parsed.underline);
    EXPECT_TRUE(parsed.strikeOut);
}

TEST(Utility, ScrambledVobIsFoundByItsPackBits)
{
    std::string folder = testsupport::MakeTempDir("vob");
    std::string vob = folder + "/VTS_01_1.VOB";
    ASSERT_EQ(testsupport::RunShell("ffmpeg -v error -y -f lavfi -i testsrc2=size=720x576:rate=25 -f lavfi -i "
                                    "sine=frequency=440:sample_rate=48000 -t 1 -target pal-dvd " +
                                    ShellQuote(vob)),
              0);
    EXPECT_FALSE(IsScrambledVob(vob.c_str()));

    // Set the scrambling bits of the first video pack.
    std::string data = testsupport::ReadFile(vob);
    size_t pack = 0;
    // Walks the 2048-byte packs for the first whose PES start code 00 00 01 follows the 14-byte
    // pack header with stream id 0xE0, a video pack.
    for (; pack + 2048 <= data.size(); pack += 2048) {
        if (data.compare(pack + 14, 3, std::string("\0\0\1", 3)) == 0 && static_cast<uint8_t>(data[pack + 17]) == 0xE0)
            break;
    }
    ASSERT_LT(pack + 2048, data.size());
    // Offset 20 is the PES flags byte after the start code, stream id and two length bytes, and
    // 0x10 sets the scrambling control field to 01.
    data[pack + 20] = static_cast<char>(data[pack + 20] | 0x10);
    std::string scrambled = folder + "/scrambled.vob";
    testsupport::WriteFile(scrambled, data);
    EXPECT_TRUE(IsScrambledVob(scrambled.c_str()));

    std::string shortFile = folder + "/short.vob";
    // A file shorter than one pack is not reported as scrambled, even though it holds the
    // scrambled bytes.
    testsupport::WriteFile(shortFile, data.substr(pack, 2047));
    EXPECT_FALSE(IsScrambledVob(shortFile.c_str()));
    testsupport::WriteFile(shortFile, "");
    EXPECT_FALSE(IsScrambledVob(shortFile.c_str()));
    EXPECT_FALSE(IsScrambledVob((folder + "/missing.vob").c_str()));
    EXPECT_NE(GetKalvoException()->GetCode(), 0);
    EXPECT_FALSE(IsScrambledVob(nullptr));
    EXPECT_EQ(GetKalvoException()->GetCode(), KALVO_ERR_BAD_POINTER);
}

TEST(Utility, ExplorerGetsTheFolderAsOneArgument)
{
    std::string root = testsupport::MakeTempDir("opener");
    std::string record = root + "/record.txt";
    std::string script = root + "/opener.sh";
    // The script records the argument count and each argument in brackets, writing a .part file
    // and renaming it so the poll never reads half a record.
    testsupport::WriteFile(script, "#!/bin/sh\n"
                                   "{ echo \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > \"$KM_RECORD.part\"\n"
                                   "mv \"$KM_RECORD.part\" \"$KM_RECORD\"\n");
    chmod(script.c_str(), 0755);
    setenv("DVDSTUDIO_FILE_OPENER", script.c_str(), 1);
    setenv("KM_RECORD", record.c_str(), 1);

    // The quote, $HOME in double quotes, the semicolon and the non-ASCII letter would each change
    // the arguments if the name went through a shell unquoted.
    std::string folder = root + "/it's \"$HOME\";x ü";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    EXPECT_FALSE(OpenPathInExplorer(QString::fromStdString(root + "/missing"), QString()));
    ASSERT_TRUE(OpenPathInExplorer(QString::fromStdString(folder), QString("a.iso")));
    // Polls up to 600 times at 100 ms, sixty seconds in all, until the opener has written its
    // record.
    for (int i = 0; i < 600 && !testsupport::PathExists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Exactly one argument, the folder itself: "a.iso" is not passed on.
    EXPECT_EQ(testsupport::ReadFile(record), "1\n[" + folder + "]\n");
    unsetenv("DVDSTUDIO_FILE_OPENER");
    unsetenv("KM_RECORD");
}
