// vindel-play as a user runs it: a snapshot after a seek with live effects,
// timing figures after playing, and clear refusals of bad input.
#include "test_environment.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace testsupport;

namespace {

std::string Tool()
{
    return "QT_QPA_PLATFORM=offscreen '" + ProgramFolder() + "/vindel-play'";
}

} // namespace

TEST(VindelPlay, SnapshotStatsAndRefusals)
{
    std::string dir = MakeTempDir("vindel-play");
    std::string clip = dir + "/clip.mkv";
    ASSERT_EQ(RunShell("ffmpeg -nostdin -v error -y -f lavfi -i color=c=0xff0000:s=64x48:r=25:d=1.2 "
                       "-f lavfi -i sine=sample_rate=48000:duration=1.2 -c:v ffv1 -c:a pcm_s16le '" + clip + "'"),
              0);

    // A red clip, inverted and mirrored live, snapshot at 0.5 s: cyan.
    std::string png = dir + "/snap.png";
    ASSERT_EQ(RunShell(Tool() + " '" + clip + "' --seek 500 --snapshot '" + png +
                       "' --effects reverse:mirror=1,invert 2>/dev/null"),
              0);
    QImage snap(QString::fromStdString(png));
    ASSERT_FALSE(snap.isNull());
    EXPECT_EQ(snap.size(), QSize(64, 48));
    QColor c(snap.pixel(10, 10));
    EXPECT_LT(c.red(), 10);
    EXPECT_GT(c.green(), 245);
    EXPECT_GT(c.blue(), 245);

    // Played to the end with a watermark into a surface: the figures.
    std::string wav = dir + "/sound.wav";
    std::string stats = ShellOutput(Tool() + " '" + clip + "' --surface 160x120 --watermark 'A&B' --audio wav:'" +
                                    wav + "' --stats 2>/dev/null");
    for (const char* key : {"presented ", "dropped ", "worst_late_ms ", "cpu_s ", "cores "})
        EXPECT_NE(stats.find(key), std::string::npos) << key << "\n" << stats;
    int presented = atoi(stats.c_str() + stats.find("presented ") + 10);
    int dropped = atoi(stats.c_str() + stats.find("dropped ") + 8);
    EXPECT_EQ(presented + dropped, 30);
    EXPECT_GT(ReadFile(wav).size(), size_t(44 + 44100 * 4));

    // Bad input: usage errors give 2, a source that cannot open gives 1.
    EXPECT_EQ(RunShell(Tool() + " > /dev/null 2>&1"), 2);
    EXPECT_EQ(RunShell(Tool() + " '" + clip + "' --snapshot x.png > /dev/null 2>&1"), 2);
    EXPECT_EQ(RunShell(Tool() + " '" + clip + "' --surface 0x0 > /dev/null 2>&1"), 2);
    EXPECT_EQ(RunShell(Tool() + " '" + clip + "' --audio loud > /dev/null 2>&1"), 2);
    std::string message = ShellOutput(Tool() + " '" + dir + "/missing.mkv' 2>&1; echo EXIT=$?");
    EXPECT_NE(message.find("cannot open"), std::string::npos) << message;
    EXPECT_NE(message.find("EXIT=1"), std::string::npos) << message;
    std::string broken = dir + "/broken.mkv";
    WriteFile(broken, "not a video at all");
    EXPECT_EQ(RunShell(Tool() + " '" + broken + "' > /dev/null 2>&1"), 1);
    // A seek past the end shows the last picture.
    EXPECT_EQ(RunShell(Tool() + " '" + clip + "' --seek 99999 --snapshot '" + png + "' 2>/dev/null"), 0);
}
