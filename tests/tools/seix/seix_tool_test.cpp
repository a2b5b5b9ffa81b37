/*
 * Drives the seix command-line tool through its make, info, convert and frame commands, using
 * clips and pictures made by the media fixtures. A test builds a timeline either with `seix make`
 * or directly with MediaCore::SaveSeixFile. The direct route puts a corrupt, damaged, piped or
 * overlong source into a timeline that make would refuse or could not build. The tool is then run
 * through a shell, and the test checks its exit status, its messages and the files it leaves in a
 * fresh temporary folder. Results are checked by probing the output streams or by reading pixels
 * of grabbed frames with QImage.
 */
#include "media_fixtures.h"
#include "seix_file.h"
#include "test_environment.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace mediafixtures;
using namespace testsupport;

namespace {

std::string Seix()
{
    // The path is quoted, and the trailing space lets callers append the subcommand directly.
    return "'" + ProgramFolder() + "/seix' ";
}

} // namespace

TEST(SeixTool, MakesInspectsConvertsAndGrabs)
{
    std::string dir = MakeTempDir("tool");
    ClipSpec spec;
    spec.seconds = 1;
    // The clip and picture names carry double quotes, a space and a non-ASCII letter, so the
    // quoting through shell, make and info is exercised.
    std::string clip = MakeClip(dir + "/clip \"one\".mp4", spec);
    std::string picture = MakePicture(dir + "/bild ü.png", 64, 48, 0xFF00FF00);
    std::string seix = dir + "/t.seix";

    EXPECT_EQ(RunShell("cd '" + dir + "' && " + Seix() + "make t.seix --ntsc 'clip \"one\".mp4' 'bild ü.png' >/dev/null 2>&1"), 0);
    std::string info = ShellOutput(Seix() + "info '" + seix + "' 2>/dev/null");
    // A 1-second clip followed by a picture gives 6.000 s. The comma-locale test shows a picture
    // alone lasting 5.000 s.
    EXPECT_NE(info.find("720x480, 30000/1001 fps, 2 clips, duration 6.000 s"), std::string::npos) << info;
    EXPECT_NE(info.find("clip 0: " + clip), std::string::npos) << info;

    std::string out = ShellOutput(Seix() + "convert '" + seix + "' '" + dir + "/t.mpg' --profile '" + ProgramFolder() +
                                  "/Profile/NTSC.xml' --processes 2 2>&1; echo EXIT=$?");
    EXPECT_NE(out.find("progress 100.0%"), std::string::npos) << out;
    EXPECT_NE(out.find("EXIT=0"), std::string::npos) << out;
    EXPECT_NE(ProbeStream(dir + "/t.mpg", "v").find("height=480"), std::string::npos);

    // 5000 ms lies inside the picture, which runs from 1000 to 6000 ms, so the centre pixel must
    // be the picture's green with alpha masked off.
    EXPECT_EQ(RunShell(Seix() + "frame '" + seix + "' 5000 '" + dir + "/f.png' 2>/dev/null"), 0);
    QImage frame(QString::fromStdString(dir + "/f.png"));
    ASSERT_EQ(frame.width(), 720);
    EXPECT_EQ(frame.pixel(360, 240) & 0xFFFFFF, 0x00FF00u);
}

TEST(SeixTool, FailuresExitNonZeroAndLeaveNoOutput)
{
    std::string dir = MakeTempDir("toolbad");
    std::string corrupt = dir + "/corrupt.mp4";
    // 3000 bytes of one letter carry no media container, so make must fail on it and write no
    // timeline.
    WriteFile(corrupt, std::string(3000, 'z'));
    EXPECT_NE(RunShell(Seix() + "make '" + dir + "/x.seix' '" + corrupt + "' 2>/dev/null"), 0);
    EXPECT_FALSE(PathExists(dir + "/x.seix"));

    // SaveSeixFile writes the timeline directly, so that convert, which make would never reach
    // here, meets the unreadable clip.
    MediaCore::SaveSeixFile(MediaCore::OneClipTimeline(corrupt), dir + "/bad.seix");
    std::string out = ShellOutput(Seix() + "convert '" + dir + "/bad.seix' '" + dir + "/bad.mpg' --profile '" +
                                  ProgramFolder() + "/Profile/PAL.xml' 2>&1; echo EXIT=$?");
    EXPECT_EQ(out.find("EXIT=0"), std::string::npos) << out;
    // The task's own error, not just its state.
    EXPECT_NE(out.find("converting " + dir + "/bad.seix failed: "), std::string::npos) << out;
    EXPECT_NE(out.find(corrupt), std::string::npos) << out;
    // The message must carry the task's own error naming the clip, and not a bare "(state ...)"
    // report.
    EXPECT_EQ(out.find("(state"), std::string::npos) << out;
    EXPECT_FALSE(PathExists(dir + "/bad.mpg"));
    EXPECT_NE(RunShell(Seix() + "info '" + dir + "/none.seix' 2>/dev/null"), 0);
    EXPECT_NE(RunShell(Seix() + "bogus 2>/dev/null"), 0);
}

