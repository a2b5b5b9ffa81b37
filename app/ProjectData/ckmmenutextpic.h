// CKMMenuTextPic: a decoration picture with a text drawn on it.
#pragma once

#include "ckmmenudecorationpic.h"
#include "ckmmenutext.h"
#include "ckmitemtempfile.h"

class CKMMenuTextPic : public CKMMenuDecorationPic {
public:
    CKMMenuTextPic();
    void SetZOrder(int32_t layer) override;
    CKMMenuText* GetTextElem() { return text_; }
    QString GetRenderedPath() const { return rendered_.Path(); }
    // The picture, scaled to the element, with the text on it.
    bool RenderToPng();

private:
    CKMItemTempFile rendered_{".png"};
    CKMMenuText* text_; // owned as a child
};
