#include "VKMSourceDataWidget.h"

VKMSourceDataWidget::VKMSourceDataWidget(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("VKMSourceDataWidget");
    setAttribute(Qt::WA_StyledBackground, true);
}

void VKMSourceDataWidget::slot_sourceDataChanged() {}

void VKMSourceDataWidget::slot_addFiles(QStringList) {}
