/*
 * Base for option pages: a styled background so the skin's sheet paints it, and texts redone on
 * each language change.
 */
#include "VKMPreferencePageWidget.h"

#include <QEvent>

VKMPreferencePageWidget::VKMPreferencePageWidget(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground, true);
}

void VKMPreferencePageWidget::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(e);
}
