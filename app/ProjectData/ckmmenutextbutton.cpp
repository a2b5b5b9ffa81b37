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

QRect CKMMenuTextButton::FitToLabel(int width)
{
    // The label is drawn at its laid-out size from its corner, whatever the
    // template gave it; the button is the template's size where it stands,
    // grown to hold the label's lines.
    QRect drawn = text_->GetRect();
    // A label longer than its room wraps: the disc's highlight must lie on
    // it, and it stays on the page at least.
    const int room = width > 0 ? width : std::max(1, kPageWidth - drawn.left());
    text_->SetTextWidth(-1);
    if (text_->LaidOutSize().width() > room)
        text_->SetTextWidth(room);
    drawn.setSize(text_->LaidOutSize());
    text_->SetRectAsIs(drawn);
    SetRectAsIs(BareFrame().united(text_->LinesAt(drawn.topLeft())));
    return GetRect();
}

QRect CKMMenuTextButton::BareFrame() const
{
    const QRect own = GetRect();
    const QRect templ = GetDefaultRect();
    return templ.isValid() ? QRect(own.topLeft(), templ.size()) : own;
}
