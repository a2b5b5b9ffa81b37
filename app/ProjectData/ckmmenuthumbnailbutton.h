// CKMMenuThumbnailButton: a button that shows a title's or chapter's
// thumbnail and leads to it.
#pragma once

#include "ckmmenubutton.h"
#include "ckmmenuthumbnail.h"

class CKMMenuThumbnailButton : public CKMMenuButton {
public:
    CKMMenuThumbnailButton();
    // The thumbnail takes the layer, the button the one above it.
    void SetZOrder(int32_t layer) override;
    CKMMenuVisibleElem* GetContentElem() override { return thumbnail_; }
    CKMMenuThumbnail* GetThumbnail() { return thumbnail_; }

private:
    CKMMenuThumbnail* thumbnail_; // owned as a child
};
