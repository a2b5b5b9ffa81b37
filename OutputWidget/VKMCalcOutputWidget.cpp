/*
 * Lays out the disc-size estimate bar in one row with 15-pixel side margins, gives it a max size
 * of 14, and sets its ruler scale each time the widget is shown.
 */
#include "VKMCalcOutputWidget.h"

#include "VKMEstimateBar.h"

#include <QHBoxLayout>

VKMCalcOutputWidget::VKMCalcOutputWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName("VKMCalcOutputWidget");
    setAttribute(Qt::WA_StyledBackground, true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(15, 1, 15, 1);
    bar_ = new VKMEstimateBar(this);
    row->addWidget(bar_);
    bar_->setMaxSize(14);
}

void VKMCalcOutputWidget::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // The scale depends on the bar's width, known once it is laid out.
    bar_->setRulerScale(0.5);
}

void VKMCalcOutputWidget::slot_SourceDurationChanged(CBaseTime) {}

void VKMCalcOutputWidget::slot_MenuDurationChanged(CBaseTime) {}
