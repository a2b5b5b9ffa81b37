/*
 * Creates the structure, canvas and style widgets as children of the page, so Qt deletes them
 * together with the page.
 */
#include "VKMMenuEditPageWidget.h"

VKMMenuEditPageWidget::VKMMenuEditPageWidget(QWidget* parent)
    : QWidget(parent), structWidget_(new VKMMenuStructWidget(this)), editWidget_(new VKMMenuEditWidget(this)), styleWidget_(new VKMMenuStyleWidget(this))
{
    setObjectName("VKMMenuEditPageWidget");
    setAttribute(Qt::WA_StyledBackground, true);
}
