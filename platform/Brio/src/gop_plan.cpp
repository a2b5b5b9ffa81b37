#include "gop_plan.h"

extern "C" {
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <cmath>

namespace Brio {

namespace {
// The DVD muxer's shortest VOBU, in 90 kHz ticks.
const int64_t kMinVobuTicks = 36000;
}

int64_t ChapterFrame(int64_t ms, AVRational rate)
{
    const double frame = double(ms) * rate.num / (double(rate.den) * 1000.0);
    return std::max<int64_t>(0, static_cast<int64_t>(std::ceil(frame - 1e-6)));
}

std::vector<int64_t> GopStarts(int64_t frames, int gopLength, AVRational rate, const std::vector<int64_t>& chaptersMs)
{
    const int64_t gop = std::max(1, gopLength);
    // Pictures that make a VOBU long enough for the muxer.
    const int64_t minVobu = av_rescale_rnd(kMinVobuTicks, rate.num, int64_t(rate.den) * 90000, AV_ROUND_UP);
    std::vector<int64_t> anchors{0};
    for (int64_t ms : chaptersMs) {
        const int64_t frame = ChapterFrame(ms, rate);
        if (frame > 0 && frame < frames)
            anchors.push_back(frame);
    }
    std::sort(anchors.begin(), anchors.end());
    anchors.erase(std::unique(anchors.begin(), anchors.end()), anchors.end());

    std::vector<int64_t> starts;
    for (size_t a = 0; a < anchors.size(); ++a) {
        const int64_t end = a + 1 < anchors.size() ? anchors[a + 1] : frames;
        const bool chapterNext = a + 1 < anchors.size();
        int64_t s = anchors[a];
        starts.push_back(s);
        while (end - s > gop) {
            int64_t next = s + gop;
            // The last GOP before a chapter start is long enough to be a VOBU
            // of its own, unless GOPs are shorter than a VOBU anyway.
            if (chapterNext && end - next < minVobu && end - minVobu > s)
                next = end - minVobu;
            s = next;
            starts.push_back(s);
        }
    }
    return starts;
}

} // namespace Brio
