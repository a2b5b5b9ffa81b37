#include "ckmmenutextbutton.h"

CKMMenuTextButton::CKMMenuTextButton() : CKMMenuButton(KM_ELEM_TEXT_BUTTON, 1), text_(new CKMMenuText)
{
    AddChildElem(text_);
}

void CKMMenuTextButton::SetZOrder(int32_t layer)
{
    CKMMenuButton::SetZOrder(layer);
    text_->SetZOrder(layer + 1);
}
