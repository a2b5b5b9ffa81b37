#include "audio_reader.h"
#include "base_exception.h"
#include "media_fixtures.h"
#include "seix_file.h"
#include "test_environment.h"
#include "timeline_renderer.h"
#include "video_reader.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QImage>

#include <clocale>
#include <cstring>
#include <filesystem>
#include <functional>
#include <tuple>
#include <vector>

using namespace MediaCore;
using namespace mediafixtures;

namespace {

std::string Folder()
{
    static std::string folder = testsupport::MakeTempDir("media");
    return folder;
}

std::string Clip()
{
    return MakeClip(Folder() + "/clip.mp4", ClipSpec());
}

SeixSegment ClipSegment(const std::string& source, int startMs, int endMs)
{
    SeixSegment s;
    s.clip.source = source;
    s.clip.startMs = startMs;
    s.clip.endMs = endMs;
    return s;
}

// A still shown for `endMs` with one effect (or transition) element.
SeixSegment StillWithEffect(const std::string& picture, int endMs, const std::string& name,
                            const decltype(SeixElement::params)& params)
{
    SeixSegment s = ClipSegment(picture, 0, endMs);
    s.clip.importer = std::string("ImageImporter");
    SeixElement effect;
    effect.kind = SeixElement::kEffect;
    effect.effectName = name;
    effect.params = params;
    s.elements = {effect};
    return s;
}

uint32_t Pixel(const Picture& p, int x, int y)
{
    return reinterpret_cast<const uint32_t*>(p->data[0] + y * p->linesize[0])[x] & 0xFFFFFFu;
}

bool Near(uint32_t rgb, uint32_t expected, int tolerance = 40)
{
    for (int shift : {0, 8, 16})
        if (std::abs(int((rgb >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

// Loudest sample among `count` stereo frames from `pos`.
int Peak(TimelineRenderer& r, int64_t pos, int count)
{
    std::vector<int16_t> samples(static_cast<size_t>(count) * 2);
    r.AudioAt(pos, count, samples.data());
    int peak = 0;
    for (int16_t s : samples)
        peak = std::max(peak, std::abs(int(s)));
    return peak;
}

int32_t ErrorCode(const std::function<void()>& action, std::string* message = nullptr)
{
    try {
        action();
    } catch (const CBaseException& e) {
        if (message)
            *message = e.message();
        return e.code();
    }
    return 0;
}

} // namespace

TEST(TimelineRenderer, TrimmedClipIsFrameExactInAnyOrder)
{
    SeixTimeline t;
    t.segments.push_back(ClipSegment(Clip(), 500, 1500));
    TimelineRenderer r(t, {});
    EXPECT_EQ(r.LengthUs(), 1000000);
    EXPECT_EQ(r.Width(), 320);
    EXPECT_EQ(r.Height(), 240);
    EXPECT_EQ(av_cmp_q(r.FrameRate(), AVRational{25, 1}), 0);

    // Far, then back, then forward: each picture is the one a plain
    // sequential decode shows at that source time.
    for (int64_t ms : {900, 100, 0, 960, 440}) {
        SCOPED_TRACE(ms);
        VideoReader reference(Clip(), -2, false, 1);
        Picture expected;
        for (int64_t t = 0; t <= ms + 500; t += 40)
            expected = reference.PictureAt(t * 1000);
        Scaler bgra;
        EXPECT_TRUE(SamePicture(r.VideoAt(ms * 1000), bgra.ToBgra(expected)));
    }
    EXPECT_GT(Peak(r, 24000, 4800), 1000);
}

TEST(VideoReader, PictureStartingJustAfterTheAskedTimeIsTheOneShown)
{
    // Picture k carries luma 16 + 8k; the video starts 3 ms after the
    // sound, as muxers often write it, so picture k is stamped k/25 s + 3 ms.
    std::string plain = Folder() + "/numbered.mkv";
    std::string path = Folder() + "/late-video.mkv";
    if (!testsupport::PathExists(path)) {
        std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i "
                              "\"color=black:size=64x64:rate=25:duration=1,format=yuv420p,geq=lum='16+8*N':cb=128:cr=128\" "
                              "-f lavfi -i sine=sample_rate=48000:duration=1 -c:v ffv1 -c:a pcm_s16le " +
                              testsupport::ShellQuote(plain) + " && ffmpeg -nostdin -v error -y -i " +
                              testsupport::ShellQuote(plain) + " -itsoffset 0.003 -i " + testsupport::ShellQuote(plain) +
                              " -map 1:v -map 0:a -c copy " + testsupport::ShellQuote(path);
        ASSERT_EQ(testsupport::RunShell(command), 0) << command;
    }
    VideoReader reader(path, -2, false, 1);
    auto luma = [&](int k) {
        Picture p = reader.PictureAt(int64_t(k) * 40000);
        return int(p->data[0][32 * p->linesize[0] + 32]);
    };
    // Forward, then back (each step a seek), as a player and frame grabs ask.
    for (int k = 0; k < 25; ++k)
        EXPECT_NEAR(luma(k), 16 + 8 * k, 1) << "picture " << k;
    for (int k = 24; k >= 0; k -= 3)
        EXPECT_NEAR(luma(k), 16 + 8 * k, 1) << "picture " << k << " after going back";
}

TEST(VideoReader, SeeksInLongGopsGiveThePictureDecodedStraightThrough)
{
    // Picture k carries luma 16 + 2k; H.264 with B pictures nothing refers
    // to (which a seek skips on its way) and a key picture every 50.
    std::string path = Folder() + "/long-gop.mp4";
    if (!testsupport::PathExists(path)) {
        std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i "
                              "\"color=black:size=64x64:rate=25:duration=4,format=yuv420p,geq=lum='16+2*N':cb=128:cr=128\" "
                              "-c:v libx264 -qp 0 -x264-params keyint=50:min-keyint=50:scenecut=0:bframes=3:b-adapt=0:b-pyramid=normal " +
                              testsupport::ShellQuote(path);
        ASSERT_EQ(testsupport::RunShell(command), 0) << command;
    }
    auto luma = [](const Picture& p) { return int(p->data[0][32 * p->linesize[0] + 32]); };
    VideoReader straight(path, -2, false, 1);
    std::vector<int> expected;
    for (int k = 0; k < 100; ++k)
        expected.push_back(luma(straight.PictureAt(int64_t(k) * 40000)));
    for (int k = 0; k < 100; ++k)
        ASSERT_EQ(expected[size_t(k)], 16 + 2 * k) << "picture " << k;
    // Seeks back and far forward, in both GOPs, near and away from a key
    // picture, with a decoder of one and of four threads.
    for (int threads : {1, 4}) {
        VideoReader seeking(path, -2, false, threads);
        for (int k : {97, 3, 51, 49, 75, 26, 99, 0, 60, 50, 98, 1}) {
            EXPECT_EQ(luma(seeking.PictureAt(int64_t(k) * 40000)), expected[size_t(k)])
                << "picture " << k << " with " << threads << " threads";
            // The pictures decoded first, from the key picture before (the
            // B pictures' delay may add two).
            EXPECT_NEAR(seeking.PicturesBefore(int64_t(k) * 40000), k % 50, 2) << "picture " << k;
        }
    }
}

TEST(VideoReader, BigPicturesFromItsOwnBuffersEqualFFmpegsAndOutliveTheReader)
{
    // HD and an odd size above it, B pictures, decoded by FFmpeg as it
    // allocates and by the reader from its own pool.
    for (const char* size : {"1920x1080", "1922x1082"}) {
        std::string path = Folder() + "/big-" + size + ".mp4";
        if (!testsupport::PathExists(path)) {
            std::string command = std::string("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=") + size +
                                  ":rate=25:duration=0.4 -pix_fmt yuv420p -c:v libx264 -preset ultrafast -bf 2 " +
                                  testsupport::ShellQuote(path);
            ASSERT_EQ(testsupport::RunShell(command), 0) << command;
        }
        std::vector<FramePtr> expected;
        {
            FormatPtr format = OpenMediaFile(path, "test");
            int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
            ASSERT_GE(stream, 0);
            CodecPtr decoder = OpenDecoder(format->streams[stream], path, 1, "test");
            PacketPtr packet(av_packet_alloc());
            bool flushed = false;
            while (true) {
                FramePtr frame(av_frame_alloc());
                int error = avcodec_receive_frame(decoder.get(), frame.get());
                if (error == 0) {
                    expected.push_back(std::move(frame));
                    continue;
                }
                if (error == AVERROR_EOF)
                    break;
                if (flushed)
                    break;
                if (av_read_frame(format.get(), packet.get()) < 0) {
                    avcodec_send_packet(decoder.get(), nullptr);
                    flushed = true;
                    continue;
                }
                if (packet->stream_index == stream)
                    avcodec_send_packet(decoder.get(), packet.get());
                av_packet_unref(packet.get());
            }
        }
        ASSERT_EQ(expected.size(), 10u) << size;
        auto same = [](const AVFrame* a, const AVFrame* b) {
            if (a->width != b->width || a->height != b->height || a->format != b->format)
                return false;
            for (int p = 0; p < 3; ++p) {
                const int rows = p ? (a->height + 1) / 2 : a->height;
                const int bytes = p ? (a->width + 1) / 2 : a->width;
                for (int y = 0; y < rows; ++y)
                    if (memcmp(a->data[p] + y * a->linesize[p], b->data[p] + y * b->linesize[p], bytes) != 0)
                        return false;
            }
            return true;
        };
        for (int threads : {1, 4}) {
            Picture kept;
            {
                VideoReader reader(path, -2, false, threads);
                for (int k = 0; k < 10; ++k) {
                    Picture picture = reader.PictureAt(int64_t(k) * 40000);
                    EXPECT_TRUE(same(picture.get(), expected[size_t(k)].get()))
                        << size << " picture " << k << " with " << threads << " threads";
                }
                kept = reader.PictureAt(int64_t(9) * 40000);
            }
            // The reader and its pool are gone; the picture keeps its memory.
            EXPECT_TRUE(same(kept.get(), expected[9].get())) << size;
        }
    }
}

TEST(TimelineRenderer, PaddingLeftToTheCallerComesAsBars)
{
    SeixTimeline t;
    SeixSegment s = ClipSegment(Clip(), 0, -1);
    const int32_t pad[4] = {0, 30, 0, 30};
    std::copy(pad, pad + 4, s.clip.pad);
    t.segments.push_back(s);
    TimelineRenderer r(t, {});
    Bars bars;
    Picture bare = r.VideoAt(500000, true, &bars);
    EXPECT_EQ(bars.top, 30);
    EXPECT_EQ(bars.bottom, 30);
    EXPECT_EQ(bars.left + bars.right, 0);
    // Asked without bars, the same picture comes padded.
    Picture padded = r.VideoAt(500000, true);
    EXPECT_EQ(padded->height, bare->height + 60);
    EXPECT_EQ(padded->width, bare->width);
    // A picture at the output size has its bars drawn.
    EXPECT_NE(r.VideoAt(500000, false, &bars), nullptr);
    EXPECT_FALSE(bars.Any());
}

namespace {

// A one-second portrait clip of a lavfi `pattern`, without sound, between
// side bars of `bar` as its own timeline pads it to 16:9 at its height: the
// ".seix" of that timeline.
std::string BarredPortrait(const std::string& folder, int width, int height, int bar, const std::string& pattern)
{
    ClipSpec spec;
    spec.width = width;
    spec.height = height;
    spec.seconds = 1;
    spec.sampleRate = 0;
    spec.pattern = pattern;
    SeixTimeline source;
    SeixSegment s = ClipSegment(MakeClip(folder + "/portrait.mp4", spec), 0, -1);
    s.clip.pad[0] = s.clip.pad[2] = bar;
    source.segments.push_back(s);
    SaveSeixFile(source, folder + "/source.seix");
    return folder + "/source.seix";
}

// A title at width x height of one nested timeline, saved as `path`.
void TitleOf(const std::string& source, int width, int height, const std::string& path)
{
    SeixTimeline title;
    title.hasOutputSize = true;
    title.outputSize[0] = width;
    title.outputSize[1] = height;
    title.segments.push_back(ClipSegment(source, 0, -1));
    SaveSeixFile(title, path);
}

} // namespace

// A portrait clip on a wide title at the disc's size (the title nests the
// clip's own timeline, which bars it to 16:9 at the clip's height), nested
// once more as a job's encode does: each level hands on the title's picture
// at the title's size, the bars drawn, not a padded picture the clip's
// height (three times the clip's width) left for the caller to shrink.
TEST(TimelineRenderer, BarredPicturesReachTheTitleAtItsOwnSize)
{
    const std::string folder = testsupport::MakeTempDir("barred title");
    // 284 x 160: the clip between bars of 97.
    const std::string source = BarredPortrait(folder, 90, 160, 97, "testsrc2");
    TitleOf(source, 720, 576, folder + "/title.seix");
    SeixTimeline job;
    job.segments.push_back(ClipSegment(folder + "/title.seix", 0, -1));
    SaveSeixFile(job, folder + "/job.seix");

    auto drawn = TimelineRenderer::OpenFile(folder + "/title.seix");
    const Picture expected = drawn->VideoAt(400000);
    for (const char* file : {"/title.seix", "/job.seix"}) {
        SCOPED_TRACE(file);
        auto r = TimelineRenderer::OpenFile(folder + file);
        ASSERT_EQ(r->Width(), 720);
        Bars bars;
        Picture p = r->VideoAt(400000, true, &bars);
        ASSERT_EQ(p->width, 720);
        ASSERT_EQ(p->height, 576);
        EXPECT_FALSE(bars.Any());
        Picture bgra = Scaler().ToBgra(p);
        EXPECT_TRUE(Near(Pixel(bgra, 100, 288), 0x000000, 16));   // a bar
        EXPECT_TRUE(Near(Pixel(bgra, 620, 288), 0x000000, 16));
        // The picture between the bars, as the title draws it for a player.
        for (int x : {260, 360, 460})
            for (int y : {100, 288, 500})
                EXPECT_TRUE(Near(Pixel(bgra, x, y), Pixel(expected, x, y), 24)) << x << "," << y;
    }
}

// A black portrait clip between the bars its own timeline gives it (16:9 at
// its height), drawn by titles of the disc's sizes: the whole frame is
// black, the columns just right of the picture included, whatever width
// the picture is scaled to.
TEST(TimelineRenderer, NothingButBlackBesideABarredPicture)
{
    const std::string folder = testsupport::MakeTempDir("barred black");
    const std::string source = BarredPortrait(folder, 108, 192, 116, "color"); // 340 x 192, black
    // The title sizes give picture widths of every remainder by 8.
    for (int width : {720, 704, 352, 724, 716, 728, 712, 736}) {
        for (int height : {576, 480}) {
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
            TitleOf(source, width, height, folder + "/title.seix");
            auto r = TimelineRenderer::OpenFile(folder + "/title.seix");
            Picture bgra = Scaler().ToBgra(r->VideoAt(400000));
            ASSERT_EQ(bgra->width, width);
            int brightest = 0, at = -1;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    for (int shift : {0, 8, 16})
                        if (int((Pixel(bgra, x, y) >> shift) & 0xFF) > brightest)
                            brightest = int((Pixel(bgra, x, y) >> shift) & 0xFF), at = x;
            EXPECT_LE(brightest, 8) << "column " << at;
        }
    }
}

TEST(TimelineRenderer, SegmentsFollowEachOtherWithCanvasRules)
{
    std::string red = MakePicture(Folder() + "/red.png", 160, 120, 0xFFFF0000);
    SeixTimeline t;
    t.segments.push_back(ClipSegment(Clip(), 0, -1));
    SeixSegment picture = ClipSegment(red, 0, 1000);
    picture.clip.importer = std::string("ImageImporter");
    t.segments.push_back(picture);
    TimelineRenderer r(t, {});
    EXPECT_EQ(r.LengthUs(), 3000000);
    EXPECT_EQ(r.SegmentAt(1999000), 0);
    EXPECT_EQ(r.SegmentAt(2000000), 1);
    EXPECT_EQ(r.SegmentAt(5000000), 1);
    // The picture fills the output (320x240), and has no sound.
    Picture p = r.VideoAt(2500000);
    EXPECT_EQ(p->width, 320);
    EXPECT_TRUE(Near(Pixel(p, 5, 5), 0xFF0000));
    EXPECT_TRUE(Near(Pixel(p, 315, 235), 0xFF0000));
    EXPECT_GT(Peak(r, 48000, 4800), 1000);
    EXPECT_EQ(Peak(r, 2 * 48000 + 4800, 4800), 0);
}

// Open files of this process.
static int OpenFiles()
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

TEST(TimelineRenderer, CutsOfOneFileShareItsSourceAndStayFrameExact)
{
    // 200 cuts of one clip, out of order: the file is opened for the
    // timeline, not for every cut.
    const int kCuts = 200;
    const int starts[] = {1500, 0, 1000, 500};
    SeixTimeline t;
    for (int i = 0; i < kCuts; ++i)
        t.segments.push_back(ClipSegment(Clip(), starts[i % 4], starts[i % 4] + 500));
    const int before = OpenFiles();
    TimelineRenderer r(t, {});
    EXPECT_LT(OpenFiles() - before, 10);
    EXPECT_EQ(r.LengthUs(), int64_t(kCuts) * 500000);
    // Each cut shows its own pictures and sound, whatever was read before.
    for (int i : {0, 1, 2, 3, 6, 5, 199}) {
        SCOPED_TRACE(i);
        SeixTimeline one;
        one.segments = {t.segments[i]};
        TimelineRenderer alone(one, {});
        for (int64_t at : {0, 240000, 480000})
            EXPECT_TRUE(SamePicture(r.VideoAt(i * 500000 + at), alone.VideoAt(at)));
        EXPECT_GT(Peak(r, i * 24000 + 4800, 4800), 1000);
    }
}

TEST(TimelineRenderer, HugeTextIsBoundByThePictureItIsDrawnOn)
{
#ifdef DVDSTUDIO_SANITIZE
    GTEST_SKIP() << "measures memory";
#endif
    EnsureGuiApplication();
    // Font size 1999 in a 1 KB timeline once drew its whole box: 6.8 GB.
    std::string canvas = MakePicture(Folder() + "/canvas720.png", 720, 576, 0xFF0000FF);
    SeixTimeline t;
    SeixSegment s = ClipSegment(canvas, 0, 1000);
    SeixElement text;
    text.kind = SeixElement::kOverlay;
    text.overlay.source = "SimpleHTMLTextImporter://";
    text.overlay.markup = std::string("<font size=\"1999\" color=\"#FF00FF00\" face=\"Arial\">") +
                          std::string(40, 'W') + "</font>";
    s.elements = {text};
    t.segments.push_back(s);
    TimelineRenderer r(t, {});
    const long before = testsupport::PeakResidentKiB();
    Picture p = r.VideoAt(0);
    EXPECT_LT(testsupport::PeakResidentKiB() - before, 300 * 1024) << "KiB more at the peak";
    // The text is still drawn, at its size, where asked.
    int green = 0;
    for (int y = 0; y < 576; y += 4)
        for (int x = 0; x < 720; x += 4)
            green += Near(Pixel(p, x, y), 0x00FF00, 60);
    EXPECT_GT(green, 200);
}

TEST(TimelineRenderer, CropPaddingEffectsAndOverlaysDrawWhereAsked)
{
    EnsureGuiApplication();
    std::string blue = MakePicture(Folder() + "/blue.png", 200, 100, 0xFF0000FF);
    std::string mark = MakePicture(Folder() + "/mark.png", 20, 20, 0xFFFF0000);
    SeixTimeline t;
    SeixSegment s = ClipSegment(blue, 0, 1000);
    int32_t crop[4] = {10, 10, 10, 10};
    int32_t pad[4] = {10, 0, 10, 0};
    std::copy(crop, crop + 4, s.clip.crop);
    std::copy(pad, pad + 4, s.clip.pad);
    SeixElement overlay;
    overlay.kind = SeixElement::kOverlay;
    overlay.overlay.source = mark;
    overlay.overlay.x = 5;
    overlay.overlay.y = 5;
    SeixElement text;
    text.kind = SeixElement::kOverlay;
    text.overlay.source = "SimpleHTMLTextImporter://";
    text.overlay.markup = std::string("<font size=\"40\" color=\"#FF00FF00\" face=\"Arial\" fontstyle=\"bold \">"
                                      "WWW</font>");
    text.overlay.x = 100;
    text.overlay.y = 20;
    SeixElement missing;
    missing.kind = SeixElement::kOverlay;
    missing.overlay.source = Folder() + "/gone.png";
    s.elements = {overlay, text, missing};
    t.segments.push_back(s);
    TimelineRenderer r(t, {});
    ASSERT_EQ(r.Width(), 200);
    ASSERT_EQ(r.Height(), 80);
    Picture p = r.VideoAt(0);
    EXPECT_EQ(Pixel(p, 3, 40), 0x000000u);                 // padding
    EXPECT_TRUE(Near(Pixel(p, 10 + 10, 10), 0xFF0000));    // picture overlay (crop space + padding)
    EXPECT_TRUE(Near(Pixel(p, 10 + 50, 60), 0x0000FF));    // untouched canvas
    int green = 0;
    for (int y = 20; y < 70; ++y)
        for (int x = 110; x < 190; ++x)
            green += Near(Pixel(p, x, y), 0x00FF00, 60);
    EXPECT_GT(green, 100);

    // "gray" and a mirror, on a picture that is red on the left half.
    std::string half = Folder() + "/half.png";
    MakePicture(half, 100, 50, 0xFF0000FF, 0);
    {
        QImage image(100, 50, QImage::Format_RGB32);
        image.fill(QColor(0, 0, 255));
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 50; ++x)
                image.setPixel(x, y, qRgb(255, 0, 0));
        image.save(QString::fromStdString(half));
    }
    SeixTimeline e;
    SeixSegment mirrored = ClipSegment(half, 0, 1000);
    SeixElement flip;
    flip.kind = SeixElement::kEffect;
    flip.effectName = "reverse";
    flip.params = {{"mirror", "1"}, {"vertical", "0"}};
    mirrored.elements = {flip};
    e.segments.push_back(mirrored);
    SeixSegment gray = ClipSegment(half, 0, 1000);
    SeixElement g;
    g.kind = SeixElement::kEffect;
    g.effectName = "gray";
    gray.elements = {g};
    e.segments.push_back(gray);
    TimelineRenderer er(e, {});
    Picture m = er.VideoAt(0);
    EXPECT_TRUE(Near(Pixel(m, 10, 25), 0x0000FF));
    EXPECT_TRUE(Near(Pixel(m, 90, 25), 0xFF0000));
    uint32_t grey = Pixel(er.VideoAt(1500000), 10, 25);
    EXPECT_TRUE(Near(grey, (grey & 0xFF) * 0x010101u, 8)) << std::hex << grey;
}

TEST(TimelineRenderer, SoundIsResampledReplacedLoopedAndFaded)
{
    ClipSpec surround;
    surround.sampleRate = 44100;
    surround.channels = 6;
    surround.seconds = 1;
    std::string clip = MakeClip(Folder() + "/surround.mkv", surround);
    SeixTimeline t;
    t.segments.push_back(ClipSegment(clip, 0, -1));
    TimelineRenderer r(t, {});
    EXPECT_NEAR(r.LengthUs(), 1000000, 30000);
    EXPECT_GT(Peak(r, 20000, 2000), 1000);

    ClipSpec toneOnly;
    toneOnly.seconds = 1;
    toneOnly.pattern = "testsrc2";
    std::string tone = MakeClip(Folder() + "/tone.m4a", ClipSpec{320, 240, "25", 1.0, 48000, 2, "", "-vn", "testsrc2"});
    std::string red = MakePicture(Folder() + "/red3.png", 64, 48, 0xFFFF0000);
    for (int loop : {0, 1}) {
        SeixTimeline m;
        m.audioFile = SeixAudioFile{tone, std::nullopt, loop};
        SeixSegment s = ClipSegment(red, 0, 3000);
        s.fadeInMs = 500;
        m.segments.push_back(s);
        TimelineRenderer mr(m, {});
        EXPECT_LT(Peak(mr, 0, 240), 2000);                    // fading in
        EXPECT_GT(Peak(mr, 36000, 2000), 1500);                // full tone
        EXPECT_EQ(Peak(mr, 120000, 4800) > 1000, loop == 1);   // 2.5 s: looped or silent
    }
    // Half volume, fading out over the last of its two seconds.
    SeixTimeline out;
    SeixSegment f = ClipSegment(Clip(), 0, -1);
    f.fadeOutMs = 1000;
    f.volume = 0.5;
    out.segments.push_back(f);
    TimelineRenderer fr(out, {});
    SeixTimeline plain;
    plain.segments.push_back(ClipSegment(Clip(), 0, -1));
    TimelineRenderer unfaded(plain, {});
    int full = Peak(unfaded, 24000, 4800);
    ASSERT_GT(full, 1000);
    EXPECT_NEAR(Peak(fr, 24000, 4800), full / 2, full / 10);            // 0.5 s: half volume
    EXPECT_NEAR(Peak(fr, 72000 - 240, 480), full / 4, full / 10);       // 1.5 s: and half faded
    EXPECT_LT(Peak(fr, 96000 - 480, 480), full / 40);                   // the last 10 ms: nearly silent

    SeixTimeline quiet;
    SeixSegment q = ClipSegment(Clip(), 0, -1);
    q.volume = 0.0;
    quiet.segments.push_back(q);
    TimelineRenderer qr(quiet, {});
    EXPECT_EQ(Peak(qr, 0, 48000), 0);
}

TEST(TimelineRenderer, NestedTimelinesRenderAndCyclesAreRefused)
{
    std::string folder = testsupport::MakeTempDir("nest");
    SeixTimeline inner;
    inner.segments.push_back(ClipSegment(Clip(), 1000, -1));
    SaveSeixFile(inner, folder + "/inner.seix");
    SeixTimeline outer;
    outer.hasFrameRate = true;
    outer.frameRate = 29.97;
    outer.segments.push_back(ClipSegment(folder + "/inner.seix?acuracy_seek=1", 0, -1));
    SaveSeixFile(outer, folder + "/outer.seix");
    auto r = TimelineRenderer::OpenFile(folder + "/outer.seix");
    EXPECT_EQ(r->LengthUs(), 1000000);
    EXPECT_EQ(av_cmp_q(r->FrameRate(), AVRational{30000, 1001}), 0);
    VideoReader reference(Clip(), -2, false, 1);
    Scaler bgra;
    EXPECT_TRUE(SamePicture(r->VideoAt(0), bgra.ToBgra(reference.PictureAt(1000000))));

    SeixTimeline a, b;
    a.segments.push_back(ClipSegment(folder + "/b.seix", 0, -1));
    b.segments.push_back(ClipSegment(folder + "/a.seix", 0, -1));
    SaveSeixFile(a, folder + "/a.seix");
    SaveSeixFile(b, folder + "/b.seix");
    try {
        TimelineRenderer::OpenFile(folder + "/a.seix");
        ADD_FAILURE() << "a cycle was opened";
    } catch (const CBaseException& e) {
        EXPECT_EQ(e.code(), KALVO_ERR_FAILED);
        EXPECT_NE(e.message().find("War: seix nesting error"), std::string::npos);
    }
}

TEST(TimelineRenderer, QuarterTurnSwapsTheOutputSidesAlsoWhenNested)
{
    // Red on top, blue below.
    std::string folder = testsupport::MakeTempDir("turn");
    std::string still = folder + "/still.png";
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 255));
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 160; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    ASSERT_TRUE(image.save(QString::fromStdString(still)));
    // Direction "2" turns clockwise (the top goes right), "1" the other way.
    for (auto [direction, redX, blueX] : {std::tuple{"2", 110, 10}, std::tuple{"1", 10, 110}}) {
        SCOPED_TRACE(direction);
        SeixTimeline t;
        t.segments.push_back(StillWithEffect(still, 1000, "EffectNameRotate90X", {{"Rotate90XDerection", direction}}));
        SaveSeixFile(t, folder + "/inner.seix");
        SeixTimeline outer;
        outer.segments.push_back(ClipSegment(folder + "/inner.seix", 0, -1));
        SaveSeixFile(outer, folder + "/outer.seix");
        for (const char* file : {"/inner.seix", "/outer.seix"}) {
            SCOPED_TRACE(file);
            auto r = TimelineRenderer::OpenFile(folder + file);
            EXPECT_EQ(r->Width(), 120);
            EXPECT_EQ(r->Height(), 160);
            Picture p = r->VideoAt(500000);
            ASSERT_EQ(p->width, 120);
            ASSERT_EQ(p->height, 160);
            EXPECT_TRUE(Near(Pixel(p, redX, 80), 0xFF0000));
            EXPECT_TRUE(Near(Pixel(p, blueX, 80), 0x0000FF));
            EXPECT_TRUE(Near(Pixel(p, redX, 5), 0xFF0000));   // not squeezed: the turned picture fills the height
        }
    }
}

TEST(TimelineRenderer, SlideshowTransitionMovesFromOnePictureToTheNext)
{
    std::string canvas = MakePicture(Folder() + "/canvas.png", 160, 90, 0xFF000000);
    std::string red = MakePicture(Folder() + "/tred.png", 160, 90, 0xFFFF0000);
    std::string blue = MakePicture(Folder() + "/tblue.png", 160, 90, 0xFF0000FF);
    SeixTimeline t;
    t.segments.push_back(StillWithEffect(canvas, 2000, "EffectNameMkFade",
                                         {{"EffectPropSourceDur", "2000"}, {"EffectPropStartTime", "1000"},
                                          {"EffectPropVFPath1", red}, {"EffectPropVFPath2", blue}}));
    TimelineRenderer r(t, {});
    EXPECT_TRUE(Near(Pixel(r.VideoAt(500000), 80, 45), 0xFF0000));
    EXPECT_TRUE(Near(Pixel(r.VideoAt(1500000), 80, 45), 0x800080, 20));
    EXPECT_TRUE(Near(Pixel(r.VideoAt(1990000), 80, 45), 0x0000FF, 20));
}

TEST(TimelineRenderer, EveryTransitionShowsItsTargetWholeOnItsLastPicture)
{
    std::string canvas = MakePicture(Folder() + "/canvas.png", 160, 90, 0xFF000000);
    std::string red = MakePicture(Folder() + "/tred.png", 160, 90, 0xFFFF0000);
    std::string blue = MakePicture(Folder() + "/tblue.png", 160, 90, 0xFF0000FF);
    for (const char* name : {"EffectNameMkFade", "EffectNameMkLeftRightMove", "EffectNameMkRoll", "EffectNameMkClock",
                             "EffectNameMkTurn", "EffectNameMkCloseDoor", "EffectNameMkShutter"}) {
        SCOPED_TRACE(name);
        SeixTimeline t;
        t.segments.push_back(StillWithEffect(canvas, 2000, name,
                                             {{"EffectPropSourceDur", "2000"}, {"EffectPropStartTime", "1000"},
                                              {"EffectPropVFPath1", red}, {"EffectPropVFPath2", blue}}));
        TimelineRenderer r(t, {});
        ASSERT_EQ(av_q2d(r.FrameRate()), 25.0);
        // The segment's last picture, at 1.96 s, is the target and nothing else.
        Picture last = r.VideoAt(1960000);
        int wrong = 0;
        for (int y = 0; y < 90; y += 3)
            for (int x = 0; x < 160; x += 3)
                wrong += !Near(Pixel(last, x, y), 0x0000FF, 6);
        EXPECT_EQ(wrong, 0);
    }
}

TEST(TimelineRenderer, AwkwardSourcesConvertOrFailClearly)
{
    // A phone clip recorded sideways is shown upright.
    ClipSpec phone;
    phone.sampleRate = 0;
    phone.seconds = 1;
    std::string rotated = MakeClip(Folder() + "/phone.mp4", phone);
    MarkMp4Rotated90(rotated);
    SeixTimeline t;
    SeixSegment s = ClipSegment(rotated, 0, -1);
    s.deinterlace = true;
    t.segments.push_back(s);
    TimelineRenderer r(t, {});
    EXPECT_EQ(r.Width(), 240);
    EXPECT_EQ(r.Height(), 320);
    EXPECT_EQ(r.VideoAt(500000)->width, 240);
    EXPECT_EQ(Peak(r, 0, 4800), 0);   // no sound: silence

    std::string corrupt = Folder() + "/corrupt.mp4";
    testsupport::WriteFile(corrupt, std::string(4096, '\x17'));
    std::string truncated = Folder() + "/truncated.mp4";
    testsupport::RunShell("head -c 3000 '" + Clip() + "' > '" + truncated + "'");
    // A real container whose video codec no decoder knows.
    ClipSpec spec;
    spec.seconds = 1;
    spec.extra = "-c:v mpeg4 -write_crc32 0";
    std::string unknown = MakeClip(Folder() + "/unknown codec.mkv", spec);
    std::string bytes = testsupport::ReadFile(unknown);
    size_t id = bytes.find("V_MPEG4/ISO/ASP");
    ASSERT_NE(id, std::string::npos);
    bytes.replace(id, 7, "V_QQQQQ");
    testsupport::WriteFile(unknown, bytes);
    // Missing, of no known kind, damaged: each says which.
    for (auto [bad, code] : {std::pair{Folder() + "/none.mp4", KALVO_ERR_NOT_FOUND}, std::pair{corrupt, KALVO_ERR_NOT_MEDIA},
                             std::pair{truncated, KALVO_ERR_BAD_FILE}, std::pair{unknown, KALVO_ERR_FAILED}}) {
        SCOPED_TRACE(bad);
        SeixTimeline b;
        b.segments.push_back(ClipSegment(bad, 0, -1));
        std::string message;
        EXPECT_EQ(ErrorCode([&] { TimelineRenderer(b, {}).VideoAt(0); }, &message), code);
        EXPECT_NE(message.find(bad), std::string::npos) << message;
        EXPECT_EQ(message.find("Unsupported codec") != std::string::npos, bad == unknown) << message;
    }

    // A zero-length clip adds nothing; an empty timeline has no length.
    SeixTimeline z;
    z.segments.push_back(ClipSegment(Clip(), 700, 700));
    EXPECT_EQ(TimelineRenderer(z, {}).LengthUs(), 0);
    EXPECT_EQ(TimelineRenderer(SeixTimeline(), {}).LengthUs(), 0);
}

TEST(TimelineRenderer, MenuCanvasMovingOverlaysAndMusicTimelines)
{
    std::string background = MakePicture(Folder() + "/menu.png", 320, 240, 0xFF000000);
    std::string button = MakePicture(Folder() + "/button.png", 10, 10, 0xFFFFFFFF);
    SeixTimeline menu;
    menu.type = 1;
    SeixSegment s = ClipSegment(background, 0, 2000);
    s.hasMediaFormat = true;
    s.mediaFormat[1] = 720;
    s.mediaFormat[2] = 540;
    // Moves from (0, 0) to (100, 50) between 0.5 s and 1.5 s, fading in.
    SeixElement moving;
    moving.kind = SeixElement::kOverlay;
    moving.overlay.source = button;
    moving.overlay.layer = 2;
    moving.overlay.width = 20;
    moving.overlay.height = 20;
    moving.overlay.left = 100;
    moving.overlay.top = 50;
    moving.overlay.startMs = 500;
    moving.overlay.endMs = 1500;
    moving.overlay.startAlpha = 0;
    moving.overlay.endAlpha = 255;
    s.elements = {moving};
    menu.segments.push_back(s);
    TimelineRenderer r(menu, {});
    EXPECT_EQ(r.Width(), 720);   // the canvas of a menu timeline
    EXPECT_EQ(r.Height(), 540);
    EXPECT_EQ(Pixel(r.VideoAt(0), 5, 5), 0x000000u);           // still transparent
    uint32_t half = Pixel(r.VideoAt(1000000), 60, 35);          // half way, half opaque
    EXPECT_TRUE(Near(half, 0x808080, 20)) << std::hex << half;
    EXPECT_TRUE(Near(Pixel(r.VideoAt(1900000), 110, 60), 0xFFFFFF, 10));

    // A music timeline (sound only, faded) used as another timeline's sound.
    std::string folder = testsupport::MakeTempDir("music");
    ClipSpec toneSpec;
    toneSpec.extra = "-vn";
    std::string tone = MakeClip(folder + "/tone.m4a", toneSpec);
    SeixTimeline music;
    music.type = 2;
    SeixSegment m = ClipSegment(tone, 1, -1);
    m.fadeInMs = 1000;
    music.segments.push_back(m);
    SaveSeixFile(music, folder + "/music.seix");
    SeixTimeline show;
    show.audioFile = SeixAudioFile{folder + "/music.seix", std::string("SimpleEditImporter"), 0};
    show.segments.push_back(ClipSegment(background, 0, 3000));
    TimelineRenderer sr(show, {});
    EXPECT_LT(Peak(sr, 0, 480), 200);                  // fading in
    EXPECT_GT(Peak(sr, 60000, 4800), 1500);            // 1.25 s: full
    EXPECT_EQ(Peak(sr, 2 * 48000 + 24000, 4800), 0);   // after the music, silence
}

// A Qt program runs with the C library locale of its user's environment;
// under a comma-decimal one, effects must still build and timelines must
// still read back what was written.
class CommaLocale : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        std::string name = MakeCommaDecimalLocale(&why);
        if (name.empty())
            GTEST_SKIP() << why;
        ASSERT_NE(setlocale(LC_ALL, name.c_str()), nullptr);
        ASSERT_STREQ(localeconv()->decimal_point, ",");
    }
    void TearDown() override { setlocale(LC_ALL, "C"); }
};

