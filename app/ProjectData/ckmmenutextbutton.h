// CKMMenuTextButton: a button that shows a text ("Play", "Scene", "Remark").
#pragma once

#include "ckmmenubutton.h"
#include "ckmmenutext.h"

class CKMMenuTextButton : public CKMMenuButton {
public:
    CKMMenuTextButton();
    // The text gets the layer above the button.
    void SetZOrder(int32_t layer) override;
    CKMMenuVisibleElem* GetContentElem() override { return text_; }
    CKMMenuText* GetText() { return text_; }

private:
    CKMMenuText* text_; // owned as a child
};
