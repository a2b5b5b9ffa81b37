// IKMSourceItem: the view through which a title holds its sources (videos
// and slideshows) and the source manager holds titles.
#pragma once

#include "ikmdataitem.h"

class IKMSourceItem : public IKMDataItem {
public:
    // Deletes the whole object through its own destructor.
    virtual void Destroy() = 0;                             // 7
    // A new item of the same class; the caller owns it (ends it with Destroy).
    virtual IKMSourceItem* Clone() = 0;                     // 8
    virtual int32_t GetSourceType() = 0;                    // 9: KMSourceType
    virtual void SetName(const QString& name) = 0;          // 10
    virtual QString GetName() = 0;                          // 11
    // Pictures of a slideshow, sources of a title, 1 for a video.
    virtual int32_t GetChildCount() = 0;                    // 12

protected:
    ~IKMSourceItem() = default;
};
