/*
 * Copies the thumbnail into the adaptor and seeds the media length from the thumbnail's remembered
 * video time.
 */
#include "CKMMenuThumbnailPlayItem.h"

CKMMenuThumbnailPlayItem::CKMMenuThumbnailPlayItem(const CKMMenuThumbnail& thumbnail)
{
    CopyElementFrom(&thumbnail);
    SetMediaLength(GetVideoTime());
}

const char* CKMMenuThumbnailPlayItem::ErrorSource() const
{
    return "MenuEditWidget\\ckmmenuthumbnailplayitem";
}
