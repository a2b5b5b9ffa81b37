/*
 * Exercises the media library through its public interfaces: importers describing clips, pictures,
 * timelines and transport streams, play sources seeking and reading, frame conversion, the
 * timeline editing view, and loading the engine. Each test opens a manager over the program folder
 * and works in one temp folder shared for the process. Failures are read back through
 * GetKalvoException, whose code and message describe the last failed call. ReadVideo pulls the
 * first picture out of mixed packets, and Counter records the segments playback reports.
 */
#include "dravik_support.h"
#include "lumo.h"
#include "media_fixtures.h"
#include "ostra.h"
#include "test_environment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace dravikfixtures;
using namespace mediafixtures;
using namespace testsupport;

namespace {

std::string Folder()
{
    // A function-local static: the temp folder is made on the first call and shared by every test
    // in the process.
    static std::string folder = MakeTempDir("dravik");
    return folder;
}

// Reads up to 100 packets, skipping sound packets, and returns the first picture. It returns null
// when a read fails or no picture comes within 100 packets.
IAVFrame* ReadVideo(IAVPlaySource* play)
{
    KMPlayPacket packet{};
    for (int i = 0; i < 100; ++i) {
        if (!play->Read(&packet, 1, -1))
            return nullptr;
        if (packet.type == 1)
            return static_cast<IAVFrame*>(packet.frame);
    }
    return nullptr;
}

struct Counter : AVBased::IOnItemChangedCallBack {
    std::vector<int32_t> segments;
    // Records each reported segment in order and returns true on each call.
    bool OnItemChanged(uint32_t, int32_t segment, uint32_t) override
    {
        segments.push_back(segment);
        return true;
    }
};

} // namespace

TEST(Dravik, ImportersDescribeFilesPicturesAndTimelines)
{
    EnsureGuiApplication();
    ClipSpec spec;
    spec.sar = "64:45";
    std::string clip = MakeClip(Folder() + "/clip.mp4", spec);
    std::string picture = MakePicture(Folder() + "/pic.png", 90, 60, 0xFF00FF00);
    auto manager = Manager();

    Ptr<IAVSource> file(manager->OpenSource(clip.c_str()));
    ASSERT_TRUE(file) << GetKalvoException()->GetMessage();
    EXPECT_STREQ(file->GetInfo()->importerName, "FFImporter");
    ASSERT_EQ(file->GetMovieCount(), 1);
    const KMMovieInfo* movie = file->GetMovie(0);
    ASSERT_EQ(movie->streamCount, 2);
    EXPECT_EQ(movie->streams[0].type, 1);
    EXPECT_EQ(movie->streams[0].width, 320);
    // The pixel aspect is packed as numerator << 16 | denominator, here 64:45.
    EXPECT_EQ(movie->streams[0].pixelAspect, (64u << 16) | 45u);
    EXPECT_NEAR(movie->streams[0].duration, 2.0, 0.05);
    EXPECT_EQ(movie->streams[1].type, 2);
    EXPECT_EQ(movie->streams[1].sampleRate, 48000u);
    EXPECT_GT(movie->streams[1].duration, 1.9);

    // The same clip shown turned: the record gives the picture as delivered,
    // stood on its side, its pixels turned with it.
    std::string turned = MakeClip(Folder() + "/turned.mp4", spec);
    // The default 320x240 clip marked as rotated reports 240x320, and its aspect turns to 45:64.
    MarkMp4Rotated90(turned);
    Ptr<IAVSource> turnedFile(manager->OpenSource(turned.c_str()));
    ASSERT_TRUE(turnedFile) << GetKalvoException()->GetMessage();
    const KMMediaStreamInfo& upright = turnedFile->GetMovie(0)->streams[0];
    EXPECT_EQ(upright.width, 240);
    EXPECT_EQ(upright.height, 320);
    EXPECT_EQ(upright.pixelAspect, (45u << 16) | 64u);

    Ptr<IAVSource> still(manager->OpenSource(picture.c_str()));
    ASSERT_TRUE(still);
    EXPECT_STREQ(still->GetInfo()->importerName, "ImageImporter");
    EXPECT_EQ(still->GetMovie(0)->streams[0].width, 90);
    // A still picture reports a 10 s duration.
    EXPECT_DOUBLE_EQ(still->GetMovie(0)->streams[0].duration, 10.0);

    // A file that is not there, and one of no kind the library knows.
    EXPECT_EQ(manager->OpenSource((Folder() + "/missing.mp4").c_str()), nullptr);
    EXPECT_EQ(GetKalvoException()->GetCode(), KALVO_ERR_NOT_FOUND);
    // 4000 'w' bytes under a media suffix.
    testsupport::WriteFile(Folder() + "/words.mp4", std::string(4000, 'w'));
    EXPECT_EQ(manager->OpenSource((Folder() + "/words.mp4").c_str()), nullptr);
    EXPECT_EQ(GetKalvoException()->GetCode(), KALVO_ERR_NOT_MEDIA);
    EXPECT_EQ(manager->CreateImporter("QuickTimeImporter"), nullptr);
    EXPECT_EQ(GetKalvoException()->GetCode(), KALVO_ERR_FAILED);

    // A sound-only file has no pictures to play.
    ClipSpec soundOnly;
    soundOnly.extra = "-vn";
    std::string tone = MakeClip(Folder() + "/tone.m4a", soundOnly);
    Ptr<IAVSource> audio(manager->CreateImporter("FFImporter"));
    ASSERT_TRUE(audio->Open(tone.c_str()));
    // Video stream 0 fails on a sound-only file; passing -1 for the video stream at the next call
    // gives a sound-only play source.
    EXPECT_EQ(audio->CreatePlaySource(0, 0, 0), nullptr);
    EXPECT_EQ(GetKalvoException()->GetCode(), KALVO_ERR_BAD_FILE);
    EXPECT_STREQ(GetKalvoException()->GetMessage(), "No Video StreamInfo");
    Ptr<IAVPlaySource> sound(audio->CreatePlaySource(0, -1, 0));
    ASSERT_TRUE(sound);
    KMPlayPacket packet{};
    ASSERT_TRUE(sound->Read(&packet, 1, -1));
    EXPECT_EQ(packet.type, 2);
    EXPECT_EQ(static_cast<IAudioFrame*>(packet.frame)->GetSampleRate(), 48000);
}

