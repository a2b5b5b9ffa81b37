// Where a title's GOPs start. Every chapter start opens a closed GOP of its
// own, so the chapter's cell starts on its own picture; between them GOPs
// are at most the profile's length. The DVD muxer opens a VOBU only at a
// GOP at least 0.4 s after the VOBU before, and dvdauthor puts a chapter on
// the nearest VOBU, so the GOP before a chapter start is kept that long.
#pragma once

extern "C" {
#include <libavutil/rational.h>
}

#include <cstdint>
#include <vector>

namespace Brio {

// The picture a chapter starting at `ms` opens on: the first one shown at
// or after that time (a source that starts there shows from that picture).
int64_t ChapterFrame(int64_t ms, AVRational rate);

// The first picture of each GOP of a title of `frames` pictures, from 0 in
// ascending order; `chaptersMs` in any order, those outside the title
// ignored.
std::vector<int64_t> GopStarts(int64_t frames, int gopLength, AVRational rate, const std::vector<int64_t>& chaptersMs);

} // namespace Brio