TEST_F(CommaLocale, EffectsBuildAndTimelinesReadBackWhatWasWritten)
{
    std::string dir = testsupport::MakeTempDir("comma");
    std::string gray = MakePicture(dir + "/gray.png", 64, 48, 0xFF808080);
    SeixTimeline t;
    t.hasFrameRate = true;
    t.frameRate = 29.97;
    t.segments.push_back(StillWithEffect(gray, 1000, "brightness_contrast",
                                         {{"brightness", "25"}, {"contrast", "0"}, {"saturation", "0"}}));
    t.segments.push_back(StillWithEffect(gray, 1000, "aged_film", {}));
    t.segments[0].volume = 0.5;
    SaveSeixFile(t, dir + "/t.seix");
    std::string text = testsupport::ReadFile(dir + "/t.seix");
    EXPECT_NE(text.find("frameRate=\"29.97\""), std::string::npos) << text;
    EXPECT_NE(text.find("volume=\"0.5\""), std::string::npos) << text;

    auto r = TimelineRenderer::OpenFile(dir + "/t.seix");
    EXPECT_EQ(av_cmp_q(r->FrameRate(), AVRational{30000, 1001}), 0);
    EXPECT_EQ(r->Timeline().segments[0].volume, 0.5);
    // Brighter by a quarter of the range; the old film look is sepia.
    uint32_t bright = Pixel(r->VideoAt(500000), 32, 24);
    EXPECT_GT(int(bright & 0xFF), 0x80 + 40) << std::hex << bright;
    uint32_t sepia = Pixel(r->VideoAt(1500000), 32, 24);
    EXPECT_GT(int((sepia >> 16) & 0xFF), int(sepia & 0xFF) + 20) << std::hex << sepia;
}

