/*
 * Guards the binary shape and the behaviour of the item interfaces. Each operation must keep its
 * virtual-table slot. QueryInterface must return the address of the requested base inside an item
 * that derives from several interfaces. Queued signals made by name must carry the program's
 * registered types across threads. KMReleaseInterface must release once and clear the pointer. The
 * local Item answers only the zoom and play-source ids, so the tests can tell a view at offset
 * zero from one further inside the object.
 */
#include "cbasetime.h"
#include "ikmframezoominfo.h"
#include "ikmplaysourceitem.h"
#include "ikmsourceitem.h"
#include "ikmsourcemetaitem.h"
#include "ikmvideoeditinfo.h"
#include "kmmetatypes.h"
#include "kmreleaseinterface.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// The table slot of a virtual member function (the Itanium C++ ABI stores
// 1 + the byte offset in the table in a pointer to a virtual member).
template <typename Member>
std::ptrdiff_t SlotOf(Member member)
{
    // The second word is the this-adjustment, which the slot number does not need.
    struct {
        std::uintptr_t ptr;
        std::ptrdiff_t adjust;
    } raw;
    // Stops the build where member pointers are not two words, before memcpy could read past
    // either object.
    static_assert(sizeof member == sizeof raw, "Itanium member pointer");
    std::memcpy(&raw, &member, sizeof raw);
    // On a 64-bit build, slot 5 is stored as 41, and (41 - 1) / 8 gives back 5.
    return static_cast<std::ptrdiff_t>((raw.ptr - 1) / sizeof(void*));
}

// An item with several views at different offsets, answering as the
// video item does.
class Item : public IKMPlaySourceItem, public IKMSourceMetaItem, public IKMSourceItem, public IKMFrameZoomInfo {
public:
    virtual ~Item() = default;
    QString GetThumbnailPath() override { return "thumb"; }
    uint32_t GetHeight() override { return 480; }
    uint32_t GetWidth() override { return 720; }
    uint32_t GetDisplayHeight() override { return 405; }
    uint32_t GetDisplayWidth() override { return 720; }
    // Returns the item converted to the requested base rather than this, so the caller works
    // through that base's table. Any other id gives null.
    void* QueryInterface(const char* id) override
    {
        if (KMIsInterface(id, KM_VIDEO_ZOOM_INTERFACE))
            return KMInterfaceView<IKMFrameZoomInfo>(this);
        if (KMIsInterface(id, KM_PLAYSOURCE_INTERFACE))
            return KMInterfaceView<IKMPlaySourceItem>(this);
        return nullptr;
    }
    CBaseTime* GetDuration() override { return &duration; }
    IAVPlaySource* GetPlaySource() override { return nullptr; }
    void ReleasePlaySource() override {}
    bool IsPlaySourceDirty() override { return false; }
    bool OpenPlaySource() override { return false; }
    void SetAVManager(IAVManager*) override {}
    void SetFilePath(const QString& path) override { file = path; }
    QString GetFilePath() override { return file; }
    // Deletes the whole Item from whichever base it is called on; the test ends its clone this
    // way.
    void Destroy() override { delete this; }
    // Copies every field, so the clone keeps the duration, path, name and zoom mode.
    IKMSourceItem* Clone() override { return new Item(*this); }
    int32_t GetSourceType() override { return KM_SOURCE_VIDEO; }
    void SetName(const QString& n) override { name = n; }
    QString GetName() override { return name; }
    int32_t GetChildCount() override { return 1; }
    int32_t GetZoomMode() override { return zoom; }
    void SetZoomMode(int32_t mode) override { zoom = mode; }

    // GetDuration hands out this field's address, so the tests can compare pointers across views.
    CBaseTime duration{12.5};
    QString file;
    QString name;
    int32_t zoom = KM_ZOOM_SOURCE;
};

} // namespace

TEST(ItemInterfaces, OperationsKeepTheirSlots)
{
    // Reordering or adding a virtual in any interface moves these numbers and fails the test.
    EXPECT_EQ(SlotOf(&IKMDataItem::GetThumbnailPath), 0);
    EXPECT_EQ(SlotOf(&IKMDataItem::QueryInterface), 5);
    EXPECT_EQ(SlotOf(&IKMDataItem::GetDuration), 6);
    // IKMDataItem's slots end at 6, so IKMPlaySourceItem here and IKMSourceItem below both place
    // their own first operation at slot 7.
    EXPECT_EQ(SlotOf(&IKMPlaySourceItem::GetPlaySource), 7);
    EXPECT_EQ(SlotOf(&IKMPlaySourceItem::SetAVManager), 11);
    EXPECT_EQ(SlotOf(&IKMSourceItem::Destroy), 7);
    EXPECT_EQ(SlotOf(&IKMSourceItem::GetChildCount), 12);
    EXPECT_EQ(SlotOf(&IKMSourceMetaItem::GetFilePath), 1);
    EXPECT_EQ(SlotOf(&IKMFrameZoomInfo::SetZoomMode), 1);
    EXPECT_EQ(SlotOf(&IKMVideoEditInfo::GetTrimStart), 0);
    EXPECT_EQ(SlotOf(&IKMVideoEditInfo::SetCropRectF), 6);
    EXPECT_EQ(SlotOf(&IKMVideoEditInfo::SetPicWatermarkHeight), 22);
    EXPECT_EQ(SlotOf(&IKMVideoEditInfo::SetTextFontSize), 32);
    EXPECT_EQ(SlotOf(&IKMVideoEditInfo::SetTextColor), 33);
    EXPECT_EQ(SlotOf(&IKMVideoEditInfo::GetTextColor), 34);
    EXPECT_EQ(SlotOf(&IKMVideoEditInfo::SetTextFontFamily), 44);
    EXPECT_EQ(SlotOf(&IKMVideoEditInfo::GetAudioFileFlag), 49);
    EXPECT_EQ(SlotOf(&IKMVideoEditInfo::SetAudioVolume), 62);
}

