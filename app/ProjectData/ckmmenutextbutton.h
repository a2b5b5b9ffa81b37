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
    // font change too), at the label's size: a label wider than `width`
    // (or, without one, than the page right of its corner) wraps at it.
    // Gives the button's new rectangle. The page chooses the width and the
    // size that keep it clear of the other items (CKMMenuItem::FitLabel).
    QRect FitToLabel(int width = 0);
    // The template's size of the button where it now stands.
    QRect BareFrame() const;

private:
    CKMMenuText* text_; // owned as a child
};
