#include "ckmmenutextbutton.h"

#include <algorithm>

namespace {
// Every menu page is 720 pixels wide, as the disc's picture.
const int kPageWidth = 720;
} // namespace

CKMMenuTextButton::CKMMenuTextButton() : CKMMenuButton(KM_ELEM_TEXT_BUTTON, 1), text_(new CKMMenuText)
{
    AddChildElem(text_);
}

void CKMMenuTextButton::SetZOrder(int32_t layer)
{
    CKMMenuButton::SetZOrder(layer);
    text_->SetZOrder(layer + 1);
}

bool CKMMenuTextButton::SetLabel(const QString& label)
{
    if (label.trimmed().isEmpty())
        return false;
    text_->SetText(label);
    FitToLabel();
    return true;
}

void CKMMenuTextButton::FitToLabel()
{
    // The label is drawn at its laid-out size from its corner, whatever the
    // template gave it; the button is the template's size where it stands,
    // grown to hold the label's lines.
    QRect drawn = text_->GetRect();
    // A label longer than the room right of its corner wraps inside the
    // page, as a free text does: the disc's highlight must lie on it.
    const int room = std::max(1, kPageWidth - drawn.left());
    text_->SetTextWidth(-1);
    if (text_->LaidOutSize().width() > room)
        text_->SetTextWidth(room);
    drawn.setSize(text_->LaidOutSize());
    text_->SetRectAsIs(drawn);
    const QRect own = GetRect();
    const QRect templ = GetDefaultRect();
    const QRect frame = templ.isValid() ? QRect(own.topLeft(), templ.size()) : own;
    SetRectAsIs(frame.united(text_->LinesAt(drawn.topLeft())));
}