TEST(ItemInterfaces, QueryInterfaceHandsOutTheViewItself)
{
    Item item;
    // IKMPlaySourceItem is the first base, so this view starts at the item's own address.
    IKMDataItem* primary = static_cast<IKMPlaySourceItem*>(&item);
    auto* zoom = static_cast<IKMFrameZoomInfo*>(primary->QueryInterface(KM_VIDEO_ZOOM_INTERFACE));
    ASSERT_NE(zoom, nullptr);
    // The zoom view lies at another offset than the item's start.
    EXPECT_NE(static_cast<void*>(zoom), static_cast<void*>(primary));
    zoom->SetZoomMode(KM_ZOOM_16_9);
    EXPECT_EQ(item.zoom, KM_ZOOM_16_9);
    // That is why the play-source answer is primary itself.
    EXPECT_EQ(primary->QueryInterface(KM_PLAYSOURCE_INTERFACE), static_cast<void*>(primary));
    // A null id gets null.
    EXPECT_EQ(primary->QueryInterface(nullptr), nullptr);
    // A string that is neither answered id gets null, as does a known id the item does not answer.
    EXPECT_EQ(primary->QueryInterface("km_video_zoom_interface"), nullptr);
    EXPECT_EQ(primary->QueryInterface(KM_VIDEOEDITINFO_INTERFACE), nullptr);

    // The second IKMDataItem head answers through the same operations.
    IKMSourceItem* source = &item;
    EXPECT_EQ(source->GetDuration(), &item.duration);
    // Asked through the IKMSourceItem base, the item gives the same zoom address as through
    // primary.
    EXPECT_EQ(source->QueryInterface(KM_VIDEO_ZOOM_INTERFACE), static_cast<void*>(zoom));
    IKMSourceItem* clone = source->Clone();
    EXPECT_EQ(clone->GetSourceType(), KM_SOURCE_VIDEO);
    clone->Destroy();
}

namespace {

// Counts its Release calls so the test can see how many KMReleaseInterface made.
struct Releasable {
    int* count;
    void Release() { ++*count; }
};

} // namespace

class MetaSender : public QObject {
    Q_OBJECT
signals:
    // Carries the program's own types, so a connection made by name needs them registered with Qt.
    void found(IKMSourceMetaItem* item, CBaseTime duration);
};

class MetaReceiver : public QObject {
    Q_OBJECT
public:
    IKMSourceMetaItem* got = nullptr;
    double seconds = 0.0;
public slots:
    void onFound(IKMSourceMetaItem* item, CBaseTime duration)
    {
        got = item;
        seconds = duration.GetSeconds();
        // The slot runs on the worker thread; quitting that thread's event loop lets worker.wait
        // return.
        QThread::currentThread()->quit();
    }
};

TEST(ItemInterfaces, QueuedSignalsCarryTheProgramsTypes)
{
    KMRegisterMetaTypes();
    // Registering a second time must do no harm.
    KMRegisterMetaTypes();
    EXPECT_NE(QMetaType::type("IKMSourceMetaItem*"), 0);
    EXPECT_NE(QMetaType::type("CBaseTime"), 0);

    // A signal by name, queued to another thread, as the importer sends it.
    int argc = 1;
    char name[] = "projectdata_test";
    char* argv[] = {name, nullptr};
    // Queued delivery needs an application object. argc and argv outlive it, as Qt requires.
    QCoreApplication app(argc, argv);
    Item item;
    MetaSender sender;
    MetaReceiver receiver;
    QThread worker;
    receiver.moveToThread(&worker);
    ASSERT_TRUE(QObject::connect(&sender, SIGNAL(found(IKMSourceMetaItem*, CBaseTime)), &receiver,
                                 SLOT(onFound(IKMSourceMetaItem*, CBaseTime)), Qt::QueuedConnection));
    worker.start();
    emit sender.found(&item, CBaseTime(3.5));
    // A one-minute limit on the wait: a slot that never runs fails the assertion instead of
    // hanging the test.
    ASSERT_TRUE(worker.wait(60000));
    EXPECT_EQ(receiver.got, static_cast<IKMSourceMetaItem*>(&item));
    EXPECT_DOUBLE_EQ(receiver.seconds, 3.5);
}

TEST(ItemInterfaces, ReleaseInterfaceReleasesOnceAndClears)
{
    int count = 0;
    Releasable object{&count};
    Releasable* held = &object;
    KMReleaseInterface(held);
    // The first call left held null, so the second releases nothing and the count stays 1.
    KMReleaseInterface(held);
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(count, 1);
}

#include "item_interfaces_test.moc"
