/*
 * Builds the preview page with an object name and a styled background; clearing titles takes no
 * action here.
 */
#include "VKMDVDPreviewPageWidget.h"

VKMDVDPreviewPageWidget::VKMDVDPreviewPageWidget(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("VKMDVDPreviewPageWidget");
    setAttribute(Qt::WA_StyledBackground, true);
}

void VKMDVDPreviewPageWidget::slot_clearAllTitles() {}
