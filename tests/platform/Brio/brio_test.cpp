#include "brio.h"
#include "media_probe.h"
#include "media_fixtures.h"
#include "ostra.h"
#include "released.h"
#include "seix_file.h"
#include "tessar.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <sstream>
#include <dirent.h>
#include <sys/stat.h>
#include <thread>

using namespace mediafixtures;
using namespace testsupport;

namespace {

using ProfilePtr = Released<IProfile>;
using ConverterPtr = Released<IAVConverter>;

std::string Folder()
{
    static std::string folder = MakeTempDir("brio");
    return folder;
}

ProfilePtr LoadProfile(const char* name)
{
    ProfilePtr p(CreateProfile());
    EXPECT_TRUE(p->LoadFromFile((ProgramFolder() + "/Profile/" + name).c_str()));
    return p;
}

// A 2-second timeline over a clip, saved beside the clip.
std::string ClipTimeline(const std::string& name, const ClipSpec& spec)
{
    std::string clip = MakeClip(Folder() + "/" + name + ".mkv", spec);
    std::string path = Folder() + "/" + name + ".seix";
    MediaCore::SaveSeixFile(MediaCore::OneClipTimeline(clip), path);
    return path;
}

uint32_t WaitForTask(IAVConverter* c, int index)
{
    for (int i = 0; i < 1200 && c->IsBusy(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return c->GetTaskInfo(index)->state;
}

std::string Convert(const std::string& seix, IProfile* profile, const std::string& out)
{
    ConverterPtr c(CreateAVConverter(nullptr));
    c->SetRunMode(1);
    EXPECT_EQ(c->AddTask(seix.c_str(), out.c_str(), profile, 0, 0), 0) << GetKalvoException()->GetMessage();
    c->SetCpuCores(2);
    EXPECT_TRUE(c->Start());
    EXPECT_EQ(WaitForTask(c.get(), 0), kTaskFinished);
    EXPECT_DOUBLE_EQ(c->GetTaskInfo(0)->progress, 100.0);
    return out;
}

// Runs dvdauthor over one title; returns its whole output.
std::string Author(const std::string& mpg, const std::string& format, const char* aspect)
{
    std::string dir = MakeTempDir("dvd");
    std::string xml = dir + "/dvd.xml";
    std::string file;
    for (char ch : mpg)
        file += ch == '"' ? std::string("&quot;") : ch == '&' ? std::string("&amp;") : std::string(1, ch);
    WriteFile(xml, std::string("<dvdauthor dest=\"") + dir + "/out\"><vmgm/><titleset><titles><video format=\"" +
                       format + "\" aspect=\"" + aspect + "\"/><pgc><vob file=\"" + file +
                       "\"/></pgc></titles></titleset></dvdauthor>");
    std::string output = ShellOutput("VIDEO_FORMAT=" + format + " dvdauthor -x '" + xml + "' 2>&1; echo EXIT=$?");
    return output;
}

void ExpectAccepted(const std::string& output)
{
    EXPECT_NE(output.find("EXIT=0"), std::string::npos) << output;
    EXPECT_EQ(output.find("ERR:"), std::string::npos) << output;
    EXPECT_EQ(output.find("unknown mpeg2 aspect ratio"), std::string::npos) << output;
}

// The picture types of a stream in display order, after checking that no
// GOP is longer than `longest` pictures.
std::string PictureTypes(const std::string& mpg, size_t longest)
{
    std::string types = ShellOutput("ffprobe -v error -select_streams v:0 -show_entries frame=pict_type "
                                    "-of csv=p=0 '" + mpg + "' | tr -d ' ,\\n'");
    size_t last = 0;
    for (size_t i = 1; i < types.size(); ++i)
        if (types[i] == 'I') {
            EXPECT_LE(i - last, longest) << types;
            last = i;
        }
    return types;
}

// A timeline over a clip at the disc's own size, so the pictures are
// compared with the source without a scaler's differences. MP4 starts
// pictures and sound both at 0 s, so picture n is source picture n.
std::string DiscSizedTimeline(const std::string& name, double seconds, std::string* clip)
{
    ClipSpec spec;
    spec.width = 720;
    spec.height = 576;
    spec.seconds = seconds;
    *clip = MakeClip(Folder() + "/" + name + ".mp4", spec);
    std::string path = Folder() + "/" + name + ".seix";
    MediaCore::SaveSeixFile(MediaCore::OneClipTimeline(*clip), path);
    return path;
}

// Y PSNR of each picture of `mpg` against `source`, which has the same size.
std::vector<double> PicturePsnr(const std::string& mpg, const std::string& source)
{
    std::string stats = mpg + ".psnr.txt";
    RunShell("ffmpeg -nostdin -v error -i '" + mpg + "' -i '" + source + "' -lavfi "
             "'[0:v]setpts=PTS-STARTPTS[o];[1:v]setpts=PTS-STARTPTS[s];"
             "[o][s]psnr=stats_file=" + stats + "' -an -f null -");
    std::vector<double> psnr;
    std::istringstream lines(ReadFile(stats));
    for (std::string line; std::getline(lines, line);) {
        size_t at = line.find("psnr_y:");
        if (at != std::string::npos)
            psnr.push_back(std::stod(line.substr(at + 7)));
    }
    return psnr;
}

// No quality dip where a parallel run joins the one before it (at an
// I-picture): the pictures around each I-picture are as close to the source
// as the worst of the GOPs on either side, less a margin. A join coded by a
// fresh encoder was 4 dB below it; a sound join on a busy machine (the runs
// split where the freed cores came) dipped up to 1.8 dB.
void ExpectNoDipAtJoins(const std::string& mpg, const std::string& source, size_t frames)
{
    std::string types = PictureTypes(mpg, 15);
    std::vector<double> psnr = PicturePsnr(mpg, source);
    ASSERT_EQ(psnr.size(), frames);
    ASSERT_EQ(types.size(), frames);
    for (size_t p = 30; p + 30 <= frames; ++p) {
        if (types[p] != 'I')
            continue;
        double worst = std::min(*std::min_element(psnr.begin() + p - 30, psnr.begin() + p - 5),
                                *std::min_element(psnr.begin() + p + 6, psnr.begin() + p + 30));
        for (size_t i = p - 5; i < p + 6; ++i)
            EXPECT_GT(psnr[i], worst - 2.5) << "picture " << i << " near the I-picture " << p << " against " << worst;
    }
}

int LeftoverParts()
{
    int count = 0;
    DIR* dir = opendir(Folder().c_str());
    while (dirent* e = readdir(dir))
        count += std::string(e->d_name).find(".part-") != std::string::npos;
    closedir(dir);
    return count;
}

} // namespace

TEST(Brio, PalTitleIsDvdCompliant)
{
    ClipSpec spec;
    spec.width = 720;
    spec.height = 576;
    spec.sar = "64:45";
    std::string seix = ClipTimeline("pal", spec);
    ProfilePtr profile = LoadProfile("PAL.xml");
    mode_t mask = umask(022);
    std::string out = Convert(seix, profile.get(), Folder() + "/pal title.mpg");
    umask(mask);
    struct stat st {};
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);   // the usual permissions, not mkstemp's private ones
    std::string video = ProbeStream(out, "v");
    EXPECT_NE(video.find("codec_name=mpeg2video"), std::string::npos) << video;
    EXPECT_NE(video.find("width=720\nheight=576"), std::string::npos) << video;
    EXPECT_NE(video.find("r_frame_rate=25/1"), std::string::npos) << video;
    EXPECT_NE(video.find("display_aspect_ratio=4:3"), std::string::npos) << video;
    std::string audio = ProbeStream(out, "a");
    EXPECT_NE(audio.find("codec_name=ac3"), std::string::npos) << audio;
    EXPECT_NE(audio.find("sample_rate=48000"), std::string::npos) << audio;
    EXPECT_NE(audio.find("channels=2"), std::string::npos) << audio;
    // Closed GOPs never longer than the PAL limit of 15 pictures.
    EXPECT_EQ(PictureTypes(out, 15).size(), 50u);
    ExpectAccepted(Author(out, "pal", "4:3"));
    EXPECT_EQ(LeftoverParts(), 0);

    // spumux multiplexes a highlight into it.
    std::string highlight = MakePicture(Folder() + "/highlight.png", 720, 576, 0x00000000, 0xFFFF0000);
    std::string xml = Folder() + "/spu.xml";
    WriteFile(xml, "<subpictures><stream><spu start=\"00:00:00.00\" end=\"00:00:01.00\" highlight=\"" +
                       highlight + "\" force=\"yes\" autooutline=\"infer\" autoorder=\"rows\"/></stream></subpictures>");
    std::string spumux = ShellOutput("VIDEO_FORMAT=PAL spumux -m dvd '" + xml + "' < '" + out + "' > '" + Folder() +
                                     "/menu.mpg' 2>&1; echo EXIT=$?");
    EXPECT_NE(spumux.find("EXIT=0"), std::string::npos) << spumux;
    EXPECT_EQ(spumux.find("ERR:"), std::string::npos) << spumux;
}

TEST(Brio, NtscWideSurroundAndMp2Variants)
{
    ClipSpec spec;
    spec.rate = "30";
    spec.sampleRate = 44100;
    std::string seix = ClipTimeline("hd", spec);

    ProfilePtr wide = LoadProfile("NTSC.xml");
    wide->GetPictureSettings()->SetDisplayAspect("16:9");
    wide->GetAudioSettings()->SetChannels(6);
    wide->GetAudioSettings()->SetBitrate(384000);
    std::string out = Convert(seix, wide.get(), Folder() + "/ntsc.vob");
    std::string video = ProbeStream(out, "v");
    EXPECT_NE(video.find("width=720\nheight=480"), std::string::npos) << video;
    EXPECT_NE(video.find("r_frame_rate=30000/1001"), std::string::npos) << video;
    EXPECT_NE(video.find("display_aspect_ratio=16:9"), std::string::npos) << video;
    EXPECT_NE(ProbeStream(out, "a").find("channels=6"), std::string::npos);
    ExpectAccepted(Author(out, "ntsc", "16:9"));

    ProfilePtr mp2 = LoadProfile("PAL.xml");
    mp2->GetAudioSettings()->SetFormat("mp2");
    mp2->GetAudioSettings()->SetChannels(1);
    out = Convert(seix, mp2.get(), Folder() + "/mp2.mpg");
    std::string audio = ProbeStream(out, "a");
    EXPECT_NE(audio.find("codec_name=mp2"), std::string::npos) << audio;
    EXPECT_NE(audio.find("channels=1"), std::string::npos) << audio;
    ExpectAccepted(Author(out, "pal", "4:3"));
}

TEST(Brio, TasksRunInParallelRestartAndRefuseBadInput)
{
    ClipSpec spec;
    spec.seconds = 1;
    std::string seix = ClipTimeline("small", spec);
    ProfilePtr profile = LoadProfile("PAL.xml");
    ConverterPtr c(CreateAVConverter(nullptr));
    c->SetRunMode(1);
    EXPECT_EQ(c->IsBusy(), 0);
    EXPECT_EQ(c->AddTask(seix.c_str(), (Folder() + "/p0.mpg").c_str(), profile.get(), 0, 0), 0);
    EXPECT_EQ(c->AddTask(seix.c_str(), (Folder() + "/p1.mpg").c_str(), profile.get(), 0, 0), 1);
    c->SetMaxProcesses(2);
    ASSERT_TRUE(c->Start());
    EXPECT_NE(c->IsBusy(), 0);
    EXPECT_LT(c->AddTask(seix.c_str(), (Folder() + "/p2.mpg").c_str(), profile.get(), 0, 0), 0);
    EXPECT_EQ(WaitForTask(c.get(), 0), kTaskFinished);
    EXPECT_EQ(c->GetTaskInfo(1)->state, uint32_t(kTaskFinished));
    EXPECT_NEAR(c->GetTaskInfo(1)->totalMs, 1000, 50);
    EXPECT_EQ(c->GetTaskInfo(2), nullptr);

    // After ClearTasks the indexes start again and the converter runs again.
    c->ClearTasks();
    EXPECT_EQ(c->GetTaskInfo(0), nullptr);
    std::string corrupt = Folder() + "/corrupt.mkv";
    WriteFile(corrupt, std::string(5000, 'x'));
    MediaCore::SaveSeixFile(MediaCore::OneClipTimeline(corrupt), Folder() + "/broken.seix");
    std::string failed = Folder() + "/failed.mpg";
    WriteFile(failed, "an older good file");
    EXPECT_EQ(c->AddTask((Folder() + "/broken.seix").c_str(), failed.c_str(), profile.get(), 0, 0), 0);
    ASSERT_TRUE(c->Start());
    EXPECT_EQ(WaitForTask(c.get(), 0), kTaskFailed);
    EXPECT_EQ(ReadFile(failed), "an older good file");

    EXPECT_LT(c->AddTask((Folder() + "/none.seix").c_str(), failed.c_str(), profile.get(), 0, 0), 0);
    EXPECT_EQ(GetKalvoException()->GetCode(), KALVO_ERR_NOT_FOUND);
    EXPECT_LT(c->AddTask(seix.c_str(), failed.c_str(), nullptr, 0, 0), 0);
    EXPECT_EQ(GetKalvoException()->GetCode(), KALVO_ERR_BAD_POINTER);
    EXPECT_EQ(LeftoverParts(), 0);
}

TEST(Brio, CancelLeavesNoFile)
{
    std::string picture = MakePicture(Folder() + "/still.png", 720, 576, 0xFF336699);
    MediaCore::SeixTimeline t = MediaCore::OneClipTimeline(picture);
    t.segments[0].clip.endMs = 600000;
    std::string seix = Folder() + "/long.seix";
    MediaCore::SaveSeixFile(t, seix);
    ProfilePtr profile = LoadProfile("PAL.xml");
    ConverterPtr c(CreateAVConverter(nullptr));
    // The caller reserved both names with empty files.
    std::string out = Folder() + "/cancelled.mpg";
    WriteFile(out, "");
    WriteFile(Folder() + "/never.mpg", "");
    ASSERT_EQ(c->AddTask(seix.c_str(), out.c_str(), profile.get(), 0, 0), 0);
    ASSERT_EQ(c->AddTask(seix.c_str(), (Folder() + "/never.mpg").c_str(), profile.get(), 0, 0), 1);
    ASSERT_TRUE(c->Start());
    const ConverterTaskInfo* first = c->GetTaskInfo(0);
    for (int i = 0; i < 1000 && (__atomic_load_n(&first->doneMs, __ATOMIC_ACQUIRE) == 0 ||
                                 __atomic_load_n(&first->state, __ATOMIC_ACQUIRE) != kTaskRunning); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(c->CancelTask(0));
    for (int i = 0; i < 1000 && __atomic_load_n(&first->state, __ATOMIC_ACQUIRE) == kTaskRunning; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(first->state, uint32_t(kTaskAborted));
    // The second task started after the first ended; Stop aborts it.
    c->Stop(1);
    EXPECT_EQ(c->GetTaskInfo(1)->state, uint32_t(kTaskAborted));
    EXPECT_EQ(c->IsBusy(), 0);
    EXPECT_FALSE(PathExists(out));
    EXPECT_FALSE(PathExists(Folder() + "/never.mpg"));
    EXPECT_EQ(LeftoverParts(), 0);
}

TEST(Brio, LongTitleIsEncodedInParallelSegmentsAndJoined)
{
    std::string clip;
    std::string seix = DiscSizedTimeline("long", 12, &clip);
    ProfilePtr profile = LoadProfile("PAL.xml");
    ConverterPtr c(CreateAVConverter(nullptr));
    std::string out = Folder() + "/long.mpg";
    ASSERT_EQ(c->AddTask(seix.c_str(), out.c_str(), profile.get(), 0, 0), 0);
    c->SetCpuCores(4);   // two segments of two encoder threads
    ASSERT_TRUE(c->Start());
    ASSERT_EQ(WaitForTask(c.get(), 0), kTaskFinished);

    std::string types = PictureTypes(out, 15);
    ASSERT_EQ(types.size(), 300u) << types;
    EXPECT_EQ(types[150], 'I');   // the second segment opens its own GOP
    // One continuous clock: sound as long as the pictures.
    double video = std::stod(ShellOutput("ffprobe -v error -select_streams v:0 -show_entries stream=duration "
                                         "-of csv=p=0 '" + out + "'"));
    double audio = std::stod(ShellOutput("ffprobe -v error -select_streams a:0 -show_entries stream=duration "
                                         "-of csv=p=0 '" + out + "'"));
    EXPECT_NEAR(video, 12.0, 0.05);
    EXPECT_NEAR(audio, video, 0.05);
    ExpectAccepted(Author(out, "pal", "4:3"));
    EXPECT_EQ(LeftoverParts(), 0);

    ExpectNoDipAtJoins(out, clip, 300);
}

// A title sharing the machine with a short one: once the short one ends its
// cores go to the long one, which starts more runs. Whatever the number of
// cores, the title comes out whole, on one clock, with no dip at any join.
TEST(Brio, FreedCoresJoinARunningTitleSeamlessly)
{
    std::string clip;
    std::string seix = DiscSizedTimeline("split", 24, &clip);
    ClipSpec shortSpec;
    shortSpec.seconds = 1;
    std::string small = ClipTimeline("split-short", shortSpec);
    ProfilePtr profile = LoadProfile("PAL.xml");
    ConverterPtr c(CreateAVConverter(nullptr));
    std::string out = Folder() + "/split.mpg";
    ASSERT_EQ(c->AddTask(small.c_str(), (Folder() + "/split-short.mpg").c_str(), profile.get(), 0, 0), 0);
    ASSERT_EQ(c->AddTask(seix.c_str(), out.c_str(), profile.get(), 0, 0), 1);
    c->SetCpuCores(64);
    c->SetMaxProcesses(4);
    ASSERT_TRUE(c->Start());
    ASSERT_EQ(WaitForTask(c.get(), 1), kTaskFinished);
    EXPECT_EQ(c->GetTaskInfo(0)->state, uint32_t(kTaskFinished));

    PictureTypes(out, 15);
    // Every picture once, in order: display times one picture apart
    // (90 kHz at 25 fps), decoding times rising.
    std::istringstream frames(ShellOutput("ffprobe -v error -select_streams v:0 -show_entries frame=pts "
                                          "-of csv=p=0 '" + out + "' | tr -d ',' | grep -v '^$'"));
    // The muxer leaves out a display time now and then (ffmpeg's does too).
    std::vector<std::string> pts;
    for (std::string line; std::getline(frames, line);)
        pts.push_back(line);
    ASSERT_EQ(pts.size(), 600u);
    long long known = -1;
    size_t knownAt = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        if (pts[i] == "N/A")
            continue;
        long long t = std::stoll(pts[i]);
        if (known >= 0) {
            ASSERT_EQ(t - known, 3600 * static_cast<long long>(i - knownAt)) << "picture " << i;
        }
        known = t;
        knownAt = i;
    }
    std::istringstream packets(ShellOutput("ffprobe -v error -select_streams v:0 -show_entries packet=dts "
                                           "-of csv=p=0 '" + out + "' | grep -v -e N/A -e '^$'"));
    long long lastDts = -1;
    for (std::string line; std::getline(packets, line);) {
        long long dts = std::stoll(line);
        EXPECT_GT(dts, lastDts);
        lastDts = dts;
    }
    double audio = std::stod(ShellOutput("ffprobe -v error -select_streams a:0 -show_entries stream=duration "
                                         "-of csv=p=0 '" + out + "'"));
    EXPECT_NEAR(audio, 24.0, 0.05);
    ExpectAccepted(Author(out, "pal", "4:3"));
    ExpectNoDipAtJoins(out, clip, 600);
    EXPECT_EQ(LeftoverParts(), 0);
}

TEST(Brio, AwkwardSourcesConvertOrFailWithoutOutput)
{
    // Odd size, variable frame rate and 5.1 sound at 44.1 kHz, with a name
    // holding blanks, quotes and non-Latin letters.
    ClipSpec odd;
    odd.width = 321;
    odd.height = 241;
    odd.sampleRate = 44100;
    odd.channels = 6;
    odd.extra = "-vf \"setpts='if(lt(N,10),N*2,N+10)/TB/25'\" -fps_mode vfr";
    std::string clip = MakeClip(Folder() + "/Ödd \"clip\" 名.mkv", odd);
    std::string seix = Folder() + "/odd title.seix";
    MediaCore::SaveSeixFile(MediaCore::OneClipTimeline(clip), seix);
    ProfilePtr profile = LoadProfile("PAL.xml");
    std::string out = Convert(seix, profile.get(), Folder() + "/Ödd \"out\".mpg");
    ExpectAccepted(Author(out, "pal", "4:3"));

    // An empty timeline and a clip of no length fail with no file.
    ConverterPtr c(CreateAVConverter(nullptr));
    MediaCore::SeixTimeline empty;
    MediaCore::SaveSeixFile(empty, Folder() + "/empty.seix");
    MediaCore::SeixTimeline zero = MediaCore::OneClipTimeline(clip);
    zero.segments[0].clip.startMs = zero.segments[0].clip.endMs = 500;
    MediaCore::SaveSeixFile(zero, Folder() + "/zero.seix");
    ASSERT_EQ(c->AddTask((Folder() + "/empty.seix").c_str(), (Folder() + "/empty.mpg").c_str(), profile.get(), 0, 0), 0);
    ASSERT_EQ(c->AddTask((Folder() + "/zero.seix").c_str(), (Folder() + "/zero.mpg").c_str(), profile.get(), 0, 0), 1);
    ASSERT_TRUE(c->Start());
    EXPECT_EQ(WaitForTask(c.get(), 0), kTaskFailed);
    EXPECT_EQ(c->GetTaskInfo(1)->state, uint32_t(kTaskFailed));
    EXPECT_FALSE(PathExists(Folder() + "/empty.mpg"));
    EXPECT_FALSE(PathExists(Folder() + "/zero.mpg"));
}

namespace {

// Times (s) of the values in a column of ffprobe's csv output of a lavfi
// graph over `mpg`, where the value passes `threshold`, keeping the first
// of each run.
std::vector<double> EventTimes(const std::string& graph, const std::string& key, double threshold)
{
    std::string csv = ShellOutput("ffprobe -v error -f lavfi -i \"" + graph +
                                  "\" -show_entries frame=pts_time:frame_tags=" + key + " -of csv=p=0");
    std::vector<double> times;
    bool inside = false;
    std::istringstream lines(csv);
    for (std::string line; std::getline(lines, line);) {
        size_t comma = line.find(',');
        if (comma == std::string::npos)
            continue;
        double t = std::atof(line.c_str());
        std::string value = line.substr(comma + 1);
        bool on = value != "-inf" && std::atof(value.c_str()) > threshold;
        if (on && !inside)
            times.push_back(t);
        inside = on;
    }
    return times;
}

// Where each beep of `path` lies against its flash (s), for every flash
// but the first and last, where a stream may not have begun or may have ended.
std::vector<double> BeepOffsets(const std::string& path)
{
    std::vector<double> flashes = EventTimes("movie='" + path + "',signalstats", "lavfi.signalstats.YAVG", 128);
    std::vector<double> beeps = EventTimes("amovie='" + path + "',asetnsamples=240,astats=metadata=1:reset=1",
                                           "lavfi.astats.Overall.RMS_level", -20);
    std::vector<double> offsets;
    for (size_t i = 1; i + 1 < flashes.size(); ++i) {
        double nearest = 1e9;
        for (double b : beeps)
            if (std::fabs(b - flashes[i]) < std::fabs(nearest))
                nearest = b - flashes[i];
        offsets.push_back(nearest);
    }
    return offsets;
}

// A white flash on one picture and a 40 ms beep at each whole second of
// presentation time, with one stream starting `lateBy` seconds after the
// other in the container (the audio when `audioLate`).
std::string FlashBeepClip(const std::string& path, double lateBy, bool audioLate)
{
    std::string shift = std::to_string(lateBy);
    std::string flash = "color=black:size=320x240:rate=25:duration=4,"
                        "drawbox=color=white:t=fill:enable='lt(mod(t+" +
                        std::string(audioLate ? "0" : shift) + ",1),0.04)'";
    std::string beep = "aevalsrc='if(lt(mod(t+" + std::string(audioLate ? shift : "0") +
                       ",1),0.04),0.8*sin(2*PI*1000*t),0)':s=48000:d=4";
    std::string cmd = "ffmpeg -nostdin -v error -y " + std::string(audioLate ? "" : "-itsoffset " + shift) +
                      " -f lavfi -i \"" + flash + "\" " + (audioLate ? "-itsoffset " + shift : std::string()) +
                      " -f lavfi -i \"" + beep + "\" -map 0:v -map 1:a -c:v mpeg4 -bf 0 -q:v 5 -g 12 -c:a ac3 '" +
                      path + "'";
    EXPECT_EQ(RunShell(cmd), 0) << cmd;
    return path;
}

} // namespace

TEST(Brio, StreamsStartingAtDifferentTimesStayInSync)
{
    struct Case {
        const char* name;
        bool audioLate;
    } cases[] = {{"audio-late.mkv", true}, {"video-late.mkv", false}, {"audio-late.ts", true}, {"video-late.ts", false}};
    ProfilePtr profile = LoadProfile("PAL.xml");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string clip = FlashBeepClip(Folder() + "/" + c.name, 0.5, c.audioLate);
        std::string out = Convert(clip, profile.get(), Folder() + "/" + c.name + ".mpg");
        // The fixture's own muxing leaves a few ms between beep and flash:
        // the disc keeps that, within one picture.
        std::vector<double> source = BeepOffsets(clip);
        std::vector<double> disc = BeepOffsets(out);
        ASSERT_EQ(source.size(), 2u);
        ASSERT_EQ(disc.size(), 2u);
        for (size_t i = 0; i < disc.size(); ++i)
            EXPECT_NEAR(disc[i], source[i], 0.04);
    }
}

namespace {

// The process log sent to a file of its own while a test runs.
class LogCapture {
public:
    LogCapture() : previous_(GetKalvoLogger()->GetLogPath()), path_(MakeTempDir("log") + "/app.log")
    {
        EXPECT_TRUE(GetKalvoLogger()->Open(path_.c_str(), 1));
    }
    ~LogCapture() { GetKalvoLogger()->Open(previous_.c_str(), 1); }
    std::string Text() const { return ReadFile(path_); }

private:
    std::string previous_;
    std::string path_;
};

} // namespace

TEST(Brio, CutShortFilesConvertWithWarnings)
{
    LogCapture log;
    ProfilePtr profile = LoadProfile("PAL.xml");

    // A download cut short after 60 % of a 4-second MP4 whose index comes
    // first: import reports what it holds, and it converts.
    ClipSpec spec;
    spec.seconds = 4;
    std::string mp4 = MakeClip(Folder() + "/whole.mp4", spec);
    std::string indexed = Folder() + "/indexed.mp4";
    ASSERT_EQ(RunShell("ffmpeg -nostdin -v error -y -i '" + mp4 + "' -c copy -movflags +faststart '" + indexed + "'"), 0);
    std::string data = ReadFile(indexed);
    std::string cutMp4 = Folder() + "/cut.mp4";
    WriteFile(cutMp4, data.substr(0, data.size() * 6 / 10));
    double readable = MediaCore::ProbeMedia(cutMp4).durationSec;
    EXPECT_GT(readable, 1.0);
    EXPECT_LT(readable, 3.5);
    std::string out = Convert(cutMp4, profile.get(), Folder() + "/cut-mp4.mpg");
    EXPECT_TRUE(PathExists(out));

    // A cut-short Matroska file on a timeline made when it was whole: the
    // title keeps its length, the last picture is held over silence, and
    // the log names the file and where its data ends.
    std::string mkv = MakeClip(Folder() + "/whole.mkv", spec);
    MediaCore::SeixTimeline t = MediaCore::OneClipTimeline(Folder() + "/cut.mkv");
    t.segments[0].clip.endMs = 4000;
    std::string seix = Folder() + "/cut.seix";
    MediaCore::SaveSeixFile(t, seix);
    std::string bytes = ReadFile(mkv);
    WriteFile(Folder() + "/cut.mkv", bytes.substr(0, bytes.size() / 2));
    out = Convert(seix, profile.get(), Folder() + "/cut-mkv.mpg");
    EXPECT_EQ(PictureTypes(out, 15).size(), 100u);
    std::string text = log.Text();
    EXPECT_NE(text.find("War: The pictures of " + Folder() + "/cut.mkv end at "), std::string::npos) << text;
    EXPECT_NE(text.find("War: The sound of " + Folder() + "/cut.mkv end"), std::string::npos) << text;
}

TEST(Brio, BadInputConvertsOrFailsClearlyWithoutOutput)
{
    LogCapture log;
    ProfilePtr profile = LoadProfile("PAL.xml");
    const std::string v = " -f lavfi -i testsrc2=size=160x120:rate=25:duration=";
    const std::string a = " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=";
    struct Case {
        const char* name;
        std::string inputs;     // ffmpeg inputs and options; "" writes an empty file
        double seconds;         // the title's length; 0 when it must fail
        const char* error;      // what the log must say when it fails
    } cases[] = {
        {"huge-offset.ts", v + "3" + a + "3 -c:a ac3 -output_ts_offset 80000", 3.0, ""},
        {"negative.mkv", v + "3 -itsoffset -1" + a + "4 -c:a ac3 -avoid_negative_ts disabled", 4.0, ""},
        {"sound-longer.mkv", v + "2" + a + "4 -c:a ac3", 4.0, ""},
        {"pictures-longer.mkv", v + "4" + a + "2 -c:a ac3", 4.0, ""},
        {"sound-10s-late.mkv", v + "3 -itsoffset 10" + a + "3 -c:a ac3", 13.0, ""},
        {"empty.mp4", "", 0, "the file is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string clip = Folder() + "/" + c.name;
        if (c.inputs.empty())
            WriteFile(clip, "");
        else
            ASSERT_EQ(RunShell("ffmpeg -nostdin -v error -y" + c.inputs + " '" + clip + "'"), 0);
        std::string out = clip + ".mpg";
        ConverterPtr converter(CreateAVConverter(nullptr));
        int added = converter->AddTask(clip.c_str(), out.c_str(), profile.get(), 0, 0);
        if (added == 0 && converter->Start())
            WaitForTask(converter.get(), 0);
        if (c.seconds > 0) {
            ASSERT_EQ(converter->GetTaskInfo(0)->state, uint32_t(kTaskFinished));
            double length = std::stod(ShellOutput("ffprobe -v error -show_entries format=duration -of csv=p=0 '" +
                                                  out + "'"));
            EXPECT_NEAR(length, c.seconds, 0.1);
        } else {
            EXPECT_TRUE(added < 0 || converter->GetTaskInfo(0)->state == uint32_t(kTaskFailed));
            EXPECT_FALSE(PathExists(out));
            std::string text = log.Text() + (added < 0 ? GetKalvoException()->GetMessage() : "");
            EXPECT_NE(text.find(c.error), std::string::npos) << text;
        }
    }

    // A picture too large to hold is refused by name and size, before any
    // memory is taken for it; the slideshow holding it fails with no file.
    std::string big = MakeHugePng(Folder() + "/huge.png", 30000, 20000);
    MediaCore::SeixTimeline show = MediaCore::OneClipTimeline(big, std::string("ImageImporter"));
    show.segments[0].clip.endMs = 1000;
    MediaCore::SaveSeixFile(show, Folder() + "/huge.seix");
    ConverterPtr converter(CreateAVConverter(nullptr));
    std::string out = Folder() + "/huge.mpg";
    int added = converter->AddTask((Folder() + "/huge.seix").c_str(), out.c_str(), profile.get(), 0, 0);
    if (added == 0 && converter->Start()) {
        EXPECT_EQ(WaitForTask(converter.get(), 0), kTaskFailed);
    }
    EXPECT_FALSE(PathExists(out));
    std::string text = log.Text() + (added < 0 ? GetKalvoException()->GetMessage() : "");
    EXPECT_NE(text.find("is 30000 x 20000 pixels"), std::string::npos) << text;

    // A clip that starts past its source's end says so.
    MediaCore::SeixTimeline past = MediaCore::OneClipTimeline(Folder() + "/pictures-longer.mkv");
    past.segments[0].clip.startMs = 5000;
    past.segments[0].clip.endMs = 5500;
    MediaCore::SaveSeixFile(past, Folder() + "/past.seix");
    Convert(Folder() + "/past.seix", profile.get(), Folder() + "/past.mpg");
    EXPECT_NE(log.Text().find("pictures-longer.mkv starts at 5.00 s, past its end at 4."), std::string::npos)
        << log.Text();
}

namespace {

// The RGB bytes of row `y` of the first picture of a file, as ffmpeg
// decodes it.
std::vector<int> RowColours(const std::string& path, int y)
{
    std::string text = ShellOutput("ffmpeg -nostdin -v error -i '" + path + "' -frames:v 1 -vf 'format=rgb24,crop=iw:1:0:" +
                                   std::to_string(y) + "' -f rawvideo - | od -An -tu1 -v");
    std::istringstream in(text);
    std::vector<int> rgb;
    for (int v; in >> v;)
        rgb.push_back(v);
    return rgb;
}

} // namespace

TEST(Brio, HdAndSdColoursReachTheDiscInBt601)
{
    const unsigned bars[] = {0x00BC00, 0xBC0000, 0x0000BC, 0xBCBC00};
    struct Case {
        const char* name;
        int width, height;
        const char* matrix;   // what the source is written and tagged with
        const char* tag;
    } cases[] = {{"bars709.mkv", 1280, 720, "bt709", "bt709"},
                 {"bars601hd.mkv", 1280, 720, "bt601", "smpte170m"},
                 {"bars601.mkv", 720, 576, "bt601", "bt470bg"}};
    ProfilePtr profile = LoadProfile("PAL.xml");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string graph;
        for (int i = 0; i < 4; ++i) {
            char colour[16];
            snprintf(colour, sizeof colour, "0x%06X", bars[i]);
            graph += std::string("color=c=") + colour + ":size=" + std::to_string(c.width / 4) + "x" +
                     std::to_string(c.height) + ":rate=25:duration=0.4[b" + std::to_string(i) + "];";
        }
        graph += std::string("[b0][b1][b2][b3]hstack=4,format=rgb24,scale=out_color_matrix=") + c.matrix +
                 ":out_range=tv,format=yuv420p";
        std::string clip = Folder() + "/" + c.name;
        ASSERT_EQ(RunShell("ffmpeg -nostdin -v error -y -f lavfi -i '" + graph + "' -c:v ffv1 -colorspace " + c.tag +
                           " -color_range tv '" + clip + "'"),
                  0);
        std::string out = Convert(clip, profile.get(), clip + ".mpg");
        std::vector<int> row = RowColours(out, 288);
        ASSERT_EQ(row.size(), 720u * 3);
        for (int i = 0; i < 4; ++i) {
            const int* rgb = &row[static_cast<size_t>(720 * i / 4 + 90) * 3];
            EXPECT_NEAR(rgb[0], int(bars[i] >> 16), 3) << "bar " << i;
            EXPECT_NEAR(rgb[1], int((bars[i] >> 8) & 0xFF), 3) << "bar " << i;
            EXPECT_NEAR(rgb[2], int(bars[i] & 0xFF), 3) << "bar " << i;
        }
    }
}

TEST(Brio, SurroundSourceKeepsItsChannelsOnASurroundDisc)
{
    // A tone of its own in each of the six channels (a low one for the LFE).
    std::string clip = Folder() + "/surround.mkv";
    std::string tones;
    const int frequencies[] = {300, 500, 700, 60, 1100, 1300};
    for (int i = 0; i < 6; ++i)
        tones += "sine=frequency=" + std::to_string(frequencies[i]) + ":sample_rate=48000:duration=1[c" +
                 std::to_string(i) + "];";
    ASSERT_EQ(RunShell("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=160x120:rate=25:duration=1 "
                       "-filter_complex '" + tones + "[c0][c1][c2][c3][c4][c5]join=inputs=6:channel_layout=5.1[a]' "
                       "-map 0:v -map '[a]' -c:a flac '" + clip + "'"),
              0);
    ProfilePtr profile = LoadProfile("PAL.xml");
    profile->GetAudioSettings()->SetChannels(6);
    profile->GetAudioSettings()->SetBitrate(448000);
    std::string out = Convert(clip, profile.get(), Folder() + "/surround.mpg");
    std::string levels = ShellOutput("ffprobe -v error -f lavfi -i \"amovie='" + out +
                                     "',astats=metadata=1:reset=0\" -show_entries frame_tags -of flat | grep _RMS_level= | tail -7");
    for (int c = 1; c <= 6; ++c) {
        std::string key = "lavfi_astats_" + std::to_string(c) + "_RMS_level=\"";
        size_t at = levels.rfind(key);
        ASSERT_NE(at, std::string::npos) << levels;
        std::string value = levels.substr(at + key.size());
        EXPECT_GT(std::atof(value.c_str()), -30.0) << "channel " << c << ": " << value.substr(0, 12);
        EXPECT_EQ(value.find("-inf"), std::string::npos) << "channel " << c;
    }
}

TEST(Brio, InterlacedSourcesStayInterlacedInTheirFieldOrder)
{
    struct Case {
        const char* name;
        const char* size;
        int pad;   // letterbox rows above and below, which takes the edited path
    } cases[] = {{"sd", "720x576", 0}, {"hd", "1920x1080", 0}, {"hd-letterboxed", "1920x1080", 180}};
    ProfilePtr profile = LoadProfile("PAL.xml");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 50 pictures a second woven into 25 top-field-first frames.
        std::string clip = Folder() + "/interlaced-" + c.size + ".mkv";
        if (!PathExists(clip)) {
            ASSERT_EQ(RunShell(std::string("ffmpeg -nostdin -v error -y -f lavfi -i 'testsrc2=s=") + c.size +
                               ":r=50:d=1,drawbox=x=mod(t*800\\,600):y=0:w=40:h=ih:c=white:t=fill' "
                               "-vf tinterlace=interleave_top,setfield=tff -c:v mpeg2video -flags +ildct+ilme -top 1 "
                               "-b:v 15M -an '" + clip + "'"),
                      0);
        }
        MediaCore::SeixTimeline t = MediaCore::OneClipTimeline(clip);
        t.segments[0].clip.pad[1] = t.segments[0].clip.pad[3] = c.pad;
        std::string seix = Folder() + "/interlaced-" + c.name + ".seix";
        MediaCore::SaveSeixFile(t, seix);
        std::string out = Convert(seix, profile.get(), Folder() + "/interlaced-" + c.name + ".mpg");
        EXPECT_NE(ProbeStream(out, "v").find("field_order=tt"), std::string::npos) << ProbeStream(out, "v");
        std::string idet = ShellOutput("ffmpeg -nostdin -i '" + out + "' -vf idet -f null - 2>&1 | grep 'Multi frame'");
        int tff = 0, bff = 0, progressive = 0;
        size_t at = idet.find("TFF:");
        ASSERT_NE(at, std::string::npos) << idet;
        ASSERT_EQ(sscanf(idet.c_str() + at, "TFF: %d BFF: %d Progressive: %d", &tff, &bff, &progressive), 3) << idet;
        // Every picture's two fields show two moments, top first.
        EXPECT_GE(tff, 20) << idet;
        EXPECT_EQ(bff + progressive, 0) << idet;
    }
}
