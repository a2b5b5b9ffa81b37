/*
 * Builds the source page and, in the initializer, its source list as a child widget; the import
 * and edit slots take no action on their arguments.
 */
#include "VKMSourcePageWidget.h"

VKMSourcePageWidget::VKMSourcePageWidget(QWidget* parent)
    : QWidget(parent), dataWidget_(new VKMSourceDataWidget(this))
{
    setObjectName("VKMSourcePageWidget");
    setAttribute(Qt::WA_StyledBackground, true);
}

void VKMSourcePageWidget::slot_InitFailed() {}

void VKMSourcePageWidget::slot_BeforeImportSingleFile(QString, int, int) {}

void VKMSourcePageWidget::slot_OnSingleFileImportFinished(QString) {}

void VKMSourcePageWidget::slot_OnSingleFileImportFailed(QString, QString, int) {}

void VKMSourcePageWidget::slot_OnAllFilesImportFinished(bool) {}

void VKMSourcePageWidget::slot_OnImportCancelled() {}

void VKMSourcePageWidget::slot_importMediaQuery(int) {}

void VKMSourcePageWidget::slot_BeforeFreePlayOrEditItem() {}
