// CKMMenuThumbnailPlayItem: a copy of a title thumbnail seen as a
// play-source item, for the thumbnail dialog's preview and trimming. It
// can be deleted through the element.
#pragma once

#include "KMMenuPlayItemBase.h"
#include "ckmmenuthumbnail.h"

extern template class KMMenuPlayItemBase<CKMMenuThumbnail>;

class CKMMenuThumbnailPlayItem : public KMMenuPlayItemBase<CKMMenuThumbnail> {
public:
    explicit CKMMenuThumbnailPlayItem(const CKMMenuThumbnail& thumbnail);

    // IKMPlaySourceItem
    QString GetThumbnailPath() override { return GetPicturePath(); }

private:
    QString MediaPath() const override { return GetVideoPath(); }
    void StoreMediaLength(const CBaseTime& t) override { SetVideoTime(t); }
    bool MayBeTimeline() const override { return true; }
    const char* ErrorSource() const override;
};
