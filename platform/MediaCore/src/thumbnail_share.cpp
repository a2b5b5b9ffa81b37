#include "thumbnail_share.h"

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
    std::lock_guard<std::mutex> lock(store.mutex);
    auto group = store.groups.find(GroupKey(source, size));
    if (group == store.groups.end())
        return QImage();
    group->second.used = ++store.clock;
    auto found = group->second.pictures.find(us);
    return found == group->second.pictures.end() ? QImage() : found->second;
}

void ThumbnailShare::Keep(const std::string& source, const QSize& size, int64_t us, const QImage& picture)
{
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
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
