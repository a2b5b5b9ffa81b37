/*
 * Keeps the label's text colour and drop shadow in step with its enabled, pressed and hovered
 * flags. updateState applies both; the flag setters and enabled changes call it.
 */
#include "VKMLabel.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>

VKMLabel::VKMLabel(QWidget* parent) : QLabel(parent) { updateState(); }

void VKMLabel::setDown(bool down)
{
    down_ = down;
    updateState();
}

void VKMLabel::setHover(bool hover)
{
    hover_ = hover;
    updateState();
}

QColor VKMLabel::stateColor() const
{
    if (!isEnabled())
        return disabled_;
    // Disabled wins over pressed or hovered, and pressed and hovered share one colour.
    return (down_ || hover_) ? downColor_ : normal_;
}

void VKMLabel::updateState()
{
    updateColor();
    updateShadow();
}

void VKMLabel::updateColor() { setStyleSheet("color:" + stateColor().name()); }

void VKMLabel::updateShadow()
{
    // Only the enabled state with neither flag set has a shadow. The effect is built when it is
    // first needed and given to the label.
    if (isEnabled() && !down_ && !hover_) {
        if (!shadow_) {
            shadow_ = new QGraphicsDropShadowEffect;
            shadow_->setColor(shadowColor_);
            shadow_->setOffset(shadowX_, shadowY_);
            setGraphicsEffect(shadow_);
        }
        return;
    }
    if (shadow_) {
        setGraphicsEffect(nullptr); // deletes the effect
        shadow_ = nullptr;
    }
}

bool VKMLabel::event(QEvent* e)
{
    // The colour and shadow follow enabling and disabling as well as the flags.
    if (e->type() == QEvent::EnabledChange)
        updateState();
    return QLabel::event(e);
}
