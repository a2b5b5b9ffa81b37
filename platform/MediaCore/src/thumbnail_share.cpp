#include "thumbnail_share.h"

#include "picture.h"

#include <map>
#include <mutex>

namespace MediaCore {

namespace {

// The pictures of one source at one size.
struct Group {
    std::map<int64_t, QImage> pictures;
    int64_t bytes = 0;
    uint64_t used = 0;   // when last asked for, on the share's clock
};

struct Store {
    std::mutex mutex;
    int holders = 0;
    std::map<std::string, Group> groups;
    int64_t bytes = 0;
    uint64_t clock = 0;
    int64_t made = 0;
};

Store& TheStore()
{
    static Store store;
    return store;
}

std::string GroupKey(const std::string& source, const QSize& size)
{
    return source + '\n' + std::to_string(size.width()) + 'x' + std::to_string(size.height());
}

} // namespace

ThumbnailShare::Token ThumbnailShare::Hold()
{
    Store& store = TheStore();
    {
        std::lock_guard<std::mutex> lock(store.mutex);
        ++store.holders;
    }
    return Token(static_cast<void*>(&store), [](void* p) {
        Store& held = *static_cast<Store*>(p);
        std::lock_guard<std::mutex> lock(held.mutex);
        if (--held.holders == 0) {
            held.groups.clear();
            held.bytes = 0;
        }
    });
}

QImage ThumbnailShare::Find(const std::string& source, const QSize& size, int64_t us)
{
    Store& store = TheStore();
    QImage larger;
    {
        std::lock_guard<std::mutex> lock(store.mutex);
        const std::string key = GroupKey(source, size);
        auto group = store.groups.find(key);
        if (group != store.groups.end()) {
            group->second.used = ++store.clock;
            auto found = group->second.pictures.find(us);
            if (found != group->second.pictures.end())
                return found->second;
        }
        // The same picture kept at a bigger size (a page's big thumbnail
        // before a chapter page's small ones) is shrunk, not made again
        // from the source: a 4K title is then decoded once for every size.
        const std::string prefix = source + '\n';
        for (auto it = store.groups.lower_bound(prefix);
             it != store.groups.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
            if (it->first.find('\n', prefix.size()) != std::string::npos)
                continue;   // another source whose name goes on past this one's
            auto found = it->second.pictures.find(us);
            if (found == it->second.pictures.end())
                continue;
            const QImage& kept = found->second;
            if (kept.width() >= size.width() && kept.height() >= size.height() &&
                (larger.isNull() || qint64(kept.width()) * kept.height() < qint64(larger.width()) * larger.height()))
                larger = kept;
        }
    }
    if (larger.isNull())
        return QImage();
    Scaler shrink(true);
    QImage shrunk = ImageView(shrink.Scale(PictureFromImage(larger), size.width(), size.height()))
                        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    Keep(source, size, us, shrunk, false);
    return shrunk;
}

void ThumbnailShare::Keep(const std::string& source, const QSize& size, int64_t us, const QImage& picture,
                          bool made)
{
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    if (made)
        ++store.made;
    if (store.holders == 0 || picture.isNull())
        return;
    const int64_t bytes = picture.sizeInBytes();
    const std::string key = GroupKey(source, size);
    Group& group = store.groups[key];
    group.used = ++store.clock;
    if (group.pictures.count(us))
        return;
    // Room is made by letting go of the sources least lately used; the one
    // asking keeps what it has, and past the cap on its own adds no more.
    while (store.bytes + bytes > kCapBytes) {
        auto oldest = store.groups.end();
        for (auto it = store.groups.begin(); it != store.groups.end(); ++it)
            if (it->first != key && !it->second.pictures.empty() &&
                (oldest == store.groups.end() || it->second.used < oldest->second.used))
                oldest = it;
        if (oldest == store.groups.end())
            return;
        store.bytes -= oldest->second.bytes;
        store.groups.erase(oldest);
    }
    group.pictures.emplace(us, picture);
    group.bytes += bytes;
    store.bytes += bytes;
}

int64_t ThumbnailShare::Made()
{
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    return store.made;
}

} // namespace MediaCore
