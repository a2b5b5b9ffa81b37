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
    // A new label: the button's rectangle grows or shrinks with it (never
    // below the template's size), so the disc's highlight holds the whole
    // label. An empty or blank label is refused and the old one kept.
    bool SetLabel(const QString& label);
    // The rectangle made to hold the label as it now is (after a move or a
    // font change too); a label too long for the page wraps inside it.
    void FitToLabel();

private:
    CKMMenuText* text_; // owned as a child
};
