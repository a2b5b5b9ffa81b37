/*
 * Lays a VKMLabel over a tool button. Mouse input goes to the button, and the button passes its
 * checked state and its hovering on to the label.
 */
#include "VKMLabelButton.h"

#include "VKMLabel.h"

VKMLabelButton::VKMLabelButton(QWidget* parent) : QToolButton(parent)
{
    label_ = new VKMLabel(this);
    // Clicks and hovering belong to the button under the label.
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    label_->move(labelX_, labelY_);
    // Checking the button shows the label in its pressed colour, and unchecking returns it to
    // normal.
    connect(this, &QToolButton::toggled, this, &VKMLabelButton::slot_toggled);
}

// The text goes to the carried label, not to the button. adjustSize grows the label to fit its
// text.
void VKMLabelButton::setText(const QString& text)
{
    label_->setText(text);
    label_->adjustSize();
}

void VKMLabelButton::setLabelPositionX(int x)
{
    labelX_ = x;
    label_->move(labelX_, labelY_);
}

void VKMLabelButton::setLabelPositionY(int y)
{
    labelY_ = y;
    label_->move(labelX_, labelY_);
}

void VKMLabelButton::slot_toggled(bool checked) { label_->setDown(checked); }

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
void VKMLabelButton::enterEvent(QEnterEvent* e)
#else
void VKMLabelButton::enterEvent(QEvent* e)
#endif
{
    QToolButton::enterEvent(e);
    // The base handler runs first; then the label takes its hover colour and drops its shadow.
    label_->setHover(true);
}

void VKMLabelButton::leaveEvent(QEvent* e)
{
    QToolButton::leaveEvent(e);
    label_->setHover(false);
}
