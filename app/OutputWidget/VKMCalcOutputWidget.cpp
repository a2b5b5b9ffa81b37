/*
 * Shows a strip with an estimated-size bar and text, a single- or dual-layer disc choice and a
 * quality combo. The estimate is recomputed from the source and menu durations and the quality
 * whenever either duration, the quality or the disc changes. It is drawn on a ruler scaled 0.5 for
 * D5 and 1.0 for D9. When an output manager is set, the disc and quality choices are written to
 * it, and they are read back from it on every show.
 */
#include "VKMCalcOutputWidget.h"

#include "VKMEstimateBar.h"
#include "ckmoutputmgr.h"
#include "km_quality_combo.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QToolButton>

namespace {
// "Customize" on this strip; the output page uses 11.
constexpr int kCustomizeData = 10;
} // namespace

VKMCalcOutputWidget::VKMCalcOutputWidget(QWidget* parent) : QFrame(parent)
{
    setObjectName("VKMCalcOutputWidget");
    setAttribute(Qt::WA_StyledBackground, true);
    resize(560, 24);
    auto* row = new QHBoxLayout(this);
    row->setObjectName("horizontalLayout_3");
    row->setSpacing(2);
    row->setContentsMargins(0, 0, 0, 0);
    frameEstimate_ = new VKMEstimateBar(this);
    frameEstimate_->setObjectName("frameEstimate");
    frameEstimate_->setFrameShape(QFrame::NoFrame);
    frameEstimate_->setFrameShadow(QFrame::Raised);
    lblSize_ = new QLabel(this);
    lblSize_->setObjectName("lblSize");
    auto* frameDVDType = new QFrame(this);
    frameDVDType->setObjectName("frameDVDType");
    frameDVDType->setFrameShape(QFrame::NoFrame);
    frameDVDType->setFrameShadow(QFrame::Raised);
    auto* discRow = new QHBoxLayout(frameDVDType);
    discRow->setObjectName("horizontalLayout");
    discRow->setSpacing(0);
    discRow->setContentsMargins(0, 0, 0, 0);
    btnD5_ = new QToolButton(frameDVDType);
    btnD5_->setObjectName("btnD5");
    btnD9_ = new QToolButton(frameDVDType);
    btnD9_->setObjectName("btnD9");
    auto* buttonGroup = new QButtonGroup(this);
    buttonGroup->setObjectName("buttonGroup");
    for (QToolButton* b : {btnD5_, btnD9_}) {
        b->setCheckable(true);
        buttonGroup->addButton(b);
        discRow->addWidget(b);
    }
    cbxQuality_ = new QComboBox(this);
    cbxQuality_->setObjectName("cbxQuality");
    row->addWidget(frameEstimate_);
    row->addWidget(lblSize_);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    row->addWidget(frameDVDType);
    row->addWidget(cbxQuality_);
    // Runs after the children are named, so filling the combo and checking D5 below already pass
    // through the slots while outputMgr_ is still null.
    QMetaObject::connectSlotsByName(this);

    KMFillQualityCombo(cbxQuality_, kCustomizeData);
    frameEstimate_->setFixedWidth(528);
    frameEstimate_->setMaxSize(10);
    // Sets the ruler before any disc button is checked; 0.5 matches D5, which is checked next.
    SetDiscFactor(0.5);
    btnD5_->setChecked(true);
    Retranslate();
}

void VKMCalcOutputWidget::Retranslate()
{
    KMRetranslateQualityCombo(cbxQuality_, kCustomizeData);
    // The buttons carry no text; their pictures show the size.
    btnD5_->setToolTip(tr("Single layer DVD (4.7 GB)"));
    btnD9_->setToolTip(tr("Dual layer DVD (8.5 GB)"));
}

bool VKMCalcOutputWidget::event(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        Retranslate();
    return QFrame::event(e);
}

void VKMCalcOutputWidget::UpdateEstimate()
{
    // Source and menu seconds are added before estimating; for example, 3000 s of video plus a 60
    // s menu are estimated as 3060 s at the current quality.
    estimate_ = KMEstimateBytes(sourceDuration_.GetSeconds() + menuDuration_.GetSeconds(), quality_);
    frameEstimate_->setEstimatedSize(estimate_);
    // The size text also uses the disc factor, so it changes with the disc even when the estimate
    // does not.
    lblSize_->setText(KMEstimateText(estimate_, discFactor_));
}

void VKMCalcOutputWidget::slot_SourceDurationChanged(CBaseTime duration)
{
    sourceDuration_ = duration;
    UpdateEstimate();
}

void VKMCalcOutputWidget::slot_MenuDurationChanged(CBaseTime duration)
{
    menuDuration_ = duration;
    UpdateEstimate();
}

void VKMCalcOutputWidget::SetDiscFactor(double factor)
{
    discFactor_ = factor;
    frameEstimate_->setRulerScale(factor);
    UpdateEstimate();
}

// Either direction of a toggle sets that button's disc; the exclusive group
// reports the switched-on button last, so the checked one wins.
void VKMCalcOutputWidget::on_btnD5_toggled(bool)
{
    SetDiscFactor(0.5);
    // Only the button that ends up checked writes to the manager, so switching from D9 to D5
    // writes false exactly once.
    if (outputMgr_ && btnD5_->isChecked())
        outputMgr_->SetDualLayerDisc(false);
}

void VKMCalcOutputWidget::on_btnD9_toggled(bool)
{
    SetDiscFactor(1.0);
    if (outputMgr_ && btnD9_->isChecked())
        outputMgr_->SetDualLayerDisc(true);
}

void VKMCalcOutputWidget::on_cbxQuality_currentIndexChanged(int index)
{
    // The estimate is redrawn only when KMTakeQualityEntry reports that it took the entry.
    if (KMTakeQualityEntry(cbxQuality_, index, quality_, outputMgr_))
        UpdateEstimate();
}

void VKMCalcOutputWidget::on_cbxQuality_activated(int index)
{
    // Only picking the Customize entry, data 10, opens the custom question. activated fires even
    // when the same entry is picked again, so Customize can be reopened.
    if (index < 0 || cbxQuality_->itemData(index).toInt() != kCustomizeData)
        return;
    KMAskCustomQuality(cbxQuality_, quality_, kCustomizeData);
}

void VKMCalcOutputWidget::showEvent(QShowEvent* e)
{
    QFrame::showEvent(e);
    // Without a manager, the strip keeps its own quality and disc choice.
    if (!outputMgr_)
        return;
    const int rate = KMCheckStoredQuality(outputMgr_);
    KMSelectQualityEntry(cbxQuality_, rate, kCustomizeData);
    // Assigned directly, so the stored rate is used whatever the combo's signal did.
    quality_ = rate;
    // The disc may have been switched on the output page.
    (outputMgr_->IsDualLayerDisc() ? btnD9_ : btnD5_)->setChecked(true);
}
