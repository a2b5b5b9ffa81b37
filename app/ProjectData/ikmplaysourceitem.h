// IKMPlaySourceItem: an item that can be previewed through an outside play
// source (titles, videos, slideshows, background music).
#pragma once

#include "ikmdataitem.h"

class IAVManager;
class IAVPlaySource;

class IKMPlaySourceItem : public IKMDataItem {
public:
    // The play source the item holds, or null; the item keeps ownership.
    virtual IAVPlaySource* GetPlaySource() = 0;             // 7
    virtual void ReleasePlaySource() = 0;                   // 8
    // True when the held play source no longer matches the item.
    virtual bool IsPlaySourceDirty() = 0;                   // 9
    // Makes sure a current play source is held.
    virtual bool OpenPlaySource() = 0;                      // 10
    // The item keeps the pointer and never releases it.
    virtual void SetAVManager(IAVManager* manager) = 0;     // 11

protected:
    ~IKMPlaySourceItem() = default;
};