TEST(Dravik, PlaySourcesSeekFrameExactlyAndFramesConvert)
{
    std::string clip = MakeClip(Folder() + "/clip.mp4", ClipSpec());
    auto manager = Manager();
    Ptr<IAVSource> file(manager->CreateImporter("FFImporter"));
    ASSERT_TRUE(file->Open(clip.c_str()));
    auto* property = static_cast<IAVSourceSetProperty*>(file->QueryInterface("IAVSourceSetProperty"));
    ASSERT_TRUE(property);
    EXPECT_TRUE(property->SetProperty(1, 1));
    Ptr<IAVPlaySource> play(file->CreatePlaySource(0, 0, 1));
    ASSERT_TRUE(play);
    // The 2 s default clip gives 2000 ms.
    EXPECT_EQ(play->GetDurationMs(), 2000u);

    // The first packet after a seek is the picture at the target.
    for (int32_t ms : {1520, 240, 1960}) {
        ASSERT_TRUE(play->Seek(ms));
        KMPlayPacket packet{};
        ASSERT_TRUE(play->Read(&packet, 1, -1));
        ASSERT_EQ(packet.type, 1);
        auto* frame = static_cast<IAVFrame*>(packet.frame);
        EXPECT_EQ(frame->GetTimestamp(), uint32_t(ms));
        EXPECT_EQ(frame->GetPixelFormat(), kLumoNativeFormat);
    }

    // Converted to format 30 at another size, and deinterlaced in place.
    ASSERT_TRUE(play->Seek(0));
    IAVFrame* frame = ReadVideo(play.get());
    ASSERT_TRUE(frame);
    // A converter to ARGB32 at 160x120, fed the native-format frame.
    Ptr<IImageConverter> converter(CreateImageConverterEx(kLumoArgb32, 160, 120, 1));
    IAVFrame* small = converter->Convert(frame);
    ASSERT_TRUE(small);
    uint32_t w = 0, h = 0;
    small->GetSize(&w, &h);
    EXPECT_EQ(w, 160u);
    EXPECT_EQ(h, 120u);
    EXPECT_EQ(small->GetPixelFormat(), kLumoArgb32);
    int32_t stride = 0, rows = 0, bytes = 0;
    ASSERT_TRUE(small->GetPlane(0, &bytes, &stride, &rows));
    // 160 pixels × 4 bytes = 640 bytes per row.
    EXPECT_EQ(bytes, 640);
    EXPECT_EQ(rows, 120);
    Ptr<IImageDeinterlace> deinterlace(CreateImageDeinterlace());
    EXPECT_TRUE(deinterlace->Process(frame));

    // Reading runs to the end: 50 pictures and 2 s of sound, then false.
    ASSERT_TRUE(play->Seek(0));
    int pictures = 0;
    int64_t soundBytes = 0;
    KMPlayPacket packet{};
    // Read returns false once the source runs out, and then leaves KALVO_ERR_EOF as the last code.
    while (play->Read(&packet, 1, -1)) {
        pictures += packet.type == 1;
        if (packet.type == 2)
            soundBytes += static_cast<IAudioFrame*>(packet.frame)->GetSize();
    }
    EXPECT_EQ(pictures, 50);
    // 2 s × 48000 samples × 4 bytes = 384,000 bytes of sound.
    EXPECT_EQ(soundBytes, 2 * 48000 * 4);
    EXPECT_EQ(GetKalvoException()->GetCode(), KALVO_ERR_EOF);
}

