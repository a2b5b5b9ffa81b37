// Where a title's GOPs start: every chapter opens one, no GOP is longer than
// the profile's, and the GOP before a chapter is long enough for the DVD
// muxer to open a VOBU at the chapter (0.4 s), so dvdauthor finds it there.
#include "gop_plan.h"

#include <gtest/gtest.h>

#include <algorithm>

using Brio::ChapterFrame;
using Brio::GopStarts;

namespace {
const AVRational kPal{25, 1};
const AVRational kNtsc{30000, 1001};
} // namespace

TEST(GopPlan, AChapterOpensOnTheFirstPictureAtOrAfterItsTime)
{
    struct Case {
        int64_t ms;
        AVRational rate;
        int64_t frame;
    } cases[] = {
        {0, kPal, 0},       {4000, kPal, 100},   {5500, kPal, 138},  {5520, kPal, 138},
        {4000, kNtsc, 120}, {4004, kNtsc, 120},  // 4004.004 ms, written in whole ms
        {4037, kNtsc, 121}, {16500, kNtsc, 495}, {-5, kPal, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChapterFrame(c.ms, c.rate), c.frame) << c.ms << " ms at " << c.rate.num;
}

TEST(GopPlan, ChaptersOpenGopsWithAVobuBeforeThem)
{
    struct Case {
        const char* name;
        int64_t frames;
        int gop;
        AVRational rate;
        std::vector<int64_t> chaptersMs;
        int64_t minVobu;
    } cases[] = {
        {"no chapters", 100, 15, kPal, {}, 10},
        {"evenly, 4 on 22 s", 550, 15, kPal, {0, 5500, 11000, 16500}, 10},
        {"by hand 0/4/9/11 s", 350, 15, kPal, {0, 4000, 9000, 11000}, 10},
        {"by hand, NTSC", 420, 18, kNtsc, {0, 4000, 9000, 11000}, 12},
        {"a chapter one picture after a GOP", 200, 15, kPal, {0, 1240}, 10},
        {"a chapter just short of a GOP", 200, 15, kPal, {0, 1160}, 10},
        {"two chapters closer than a VOBU", 200, 15, kPal, {2000, 2120}, 10},
        {"unsorted, repeated, past the end", 200, 15, kPal, {6000, 2000, 2000, 9000}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int64_t> starts = GopStarts(c.frames, c.gop, c.rate, c.chaptersMs);
        ASSERT_FALSE(starts.empty());
        EXPECT_EQ(starts.front(), 0);
        EXPECT_TRUE(std::is_sorted(starts.begin(), starts.end()));
        EXPECT_EQ(std::adjacent_find(starts.begin(), starts.end()), starts.end());
        for (size_t i = 0; i < starts.size(); ++i) {
            const int64_t end = i + 1 < starts.size() ? starts[i + 1] : c.frames;
            EXPECT_GT(end - starts[i], 0) << "GOP at " << starts[i];
            EXPECT_LE(end - starts[i], c.gop) << "GOP at " << starts[i];
        }
        for (int64_t ms : c.chaptersMs) {
            const int64_t frame = ChapterFrame(ms, c.rate);
            if (frame <= 0 || frame >= c.frames)
                continue;
            auto at = std::find(starts.begin(), starts.end(), frame);
            ASSERT_NE(at, starts.end()) << "no GOP at the chapter at " << ms << " ms";
            // A chapter right after another can do no better than that one.
            const bool afterChapter = std::any_of(c.chaptersMs.begin(), c.chaptersMs.end(), [&](int64_t other) {
                return ChapterFrame(other, c.rate) == *(at - 1);
            });
            if (!afterChapter) {
                EXPECT_GE(frame - *(at - 1), c.minVobu) << "the GOP before the chapter at " << ms << " ms";
            }
        }
    }
}
