#include "VKMSourceDataWidget.h"

#include "ckmprojectdata.h"

VKMSourceDataWidget::VKMSourceDataWidget(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("VKMSourceDataWidget");
    setAttribute(Qt::WA_StyledBackground, true);
}

void VKMSourceDataWidget::slot_sourceDataChanged()
{
    // The other pages open only once a title holds a source.
    std::vector<CKMTitleItem*> filled;
    if (project_)
        project_->GetNonEmptyTitles(filled);
    emit signal_checkSourceEmpty(filled.empty());
}

void VKMSourceDataWidget::slot_addFiles(QStringList) {}
