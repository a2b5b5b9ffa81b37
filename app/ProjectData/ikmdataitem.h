// IKMDataItem: the head of every project item view (thumbnail, size,
// duration, and QueryInterface for the other views).
//
// QueryInterface rule: an item answers with the address of the view itself,
// cast to that interface before it becomes void*. An item has several bases,
// each at its own offset; casting the item straight to void* would hand out
// the primary view's address, and a caller reading it as another view would
// call into the wrong subobject. KMInterfaceView does the two casts in order.
#pragma once

#include <QString>

#include <cstdint>
#include <cstring>

class CBaseTime;

// Identifier texts of the views, compared byte for byte.
constexpr const char KM_PLAYSOURCE_INTERFACE[] = "KM_PLAYSOURCE_INTERFACE";
constexpr const char KM_VIDEOEDITINFO_INTERFACE[] = "KM_VIDEOEDITINFO_INTERFACE";
constexpr const char KM_VIDEO_ZOOM_INTERFACE[] = "KM_VIDEO_ZOOM_INTERFACE";

// Source-type codes (IKMSourceItem::GetSourceType).
enum KMSourceType : int32_t {
    KM_SOURCE_TITLE = 0,
    KM_SOURCE_VIDEO = 1,
    KM_SOURCE_PICGROUP = 2,
};

// Zoom modes (IKMFrameZoomInfo): ratio numerator in the high 16 bits,
// denominator in the low 16 bits; 0 keeps the source's display aspect.
enum KMZoomMode : int32_t {
    KM_ZOOM_SOURCE = 0,
    KM_ZOOM_4_3 = 0x40003,
    KM_ZOOM_16_9 = 0x100009,
};

class IKMDataItem {
public:
    virtual QString GetThumbnailPath() = 0;                 // 0
    virtual uint32_t GetHeight() = 0;                       // 1
    virtual uint32_t GetWidth() = 0;                        // 2
    virtual uint32_t GetDisplayHeight() = 0;                // 3
    virtual uint32_t GetDisplayWidth() = 0;                 // 4
    virtual void* QueryInterface(const char* id) = 0;       // 5
    virtual CBaseTime* GetDuration() = 0;                   // 6: owned by the item

protected:
    // Items end through IKMSourceItem::Destroy or their own class, never
    // through a view.
    ~IKMDataItem() = default;
};

// True when id is the identifier text wanted; a null id matches nothing.
inline bool KMIsInterface(const char* id, const char* wanted)
{
    return id && strcmp(id, wanted) == 0;
}

// The address of an item's View subobject, as QueryInterface hands it out.
template <typename View, typename Item>
void* KMInterfaceView(Item* item)
{
    return static_cast<void*>(static_cast<View*>(item));
}
