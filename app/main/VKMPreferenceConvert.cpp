/*
 * Builds the Convert page, loads its radio and combo choices from CAppSetting, and on save writes
 * them back and passes them straight to the converter. Cores are kept as one number: -1 for least,
 * 0 for all, and any other value is a custom count from the list. Simultaneous processes come from
 * a fixed list of 1 to 4.
 */
#include "VKMPreferenceConvert.h"

#include "NamedWidget.h"
#include "cappsetting.h"
#include "brio.h"
#include "sysutils.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Each item shows i and carries i as data, so findData(n) finds the row for count n; a last below
// 1 adds nothing.
void FillNumbers(QComboBox* box, int last)
{
    for (int i = 1; i <= last; ++i)
        box->addItem(QString::number(i), i);
}
} // namespace

// processors_ is at least 1 even if the processor count reads 0 or less, so the custom-cores list
// always has an entry.
VKMPreferenceConvert::VKMPreferenceConvert(IAVConverter* converter, QWidget* parent)
    : VKMPreferencePageWidget(parent), settings_(CAppSetting::instance()), converter_(converter),
      processors_(qMax(1, KalvoBased::get_processor_count()))
{
    // The dialog matches list rows to pages by this id, so it must differ from the other pages'
    // ids.
    pageId_ = 2;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 6, 12, 12);
    column->setSpacing(10);

    gbCPU_ = Named(new QGroupBox(this), "gbCPU");
    auto* cpu = new QGridLayout(gbCPU_);
    cpu->setVerticalSpacing(8);
    rbtnLeastCores_ = Named(new QRadioButton(gbCPU_), "rbtnLeastCores");
    rbtnCustomCores_ = Named(new QRadioButton(gbCPU_), "rbtnCustomCores");
    cbxCustomCores_ = Named(new QComboBox(gbCPU_), "cbxCustomCores");
    cbxCustomCores_->setFixedWidth(50);
    rbtnAllCores_ = Named(new QRadioButton(gbCPU_), "rbtnAllCores");
    cpu->addWidget(rbtnLeastCores_, 0, 0, 1, 2);
    cpu->addWidget(rbtnCustomCores_, 1, 0);
    cpu->addWidget(cbxCustomCores_, 1, 1, Qt::AlignLeft);
    cpu->addWidget(rbtnAllCores_, 2, 0, 1, 2);
    cpu->setColumnStretch(1, 1);

    gbProcess_ = Named(new QGroupBox(this), "gbProcess");
    auto* process = new QHBoxLayout(gbProcess_);
    lbMaxProcesses_ = Named(new QLabel(gbProcess_), "lbMaxProcesses");
    // The text is longer than the page is wide at larger fonts: it wraps
    // rather than being cut.
    lbMaxProcesses_->setWordWrap(true);
    cbxMaxProcesses_ = Named(new QComboBox(gbProcess_), "cbxMaxProcesses");
    cbxMaxProcesses_->setFixedWidth(50);
    process->addWidget(lbMaxProcesses_, 1);
    process->addWidget(cbxMaxProcesses_, 0, Qt::AlignVCenter);

    column->addWidget(gbCPU_);
    column->addWidget(gbProcess_);
    column->addStretch(1);

    FillNumbers(cbxMaxProcesses_, 4);
    FillNumbers(cbxCustomCores_, processors_);
    // Also sets pageName_, which the dialog reads when the page is added.
    retranslateUi();
    // Wires on_rbtnCustomCores_toggled by name, which needs the radio button's object name to be
    // rbtnCustomCores.
    QMetaObject::connectSlotsByName(this);
}

void VKMPreferenceConvert::retranslateUi()
{
    pageName_ = tr("Convert");
    gbCPU_->setTitle(tr(" CPU "));
    rbtnLeastCores_->setText(tr("Convert using the least core number"));
    rbtnCustomCores_->setText(tr("Customize core number:"));
    rbtnAllCores_->setText(tr("Convert using all cores"));
    gbProcess_->setTitle(tr(" Process "));
    lbMaxProcesses_->setText(tr("Maximum Simultaneous Running Processes:"));
}

void VKMPreferenceConvert::loadSettings()
{
    const int processes = settings_->checkedOutputMaxProcess();
    // A value outside 1 to 4 makes findData return -1, which leaves the combo with no selection;
    // saving then falls back to 4.
    cbxMaxProcesses_->setCurrentIndex(cbxMaxProcesses_->findData(processes));

    const int cores = settings_->checkedOutputCPUCores(processors_);
    if (cores == -1) {
        rbtnLeastCores_->setChecked(true);
        cbxCustomCores_->setEnabled(false);
    } else if (cores == 0) {
        rbtnAllCores_->setChecked(true);
        cbxCustomCores_->setEnabled(false);
    } else {
        rbtnCustomCores_->setChecked(true);
        cbxCustomCores_->setEnabled(true);
        cbxCustomCores_->setCurrentIndex(cbxCustomCores_->findData(cores));
    }
}

void VKMPreferenceConvert::saveSettings()
{
    const int processes = cbxMaxProcesses_->currentIndex() >= 0 ? cbxMaxProcesses_->currentData().toInt() : 4;
    settings_->outputMaxProcess = processes;
    converter_->SetMaxProcesses(processes);
    if (rbtnAllCores_->isChecked()) {
        // All cores: the converter gets the current count, but 0 is stored, so on a later run the
        // choice follows that run's processor count.
        converter_->SetCpuCores(processors_);
        settings_->outputCPUCores = 0;
    } else if (!rbtnLeastCores_->isChecked()) {
        // With no selection this falls back to 1 core.
        const int cores = cbxCustomCores_->currentIndex() >= 0 ? cbxCustomCores_->currentData().toInt() : 1;
        converter_->SetCpuCores(cores);
        settings_->outputCPUCores = cores;
    } else {
        converter_->SetCpuCores(1);
        settings_->outputCPUCores = -1;
    }
}

void VKMPreferenceConvert::on_rbtnCustomCores_toggled(bool checked) { cbxCustomCores_->setEnabled(checked); }