TEST(Dravik, TimelineViewBuildsSavesAndReopensTheSameTimeline)
{
    std::string clip = MakeClip(Folder() + "/clip.mp4", ClipSpec());
    std::string picture = MakePicture(Folder() + "/pic2.png", 64, 48, 0xFFFF0000);
    auto manager = Manager();
    Ptr<IAVSource> importer(manager->CreateImporter("SimpleEditImporter"));
    ISimpleEditTimeLine* tl = EditView(importer.get());
    ASSERT_TRUE(tl);
    std::string source = clip + "?movieid=0&astreamid=1&vstreamid=0";
    // 500–1500 ms leaves 1 s. Cropping 10 px from each side and 20 from the top and bottom turns
    // 320x240 into 300x200, the format read back below.
    KMClipDescriptor d = TrimmedClip(source, 500, 1500, 10, 20);
    ASSERT_TRUE(tl->AddClip(-1, &d));
    // With one segment, index 5 is refused.
    EXPECT_FALSE(tl->AddClip(5, &d));
    // The 1000 ms picture makes the 2000 ms length checked below.
    ASSERT_TRUE(tl->AddImageClip(-1, picture.c_str(), "ImageImporter", 0, 1000, 0, 0));
    int32_t gray = tl->CreateElement(0);
    int32_t mark = tl->CreateElement(0);
    EXPECT_NE(gray, mark);
    // Segment 7 does not exist, so no element handle is made.
    EXPECT_LT(tl->CreateElement(7), 0);
    ASSERT_TRUE(tl->AddEffect(0, gray, "gray", nullptr, nullptr));
    KMOverlayRecord overlay{};
    overlay.marker = -1;
    overlay.one = 1;
    overlay.kind = 3;
    overlay.x = 4;
    overlay.y = 6;
    overlay.width = overlay.height = 0xFFFF;
    ASSERT_TRUE(tl->AddOverlay(0, mark, picture.c_str(), nullptr, &overlay));
    // Handle 99 was never created, so the effect is refused.
    EXPECT_FALSE(tl->AddEffect(0, 99, "gray", nullptr, nullptr));
    tl->SetVolume(0, 0.5);
    tl->SetDeinterlace(0, true);
    tl->SetAudioFades(1, 100, 200);
    KMMediaFormatRecord format{};
    tl->SetMediaFormat(0, &format);
    EXPECT_EQ(format.width, 300u);
    EXPECT_EQ(format.height, 200u);
    // A quarter turn swaps the sides the picture fills in.
    const char* turnNames[] = {"Rotate90XDerection", nullptr};
    const char* turnValues[] = {"2", nullptr};
    // Segment 1's 64x48 picture turned a quarter reports 48x64.
    ASSERT_TRUE(tl->AddEffect(1, tl->CreateElement(1), "EffectNameRotate90X", turnNames, turnValues));
    KMMediaFormatRecord turned{};
    tl->SetMediaFormat(1, &turned);
    EXPECT_EQ(turned.width, 48u);
    EXPECT_EQ(turned.height, 64u);
    // 29.97 fps is read back after saving as a 30000 numerator.
    tl->SetFrameRate(29.97);
    EXPECT_EQ(tl->GetSegmentCount(), 2);
    EXPECT_EQ(tl->GetLengthMs(), 2000);
    std::string path = Folder() + "/edit.seix";
    ASSERT_TRUE(tl->Save(path.c_str()));

    Ptr<IAVSource> reopened(manager->OpenSource(path.c_str()));
    ASSERT_TRUE(reopened) << GetKalvoException()->GetMessage();
    EXPECT_STREQ(reopened->GetInfo()->importerName, "SimpleEditImporter");
    const KMMovieInfo* movie = reopened->GetMovie(0);
    ASSERT_EQ(movie->streamCount, 2);
    EXPECT_DOUBLE_EQ(movie->streams[0].duration, 2.0);
    EXPECT_EQ(movie->streams[0].width, 300);
    EXPECT_EQ(movie->streams[0].frameRateNum, 30000u);
    ISimpleEditTimeLine* again = EditView(reopened.get());
    std::string copy = Folder() + "/edit2.seix";
    ASSERT_TRUE(again->Save(copy.c_str()));
    // Saving the reopened timeline must give byte-for-byte the file it was loaded from.
    EXPECT_EQ(ReadFile(copy), ReadFile(path));
    // New elements never reuse a loaded handle.
    EXPECT_GT(again->CreateElement(0), mark);

    // Playback reports each segment it enters.
    Counter counter;
    // The callback is set on the reopened view before its play source is made and drained.
    again->SetChangeCallback(&counter);
    Ptr<IAVPlaySource> play(reopened->CreatePlaySource(0, 0, 0));
    ASSERT_TRUE(play);
    KMPlayPacket packet{};
    while (play->Read(&packet, 1, -1)) {
    }
    // Two segments, each reported once and in order.
    EXPECT_EQ(counter.segments, (std::vector<int32_t>{0, 1}));
    again->Reset();
    EXPECT_EQ(again->GetSegmentCount(), 0);
    EXPECT_EQ(again->GetLengthMs(), 0);
}

