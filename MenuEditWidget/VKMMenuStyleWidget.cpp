/*
 * Sets up the menu style gallery with an object name and a styled background; both slots take no
 * action on their arguments.
 */
#include "VKMMenuStyleWidget.h"

VKMMenuStyleWidget::VKMMenuStyleWidget(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("VKMMenuStyleWidget");
    setAttribute(Qt::WA_StyledBackground, true);
}

void VKMMenuStyleWidget::slot_EnalbeMenuStateChanged(bool) {}

void VKMMenuStyleWidget::slot_MenuStyleChanged(SinglePatternID*) {}