TEST(SeixTool, DamagedFileConvertsWithoutFfmpegLinesOnTheTerminal)
{
    std::string dir = MakeTempDir("tooldamaged");
    ClipSpec spec;
    spec.seconds = 3;
    std::string clip = MakeClip(dir + "/whole.mp4", spec);
    // Runs of noise through the coded pictures and sound, keeping the header.
    std::string bytes = ReadFile(clip);
    // Noise is written in 40-byte runs from offset 6000, one run every fiftieth of the file,
    // leaving the file's start intact. With a 500000-byte clip the runs start at 6000, 16000,
    // 26000 and so on. The `at + 40 < size` bound keeps every run inside the file.
    for (size_t at = 6000; at + 40 < bytes.size(); at += bytes.size() / 50)
        for (size_t i = 0; i < 40; ++i)
            bytes[at + i] = static_cast<char>((at * 31 + i * 17) & 0xFF);
    WriteFile(dir + "/damaged.mp4", bytes);
    MediaCore::SaveSeixFile(MediaCore::OneClipTimeline(dir + "/damaged.mp4"), dir + "/d.seix");
    // Only stderr is captured, and conversion must still succeed. The check is that the decoder's
    // complaints about the noise are not passed to the terminal.
    std::string err = ShellOutput(Seix() + "convert '" + dir + "/d.seix' '" + dir + "/d.mpg' --profile '" +
                                  ProgramFolder() + "/Profile/PAL.xml' 2>&1 >/dev/null; echo EXIT=$?");
    EXPECT_NE(err.find("EXIT=0"), std::string::npos) << err;
    EXPECT_EQ(err.find(" @ 0x"), std::string::npos) << err;   // FFmpeg's "[h264 @ 0x...]" lines
    EXPECT_TRUE(PathExists(dir + "/d.mpg"));
}

TEST(SeixTool, StopSignalsEndConvertWithoutPartialFiles)
{
    std::string dir = MakeTempDir("stop");
    // Half an hour of a still: far longer than the test waits.
    MediaCore::SeixTimeline t =
        MediaCore::OneClipTimeline(MakePicture(dir + "/p.png", 64, 48, 0xFF00FF00), "ImageImporter");
    // A still lasting 30 minutes keeps convert busy far longer than the test waits before sending
    // the signal.
    t.segments[0].clip.endMs = 30 * 60 * 1000;
    MediaCore::SaveSeixFile(t, dir + "/long.seix");
    // The shell reports a job ended by signal n as 128 + n: SIGINT (2) gives 130 and SIGTERM (15)
    // gives 143.
    for (auto [name, status] : {std::pair{"INT", 130}, std::pair{"TERM", 143}}) {
        SCOPED_TRACE(name);
        // convert runs in the background while the shell polls for up to 1200 × 0.1 s for its part
        // file, then signals it, waits, and prints the status, the log and the folder listing.
        std::string out = ShellOutput(
            "cd '" + dir + "' && " + Seix() + "convert long.seix out.mpg --profile '" + ProgramFolder() +
            "/Profile/PAL.xml' >log.txt 2>&1 & pid=$!; "
            "for i in $(seq 1 1200); do ls '" + dir + "' | grep -q 'out.mpg.part-' && break; sleep 0.1; done; "
            "kill -" + name + " $pid; wait $pid; echo EXIT=$?; cat '" + dir + "/log.txt'; ls '" + dir + "'");
        EXPECT_NE(out.find("EXIT=" + std::to_string(status)), std::string::npos) << out;
        EXPECT_NE(out.find("stopped by SIG" + std::string(name)), std::string::npos) << out;
        // "out.mpg" matches both the finished file and any "out.mpg.part-" name, so neither may
        // remain.
        EXPECT_EQ(out.find("out.mpg"), std::string::npos) << out;
    }
}

TEST(SeixTool, CommaDecimalLocaleChangesNoNumber)
{
    std::string why;
    std::string locale = MakeCommaDecimalLocale(&why);
    // The test is skipped, with the helper's reason, on systems that cannot provide a locale with
    // a comma decimal separator.
    if (locale.empty())
        GTEST_SKIP() << why;
    std::string dir = MakeTempDir("comma");
    MakePicture(dir + "/p.png", 64, 48, 0xFF00FF00);
    std::string env = "LC_ALL=" + locale + " ";
    EXPECT_EQ(RunShell("cd '" + dir + "' && " + env + Seix() + "make t.seix --ntsc p.png >/dev/null 2>&1"), 0);
    // The frame rate is written with a dot even though the locale uses a comma, and info still
    // reads 30000/1001 from it.
    EXPECT_NE(ReadFile(dir + "/t.seix").find("frameRate=\"29.97\""), std::string::npos);
    std::string info = ShellOutput(env + Seix() + "info '" + dir + "/t.seix' 2>&1");
    EXPECT_NE(info.find("720x480, 30000/1001 fps, 1 clips, duration 5.000 s"), std::string::npos) << info;
}

