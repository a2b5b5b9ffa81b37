// Pictures of videos playing in menus (thumbnails), as drawn: scaled to the
// size they are shown at. Every overlay showing the same source at the same
// size takes them from here, on every page of the menus and on each pass of
// a title looping in a longer menu, so a source is decoded once for them
// all. Pictures are kept while someone holds the share (a menu's painter,
// the converter of the menu stage) and let go with the last holder; past a
// cap, the sources least lately used are let go, and a source that alone
// would pass it is decoded again each time.
#pragma once

#include <QImage>
#include <QSize>

#include <cstdint>
#include <memory>
#include <string>

namespace MediaCore {

class ThumbnailShare {
public:
    using Token = std::shared_ptr<void>;
    // Keeps the pictures while the token lives.
    static Token Hold();
    // The picture kept for `source` (a name with its file's version) at
    // `size` and source time `us`, or one kept bigger shrunk to `size`;
    // null when none is.
    static QImage Find(const std::string& source, const QSize& size, int64_t us);
    // Keeps a picture for Find, while anyone holds the share and there is
    // room; `made`: from the source, not shrunk from a kept one.
    static void Keep(const std::string& source, const QSize& size, int64_t us, const QImage& picture,
                     bool made = true);
    // How many pictures have been made from their sources so far.
    static int64_t Made();
    // Bytes of pictures kept at most.
    static constexpr int64_t kCapBytes = 128 * 1024 * 1024;
};

} // namespace MediaCore
