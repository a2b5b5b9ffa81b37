// CKMMenuBGPlayItem: a copy of a page background seen as a play-source item,
// so that the frame player can preview it and the background dialog can
// trim it. The page's own background is never touched.
#pragma once

#include "KMMenuPlayItemBase.h"
#include "ckmmenubgframe.h"

extern template class KMMenuPlayItemBase<CKMMenuBGFrame>;

class CKMMenuBGPlayItem : public KMMenuPlayItemBase<CKMMenuBGFrame> {
public:
    explicit CKMMenuBGPlayItem(const CKMMenuBGFrame& frame);

    // IKMPlaySourceItem. A chosen picture is shown itself: the copy's own
    // fitted picture is only written when the dialog is accepted.
    QString GetThumbnailPath() override { return GetKind() == 3 ? GetRawSourcePath() : GetImagePath(); }

private:
    QString MediaPath() const override { return GetRawSourcePath(); }
    void StoreMediaLength(const CBaseTime& t) override { SetVideoLength(t); }
    bool MayBeTimeline() const override { return false; }
    const char* ErrorSource() const override;
};