TEST(TimelineRenderer, AnimatedGifPlaysItsPicturesAndLoops)
{
    // Red, green and blue, 0.2 s each (the GIF muxer may drop the last).
    std::string gif = Folder() + "/anim.gif";
    ASSERT_EQ(testsupport::RunShell("ffmpeg -nostdin -v error -y -f lavfi -i color=c=red:s=64x48:r=5:d=0.2 "
                                    "-f lavfi -i color=c=lime:s=64x48:r=5:d=0.2 -f lavfi -i color=c=blue:s=64x48:r=5:d=0.2 "
                                    "-filter_complex '[0][1][2]concat=n=3' '" + gif + "'"),
              0);
    SeixTimeline t;
    SeixSegment s = ClipSegment(gif, 0, 1000);
    s.clip.importer = std::string("ImageImporter");
    t.segments = {s};
    TimelineRenderer r(t, {});
    auto colour = [&](int ms) { return Pixel(r.VideoAt(ms * 1000), 32, 24); };
    auto near = [](uint32_t a, uint32_t b) {
        for (int shift : {0, 8, 16})
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 40)
                return false;
        return true;
    };
    EXPECT_TRUE(near(colour(100), 0xFF0000)) << std::hex << colour(100);
    EXPECT_TRUE(near(colour(300), 0x00FF00)) << std::hex << colour(300);
    // Past its last picture it starts again.
    int length = static_cast<int>(std::lround(1000 * std::stod(testsupport::ShellOutput(
                                      "ffprobe -v error -show_entries format=duration -of csv=p=0 '" + gif + "'"))));
    ASSERT_GT(length, 300);
    EXPECT_TRUE(near(colour(length + 100), 0xFF0000)) << std::hex << colour(length + 100);
}

