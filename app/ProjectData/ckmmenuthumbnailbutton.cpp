/*
 * Builds a button that owns a thumbnail child and is layered directly above it.
 */
#include "ckmmenuthumbnailbutton.h"

CKMMenuThumbnailButton::CKMMenuThumbnailButton()
    : CKMMenuButton(KM_ELEM_THUMBNAIL_BUTTON, 2), thumbnail_(new CKMMenuThumbnail)
{
    AddChildElem(thumbnail_);
}

void CKMMenuThumbnailButton::SetZOrder(int32_t layer)
{
    thumbnail_->SetZOrder(layer);
    CKMMenuButton::SetZOrder(layer + 1);
}
