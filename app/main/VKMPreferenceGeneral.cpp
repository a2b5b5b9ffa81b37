/*
 * Builds the General page. The chapter policy and count are loaded from CAppSetting, corrected
 * values are pushed into the project, and on save the chosen policy and count go to both. Policy 2
 * means chapters spread evenly using the spin box count; every other value shows as chapters by
 * file and saves as 0. The reset button acts at once, outside OK and Cancel.
 */
#include "VKMPreferenceGeneral.h"

#include "NamedWidget.h"
#include "cappsetting.h"
#include "ckmprojectdata.h"
#include "VRichMessageBox.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The page is also used without a project (nothing to apply then).
void ApplyChapterMode(CKMProjectData* project, int mode)
{
    if (project)
        project->SetChapterMode(mode);
}

void ApplyChapterCount(CKMProjectData* project, int count)
{
    if (project)
        project->SetChapterCount(count);
}
} // namespace

VKMPreferenceGeneral::VKMPreferenceGeneral(CKMProjectData* project, QWidget* parent)
    : VKMPreferencePageWidget(parent), settings_(CAppSetting::instance()), project_(project)
{
    // The dialog finds the page through this id, so it must not repeat another page's.
    pageId_ = 1;
    resize(400, 300);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 6, 12, 12);
    column->setSpacing(10);

    gbDefaultChapter_ = Named(new QGroupBox(this), "gbDefaultChapter");
    auto* chapters = new QGridLayout(gbDefaultChapter_);
    chapters->setVerticalSpacing(8);
    rbtnInsertbyFile_ = Named(new QRadioButton(gbDefaultChapter_), "rbtnInsertbyFile");
    frmChapterInterval_ = Named(new QFrame(gbDefaultChapter_), "frmChapterInterval");
    auto* interval = new QHBoxLayout(frmChapterInterval_);
    interval->setContentsMargins(0, 0, 0, 0);
    rbtnInsertByDuration_ = Named(new QRadioButton(frmChapterInterval_), "rbtnInsertByDuration");
    tEdtDuration_ = Named(new QTimeEdit(frmChapterInterval_), "tEdtDuration");
    tEdtDuration_->setDisplayFormat("HH:mm:ss");
    interval->addWidget(rbtnInsertByDuration_);
    interval->addWidget(tEdtDuration_);
    rbtnInsertEvenly_ = Named(new QRadioButton(gbDefaultChapter_), "rbtnInsertEvenly");
    spbChapterCount_ = Named(new QSpinBox(gbDefaultChapter_), "spbChapterCount");
    spbChapterCount_->setRange(1, 50);
    spbChapterCount_->setRange(1, 6);
    spbChapterCount_->setMinimumWidth(60);
    chapters->addWidget(rbtnInsertbyFile_, 0, 0, 1, 2);
    chapters->addWidget(frmChapterInterval_, 1, 0, 1, 2);
    chapters->addWidget(rbtnInsertEvenly_, 2, 0);
    chapters->addWidget(spbChapterCount_, 2, 1, Qt::AlignLeft);
    chapters->setColumnStretch(1, 1);
    // The interval frame, with its duration radio and time field, stays hidden, so only two
    // choices can be seen.
    frmChapterInterval_->hide();
    // The radios have two different parents, the frame and the group box, and auto-exclusivity
    // works per parent; the button group makes all three exclusive together.
    rbtnChapterPolicy_ = new QButtonGroup(this);
    rbtnChapterPolicy_->setObjectName("rbtnChapterPolicy");
    for (QRadioButton* b : {rbtnInsertbyFile_, rbtnInsertByDuration_, rbtnInsertEvenly_})
        rbtnChapterPolicy_->addButton(b);

    gpbResetCheck_ = Named(new QGroupBox(this), "gpbResetCheck");
    auto* reset = new QHBoxLayout(gpbResetCheck_);
    reset->setSpacing(10);
    lblResetHint_ = Named(new QLabel(gpbResetCheck_), "lblResetHint");
    lblResetHint_->setWordWrap(true);
    btnResetHint_ = Named(new QToolButton(gpbResetCheck_), "btnResetHint");
    btnResetHint_->setMinimumSize(75, 21);
    reset->addWidget(lblResetHint_, 1);
    reset->addWidget(btnResetHint_, 0, Qt::AlignVCenter);

    column->addWidget(gbDefaultChapter_);
    column->addWidget(gpbResetCheck_);
    column->addStretch(1);
    // Sets pageName_, which addPage reads, so the name is ready before the dialog adds the page.
    retranslateUi();
    // Connects on_btnResetHint_clicked and on_rbtnInsertEvenly_toggled by their object names.
    QMetaObject::connectSlotsByName(this);
}

void VKMPreferenceGeneral::retranslateUi()
{
    pageName_ = tr("General");
    gbDefaultChapter_->setTitle(tr("Default Chapter Generation Policy"));
    rbtnInsertbyFile_->setText(tr("Generate chapters by file(s)"));
    rbtnInsertByDuration_->setText(tr("Generate chapters at intervals"));
    rbtnInsertEvenly_->setText(tr("Generate chapters evenly"));
    gpbResetCheck_->setTitle(tr("Reset confirmation message displays"));
    lblResetHint_->setText(tr("Show the message boxes with \"Do not show this message again\""));
    btnResetHint_->setText(tr("Reset"));
}

void VKMPreferenceGeneral::loadSettings()
{
    // A stored value out of range is corrected, and the project follows.
    const int storedPolicy = settings_->chapterGeneratePolicy;
    const int policy = settings_->checkedChapterGeneratePolicy();
    // Only a corrected value reaches the project; when the stored and checked values match, the
    // project is left as it is.
    if (policy != storedPolicy)
        ApplyChapterMode(project_, policy);
    // Any policy other than 2 is shown as chapters by file.
    if (policy == 2)
        rbtnInsertEvenly_->setChecked(true);
    else
        rbtnInsertbyFile_->setChecked(true);
    // The count stays editable only for even chapters; on_rbtnInsertEvenly_toggled keeps this in
    // step afterwards.
    spbChapterCount_->setEnabled(policy == 2);
    const int storedCount = settings_->chapterGenerateCount;
    const int count = settings_->checkedChapterGenerateCount();
    if (count != storedCount)
        ApplyChapterCount(project_, count);
    spbChapterCount_->setValue(count);
}

void VKMPreferenceGeneral::saveSettings()
{
    if (rbtnInsertEvenly_->isChecked() && !rbtnInsertbyFile_->isChecked()) {
        // The count goes to the project before the mode, so the project already has it when the
        // mode becomes 2.
        const int count = spbChapterCount_->value();
        ApplyChapterCount(project_, count);
        settings_->chapterGenerateCount = count;
        ApplyChapterMode(project_, 2);
        settings_->chapterGeneratePolicy = 2;
        return;
    }
    // By file: only the mode is written; the stored chapter count is kept for the next time even
    // chapters are chosen.
    ApplyChapterMode(project_, 0);
    settings_->chapterGeneratePolicy = 0;
}

void VKMPreferenceGeneral::on_btnResetHint_clicked()
{
    // Written to the settings at once, so Cancel on the dialog does not undo the reset.
    settings_->confirmSwitchDVDRatio = true;
    settings_->confirmChangeMenuStyle = true;
    VRichMessageBox::information(tr("Reset succeeded!"), QDialogButtonBox::Ok, VRichMessageBox::Caption, this);
}

void VKMPreferenceGeneral::on_rbtnInsertEvenly_toggled(bool checked) { spbChapterCount_->setEnabled(checked); }
