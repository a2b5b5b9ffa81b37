/*
 * Lets style sheets paint this page's background, which a plain QWidget skips.
 */
#include "VKMPreferencePageWidget.h"

VKMPreferencePageWidget::VKMPreferencePageWidget(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground, true);
}
