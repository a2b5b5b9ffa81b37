#include "disc_picture.h"
#include "dvd_encoder.h"
#include "media_fixtures.h"
#include "seix_file.h"
#include "test_environment.h"
#include "timeline_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <cstdio>
#include <sstream>

using namespace mediafixtures;
using namespace testsupport;

namespace {

// Bytes of the video stream of a program stream.
double VideoBytes(const std::string& mpg)
{
    std::istringstream sizes(ShellOutput("ffprobe -v error -select_streams v:0 -show_entries packet=size "
                                         "-of csv=p=0 '" + mpg + "'"));
    double bytes = 0;
    for (std::string line; std::getline(sizes, line);)
        if (!line.empty())
            bytes += std::stod(line);
    return bytes;
}

struct Encoded {
    double videoBytes = 0;
    int peakCores = 0;
};

// Encodes the timeline with up to `cores` cores, every one granted at once,
// so the title is cut into as many runs as it allows.
Encoded Encode(const std::string& seix, const Brio::EncodeSettings& profile, int cores, const std::string& out)
{
    Brio::EncodeSettings settings = profile;
    settings.threads = cores;
    int held = 1;
    Encoded result;
    result.peakCores = 1;
    Brio::CoreGrant grant{[&] {
                              result.peakCores = std::max(result.peakCores, ++held);
                              return true;
                          },
                          [&] { --held; }};
    auto open = [&](int threads) { return MediaCore::TimelineRenderer::OpenFile(seix, {}, threads); };
    std::atomic<bool> cancel{false};
    Brio::EncodeDvdStream(open(1), open, settings, grant, out, cancel, nullptr);
    result.videoBytes = VideoBytes(out);
    return result;
}

} // namespace

// Each run has an encoder of its own, which starts by overspending and then
// pays it back. A title that makes the encoder spend its whole rate (noise)
// comes out as big in eight runs as in one, and as big as its rate asks.
TEST(RunRate, ATitleInRunsSpendsItsRateAsInOnePass)
{
    std::string folder = MakeTempDir("runrate");
    ClipSpec spec;
    spec.width = 352;
    spec.height = 288;
    spec.seconds = 48;   // 1200 pictures: eight runs of 150
    spec.pattern = "color";
    spec.extra = "-vf drawbox=c=gray:t=fill,noise=alls=60:allf=t+u";
    std::string clip = MakeClip(folder + "/noise.mkv", spec);
    std::string seix = folder + "/noise.seix";
    MediaCore::SaveSeixFile(MediaCore::OneClipTimeline(clip), seix);

    Brio::EncodeSettings settings;
    settings.videoBitRate = 4000000;
    const double asked = settings.videoBitRate / 8.0 * spec.seconds;
    Encoded one = Encode(seix, settings, 1, folder + "/one.mpg");
    Encoded eight = Encode(seix, settings, 8, folder + "/eight.mpg");
    std::printf("video bytes: asked %.0f, one run %.0f (%.3f), eight runs %.0f (%.3f)\n", asked, one.videoBytes,
                one.videoBytes / asked, eight.videoBytes, eight.videoBytes / asked);
    EXPECT_EQ(one.peakCores, 1);
    EXPECT_EQ(eight.peakCores, 8);
    EXPECT_NEAR(one.videoBytes / asked, 1.0, 0.04) << one.videoBytes;
    EXPECT_NEAR(eight.videoBytes / one.videoBytes, 1.0, 0.025) << eight.videoBytes << " against " << one.videoBytes;
    EXPECT_NEAR(eight.videoBytes / asked, 1.0, 0.04) << eight.videoBytes;
}

// A letterboxed picture's bars added while it is scaled into the frame give
// the frame scaling the padded picture gives: black bars on the colour grid
// and the picture between them.
TEST(DiscPicture, BarsAddedWhileScalingMatchThePaddedPicture)
{
    // 1280x720 YUV, a gradient with a coloured block, on a 4:3 canvas
    // (120 rows of bars above and below), and with bars at the sides.
    MediaCore::Picture picture = mediafixtures::YuvPicture(1280, 720, [](int p, int x, int y) {
        const bool block = x > 200 && x < 400 && y > 100 && y < 250;
        return uint8_t(p == 0 ? 16 + (x + y) % 200 : !block ? 128 : p == 1 ? 60 : 200);
    });
    ASSERT_TRUE(picture);
    Brio::EncodeSettings settings;
    for (MediaCore::Bars bars : {MediaCore::Bars{0, 120, 0, 120}, MediaCore::Bars{160, 0, 160, 0}}) {
        Brio::DiscPicture later(settings), padded(settings);
        MediaCore::FramePtr a = later.Convert(picture, bars);
        MediaCore::FramePtr b =
            padded.Convert(MediaCore::PadPicture(picture, bars.left, bars.top, bars.right, bars.bottom));
        ASSERT_EQ(a->width, 720);
        ASSERT_EQ(a->height, 576);
        // The bars: 72 rows or 72 columns of limited-range black.
        const bool rows = bars.top > 0;
        for (int i = 0; i < 72; ++i) {
            const int x = rows ? 360 : i, y = rows ? i : 288;
            EXPECT_EQ(a->data[0][y * a->linesize[0] + x], 16) << x << "," << y;
            EXPECT_EQ(a->data[1][(y / 2) * a->linesize[1] + x / 2], 128) << x << "," << y;
        }
        // The picture: as the padded one scaled, away from the bars' edges.
        int64_t differences = 0, samples = 0;
        for (int y = rows ? 76 : 4; y < (rows ? 500 : 572); ++y)
            for (int x = rows ? 4 : 76; x < (rows ? 716 : 644); ++x) {
                differences += std::abs(a->data[0][y * a->linesize[0] + x] - b->data[0][y * b->linesize[0] + x]);
                ++samples;
            }
        EXPECT_LT(double(differences) / double(samples), 1.0);
        EXPECT_NEAR(a->data[1][(288 / 2) * a->linesize[1] + 180], b->data[1][(288 / 2) * b->linesize[1] + 180], 2);
    }
}
