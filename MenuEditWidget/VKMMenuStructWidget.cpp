/*
 * Sets up the menu structure tree widget: the constructor gives it an object name and a styled
 * background, and the four slots take no action on their arguments.
 */
#include "VKMMenuStructWidget.h"

VKMMenuStructWidget::VKMMenuStructWidget(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("VKMMenuStructWidget");
    setAttribute(Qt::WA_StyledBackground, true);
}

void VKMMenuStructWidget::slot_UpdateMenuTreeContent() {}

void VKMMenuStructWidget::slot_InstructionMenuEnableStateChanged(bool) {}

void VKMMenuStructWidget::slot_EnalbeMenuStateChanged(bool) {}

void VKMMenuStructWidget::slot_MenuStyleChanged() {}
