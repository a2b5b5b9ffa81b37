/*
 * Sets up the menu canvas with its object name and a styled background, so that style sheets can
 * paint it.
 */
#include "VKMMenuEditWidget.h"

VKMMenuEditWidget::VKMMenuEditWidget(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("VKMMenuEditWidget");
    setAttribute(Qt::WA_StyledBackground, true);
}

void VKMMenuEditWidget::slot_SetMenuData(CKMMenuItem*) {}

void VKMMenuEditWidget::slot_ContentNodeSeletionChanged(CKMMenuContentNode*) {}

void VKMMenuEditWidget::slot_UpdateMenuContent() {}

void VKMMenuEditWidget::slot_MenuTextAdded(CKMMenuItem*, CKMMenuText*) {}

void VKMMenuEditWidget::slot_EnalbeMenuStateChanged(bool) {}