TEST(SeixTool, MakeKeepsTheDisplayAspectOfWideAnamorphicAndPortraitClips)
{
    std::string dir = MakeTempDir("aspect");
    ClipSpec wide;
    wide.seconds = 1;
    wide.width = 320;
    wide.height = 180;
    wide.pattern = "color";       // black, made white
    wide.extra = "-vf negate";
    ClipSpec anamorphic = wide;
    anamorphic.width = 360;
    anamorphic.height = 288;
    // A 360×288 picture with sample aspect 64/45 displays at 360·64 : 288·45 = 23040 : 12960 = 16
    // : 9, the same shape as the 320×180 clip.
    anamorphic.extra = "-vf negate,setsar=64/45";
    ClipSpec portrait = wide;
    portrait.width = 180;
    portrait.height = 320;
    std::string clips = "'" + MakeClip(dir + "/wide.mp4", wide) + "' '" + MakeClip(dir + "/ana.mkv", anamorphic) +
                        "' '" + MakeClip(dir + "/tall.mp4", portrait) + "'";
    ASSERT_EQ(RunShell(Seix() + "make '" + dir + "/t.seix' --pal " + clips + " >/dev/null 2>&1"), 0);
    struct Case {
        int ms;
        bool letterbox;   // else pillarbox
    } cases[] = {{500, true}, {1500, true}, {2500, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        std::string png = dir + "/f" + std::to_string(c.ms) + ".png";
        ASSERT_EQ(RunShell(Seix() + "frame '" + dir + "/t.seix' " + std::to_string(c.ms) + " '" + png + "' 2>/dev/null"),
                  0);
        QImage frame(QString::fromStdString(png));
        ASSERT_EQ(frame.size(), QSize(720, 576));
        // "negate" turns the black colour pattern white, so the picture area reads white and the
        // padding stays dark.
        auto white = [&](int x, int y) { return qGray(frame.pixel(x, y)) > 200; };
        EXPECT_TRUE(white(360, 288));
        // A 16:9 picture on the 4:3 title fills 3/4 of its height; a 9:16
        // one 27/64 of its width.
        EXPECT_EQ(white(360, 60), !c.letterbox);
        EXPECT_EQ(white(360, 84), true);
        // Width 720 × 27/64 ≈ 304, centred, spans about x = 208 to 512. So x = 180 is bar in the
        // pillarbox case and x = 230 is picture in every case.
        EXPECT_EQ(white(180, 288), c.letterbox);
        EXPECT_EQ(white(230, 288), true);
    }
}

// A pipe named like a clip, a picture or a timeline would block every
// command in open(); each is refused at once, by name.
TEST(SeixTool, PipesAreRefusedByName)
{
    std::string dir = MakeTempDir("pipes");
    ClipSpec spec;
    spec.seconds = 1;
    MakeClip(dir + "/clip.mp4", spec);
    ASSERT_EQ(RunShell("cd '" + dir + "' && mkfifo pipe.mp4 pipe.png pipe.seix"), 0);
    // The timeline names the FIFO as its clip. info, frame and convert on it must refuse the clip,
    // not only the timeline file.
    MediaCore::SaveSeixFile(MediaCore::OneClipTimeline(dir + "/pipe.mp4"), dir + "/clip-pipe.seix");
    const std::string profile = " --profile '" + ProgramFolder() + "/Profile/PAL.xml'";
    struct Case {
        std::string arguments;
        std::string pipe;
    } const cases[] = {
        {"make x.seix clip.mp4 pipe.mp4", "pipe.mp4"},
        {"make x.seix pipe.png", "pipe.png"},
        {"info pipe.seix", "pipe.seix"},
        {"info clip-pipe.seix", "pipe.mp4"},
        {"frame clip-pipe.seix 0 f.png", "pipe.mp4"},
        {"convert clip-pipe.seix out.mpg" + profile, "pipe.mp4"},
        {"convert pipe.seix out.mpg" + profile, "pipe.seix"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        // A hang ends at the time-out (status 124).
        const std::string out =
            ShellOutput("cd '" + dir + "' && timeout 60 " + Seix() + c.arguments + " 2>&1; echo EXIT=$?");
        EXPECT_NE(out.find("EXIT=1"), std::string::npos) << out;
        EXPECT_NE(out.find(c.pipe + ": it is not a regular file"), std::string::npos) << out;
    }
    // The listing holds only the files made before the loop, so no refused command left x.seix,
    // f.png or out.mpg.
    EXPECT_EQ(ShellOutput("ls '" + dir + "'"), "clip-pipe.seix\nclip.mp4\npipe.mp4\npipe.png\npipe.seix\n");
}

// Under a file-size limit the write fails as on a full disk: the tool says
// so and leaves neither the output nor its partial file.
TEST(SeixTool, AFileSizeLimitIsReportedAndLeavesNothing)
{
    std::string dir = MakeTempDir("xfsz");
    ClipSpec spec;
    spec.seconds = 3;
    MediaCore::SaveSeixFile(MediaCore::OneClipTimeline(MakeClip(dir + "/clip.mp4", spec)), dir + "/t.seix");
    // The limit is set in a subshell so that only the exec'd tool is capped. Exit status 1, rather
    // than death by a signal, shows the tool reported the write error itself.
    const std::string out = ShellOutput("cd '" + dir + "' && (ulimit -f 64; exec " + Seix() +
                                        "convert t.seix out.mpg --profile '" + ProgramFolder() +
                                        "/Profile/PAL.xml') 2>&1; echo EXIT=$?");
    EXPECT_NE(out.find("EXIT=1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("File too large"), std::string::npos) << out;
    // Only the inputs remain: neither out.mpg nor its part file.
    EXPECT_EQ(ShellOutput("ls '" + dir + "'"), "clip.mp4\nt.seix\n");
}

// What is wrong is said, not a lost file or a lack of memory.
TEST(SeixTool, NamesAndPicturesThatCannotBeUsedSayWhy)
{
    std::string dir = MakeTempDir("cannot");
    MakePicture(dir + "/wide.png", 30000, 10, 0xFFFF0000);
    MakePicture(dir + "/tall.png", 10, 30000, 0xFFFF0000);
    // printf's octal \351 gives a lone 0xE9 byte followed by '.', which is not valid UTF-8, as the
    // name of a copy of wide.png.
    ASSERT_EQ(RunShell("cd '" + dir + "' && cp wide.png \"$(printf 'caf\\351.png')\""), 0);
    struct Case {
        std::string arguments;
        std::string says;
    } const cases[] = {
        {"make x.seix \"$(printf 'caf\\351.png')\"",
         "caf\xe9.png: the name is not UTF-8 text, and a timeline holds only UTF-8 names"},
        {"make x.seix --pal wide.png", dir + "/wide.png is 30000 x 10 pixels, too wide for its height to be shown"},
        {"make x.seix tall.png", dir + "/tall.png is 10 x 30000 pixels, too high for its width to be shown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const std::string out = ShellOutput("cd '" + dir + "' && " + Seix() + c.arguments + " 2>&1; echo EXIT=$?");
        EXPECT_NE(out.find("EXIT=1"), std::string::npos) << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
    }
    EXPECT_FALSE(PathExists(dir + "/x.seix"));
}

TEST(SeixTool, MakeTakesTheLengthTheStreamsHaveNotADamagedDeclaredOne)
{
    std::string dir = MakeTempDir("declared");
    ClipSpec spec;
    spec.seconds = 4;
    const std::string bytes = ReadFile(MakeClip(dir + "/whole.mp4", spec));
    // The movie header's duration (version 0: after the version, flags, two
    // times and the time scale), made a thousand times too long, or the
    // largest value it holds: 49 days at a millisecond time scale.
    const size_t mvhd = bytes.find("mvhd");
    ASSERT_NE(mvhd, std::string::npos);
    // Version 0 of the movie header holds 32-bit times, which the fixed offset below assumes.
    ASSERT_EQ(bytes[mvhd + 4], 0);
    // Reads a 32-bit big-endian value starting at `at`.
    auto word = [&](size_t at) {
        uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i)
            v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
        return v;
    };
    // "mvhd" (4 bytes), then 1 version byte, 3 flag bytes, two 4-byte times and a 4-byte time
    // scale: 4 + 16 bytes to the duration.
    const size_t durationAt = mvhd + 4 + 16;
    for (uint32_t declared : {word(durationAt) * 1000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(declared);
        std::string damaged = bytes;
        for (size_t i = 0; i < 4; ++i)
            damaged[durationAt + i] = static_cast<char>(declared >> (24 - 8 * i));
        WriteFile(dir + "/damaged.mp4", damaged);
        ASSERT_EQ(RunShell(Seix() + "make '" + dir + "/t.seix' --pal '" + dir + "/damaged.mp4' >/dev/null 2>&1"), 0);
        std::string info = ShellOutput(Seix() + "info '" + dir + "/t.seix' 2>&1");
        // Both damaged values must still give the 4.000 s the streams hold.
        EXPECT_NE(info.find("1 clips, duration 4.000 s"), std::string::npos) << info;
    }
}