TEST(Dravik, QueryModuleLoadsTheEngineFromTheProgramFolder)
{
    auto manager = Manager();
    // Clearing first means the message checked next comes from this query.
    GetKalvoException()->Clear();
    // The engine answers for itself: an unknown name is its own refusal.
    EXPECT_EQ(manager->QueryModule("NoSuchInterface"), nullptr);
    EXPECT_STREQ(GetKalvoException()->GetMessage(), "War: Unknow Mastrel Interface");

    // A manager over the temp folder finds no engine there, so its query fails with a load
    // message.
    Ptr<IAVManager> elsewhere(CreateAVManager((Folder() + "/").c_str(), 0));
    EXPECT_EQ(elsewhere->QueryModule("IVantor"), nullptr);
    EXPECT_EQ(GetKalvoException()->GetCode(), KALVO_ERR_FAILED);
    EXPECT_NE(std::string(GetKalvoException()->GetMessage()).find("Cannot load the engine"), std::string::npos);
    EXPECT_TRUE(manager->SetParameter("PfTrGbggqGqbyzbEza", ""));
}

TEST(Dravik, TransportStreamWithTwoProgramsOffersTwoMovies)
{
    std::string ts = Folder() + "/two programs.ts";
    // Builds a transport stream with two programs: 320x240 video with a sine tone, and 160x120
    // video with an 880 Hz tone, both with MP2 sound.
    ASSERT_EQ(RunShell("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=320x240:rate=25:duration=1 "
                       "-f lavfi -i sine=sample_rate=48000:duration=1 -f lavfi -i testsrc=size=160x120:rate=25:duration=1 "
                       "-f lavfi -i sine=frequency=880:sample_rate=48000:duration=1 -map 0:v -map 1:a -map 2:v -map 3:a "
                       "-c:a mp2 -program title=One:st=0:st=1 -program title=Two:st=2:st=3 '" + ts + "'"),
              0);
    auto manager = Manager();
    Ptr<IAVSource> file(manager->CreateImporter("FFImporter"));
    ASSERT_TRUE(file->Open(ts.c_str())) << GetKalvoException()->GetMessage();
    ASSERT_EQ(file->GetMovieCount(), 2);
    for (int32_t m = 0; m < 2; ++m) {
        SCOPED_TRACE(m);
        const KMMovieInfo* movie = file->GetMovie(m);
        ASSERT_TRUE(movie);
        EXPECT_EQ(movie->movieId, m);
        ASSERT_EQ(movie->streamCount, 2);
        // Stream order within a movie is not assumed; video and audio are picked by type.
        const KMMediaStreamInfo& video = movie->streams[0].type == 1 ? movie->streams[0] : movie->streams[1];
        const KMMediaStreamInfo& audio = movie->streams[0].type == 1 ? movie->streams[1] : movie->streams[0];
        EXPECT_EQ(video.width, m == 0 ? 320 : 160);
        // Each movie plays only with its own stream ids.
        Ptr<IAVPlaySource> play(file->CreatePlaySource(m, video.streamId, audio.streamId));
        ASSERT_TRUE(play) << GetKalvoException()->GetMessage();
        IAVFrame* frame = ReadVideo(play.get());
        ASSERT_TRUE(frame);
        uint32_t w = 0, h = 0;
        frame->GetSize(&w, &h);
        EXPECT_EQ(w, m == 0 ? 320u : 160u);
    }
    // A stream of the other program is not part of a movie.
    const KMMovieInfo* first = file->GetMovie(0);
    // Program 0's video stream id is refused for movie 1.
    EXPECT_EQ(file->CreatePlaySource(1, first->streams[0].streamId, -1), nullptr);
    // There are only movies 0 and 1, so index 2 gives no play source and no movie.
    EXPECT_EQ(file->CreatePlaySource(2, 0, -1), nullptr);
    EXPECT_EQ(file->GetMovie(2), nullptr);
}
