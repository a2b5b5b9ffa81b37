// A Qt program runs with the C library locale of its user's environment;
// under a comma-decimal one, effects must still build and timelines must
// still read back what was written.
#include "media_fixtures.h"
#include "seix_file.h"
#include "test_environment.h"
#include "timeline_renderer.h"
#include "video_effect.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>

using namespace MediaCore;
using namespace mediafixtures;

namespace {

// SetUp switches the whole C library locale to a comma-decimal one, or skips the test when none
// can be made. TearDown restores "C" so later tests do not parse numbers under it.
class CommaLocale : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        std::string name = MakeCommaDecimalLocale(&why);
        if (name.empty())
            GTEST_SKIP() << why;
        ASSERT_NE(setlocale(LC_ALL, name.c_str()), nullptr);
        // This confirms the switch took effect. Without it, a test run under "C" would pass
        // without exercising commas.
        ASSERT_STREQ(localeconv()->decimal_point, ",");
    }
    void TearDown() override { setlocale(LC_ALL, "C"); }
};

// This reads a 32-bit pixel from plane 0 and drops the top byte, so the picture must have four
// bytes per pixel.
uint32_t Pixel(const Picture& p, int x, int y)
{
    return reinterpret_cast<const uint32_t*>(p->data[0] + y * p->linesize[0])[x] & 0xFFFFFFu;
}

// Each segment shows the still for 1000 ms at volume 0.5 with one effect. Both 0.5 and the
// effect's parameters are values a comma locale could misformat.
SeixSegment Still(const std::string& path, const std::string& effect, const EffectParams& params)
{
    SeixSegment s;
    s.clip.source = path;
    s.clip.importer = std::string("ImageImporter");
    s.clip.endMs = 1000;
    s.volume = 0.5;
    SeixElement e;
    e.kind = SeixElement::kEffect;
    e.effectName = effect;
    e.params = params;
    s.elements = {e};
    return s;
}

} // namespace

TEST_F(CommaLocale, EffectsBuildAndTimelinesReadBackWhatWasWritten)
{
    std::string dir = testsupport::MakeTempDir("comma");
    std::string gray = MakePicture(dir + "/gray.png", 64, 48, 0xFF808080);
    SeixTimeline t;
    t.hasFrameRate = true;
    t.frameRate = 29.97;
    t.segments.push_back(Still(gray, "brightness_contrast", {{"brightness", "25"}, {"contrast", "0"},
                                                              {"saturation", "0"}}));
    t.segments.push_back(Still(gray, "aged_film", {}));
    SaveSeixFile(t, dir + "/t.seix");
    std::string text = testsupport::ReadFile(dir + "/t.seix");
    // The saved text must keep period decimals, for example "29.97" rather than "29,97".
    EXPECT_NE(text.find("frameRate=\"29.97\""), std::string::npos) << text;
    EXPECT_NE(text.find("volume=\"0.5\""), std::string::npos) << text;

    auto r = TimelineRenderer::OpenFile(dir + "/t.seix");
    // The rate 29.97 read back must become exactly 30000/1001.
    EXPECT_EQ(av_cmp_q(r->FrameRate(), AVRational{30000, 1001}), 0);
    EXPECT_EQ(r->Timeline().segments[0].volume, 0.5);
    // Brighter by a quarter of the range; the old film look is sepia.
    uint32_t bright = Pixel(r->VideoAt(500000), 32, 24);
    // The low byte is blue. Brightness 25 must lift gray's 0x80 by more than 40.
    EXPECT_GT(int(bright & 0xFF), 0x80 + 40) << std::hex << bright;
    uint32_t sepia = Pixel(r->VideoAt(1500000), 32, 24);
    // Sepia shows as a red channel more than 20 above blue.
    EXPECT_GT(int((sepia >> 16) & 0xFF), int(sepia & 0xFF) + 20) << std::hex << sepia;
}