// An HD clip that names no matrix, cut to SD height, mirrored and marked:
// the encoder's picture stays YUV (no BGRA round trip) and, seen in RGB,
// agrees with the BGRA picture the previews get, in BT.709 colours.
TEST(TimelineRenderer, EditedHdPicturesStayYuvWithTheirColours)
{
    EnsureGuiApplication();
    ClipSpec spec;
    spec.width = 1280;
    spec.height = 720;
    spec.seconds = 1.0;
    spec.sampleRate = 0;
    spec.pattern = "color";
    // Green (16, 188, 16) in BT.709 arithmetic; the file names no matrix.
    spec.extra = "-vf lutrgb=r=16:g=188:b=16,scale=out_color_matrix=bt709:out_range=tv";
    std::string clip = MakeClip(Folder() + "/green-hd.mp4", spec);
    std::string solid = MakePicture(Folder() + "/solid-red.png", 40, 40, 0xFFFF0000);
    std::string half = MakePicture(Folder() + "/half-blue.png", 40, 40, 0x800000FF);
    SeixTimeline t;
    SeixSegment s = ClipSegment(clip, 0, 1000);
    int32_t crop[4] = {64, 40, 64, 200};
    std::copy(crop, crop + 4, s.clip.crop);
    int32_t pad[4] = {0, 16, 0, 16};
    std::copy(pad, pad + 4, s.clip.pad);
    SeixElement flip;
    flip.kind = SeixElement::kEffect;
    flip.effectName = "reverse";
    flip.params = {{"mirror", "1"}, {"vertical", "0"}};
    SeixElement red;
    red.kind = SeixElement::kOverlay;
    red.overlay.source = solid;
    red.overlay.x = 100;
    red.overlay.y = 100;
    SeixElement blue = red;
    blue.overlay.source = half;
    blue.overlay.x = 300;
    s.elements = {flip, red, blue};
    t.segments.push_back(s);
    TimelineRenderer r(t, {});
    ASSERT_EQ(r.Width(), 1152);
    ASSERT_EQ(r.Height(), 512);
    Picture yuv = r.VideoAt(400000, true);
    ASSERT_NE(yuv->format, AV_PIX_FMT_BGRA);
    ASSERT_EQ(yuv->width, 1152);
    ASSERT_EQ(yuv->height, 512);
    Scaler scaler;
    Picture seen = scaler.ToBgra(yuv);
    Picture bgra = r.VideoAt(400000, false);
    for (auto [x, y, expected] : {std::make_tuple(600, 300, 0x10BC10u), std::make_tuple(120, 136, 0xFF0000u),
                                  std::make_tuple(3, 3, 0x000000u)}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        EXPECT_TRUE(Near(Pixel(seen, x, y), expected, 4)) << std::hex << Pixel(seen, x, y);
        EXPECT_TRUE(Near(Pixel(bgra, x, y), expected, 4)) << std::hex << Pixel(bgra, x, y);
    }
    // Half-transparent blue over green, blended alike in both.
    EXPECT_TRUE(Near(Pixel(seen, 320, 136), Pixel(bgra, 320, 136), 3))
        << std::hex << Pixel(seen, 320, 136) << " " << Pixel(bgra, 320, 136);
    EXPECT_FALSE(Near(Pixel(seen, 320, 136), 0x10BC10, 30));
}
