#include "dvd_encoder.h"
#include "media_fixtures.h"
#include "seix_file.h"
#include "test_environment.h"
#include "timeline_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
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
