/*
 * Builds the dialog offered after an output finishes. Four tool buttons (new, save, load, return)
 * each close the dialog with accept, and new, save and load then emit a signal for the owner to
 * act on. A read-only path box has a button that opens the stored output folder. Clicks reach the
 * slots through Qt's name-based auto-connection, so object names must match the on_<name>_clicked
 * slots. retranslateUi sets all texts and runs again on every language change.
 */
#include "VKMOutputCompleteDlg.h"

#include "CUiSeam.h"
#include "VOpenFailedBox.h"
#include "utility.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

VKMOutputCompleteDlg::VKMOutputCompleteDlg(QWidget* parent) : VBaseDialog(parent)
{
    setObjectName("VKMOutputCompleteDlg");
    QWidget* c = clientArea();
    auto* frameToolBG = new QFrame(c);
    frameToolBG->setObjectName("frameToolBG");
    auto* tools = new QGridLayout(frameToolBG);
    // Each row pairs a button's object name with its caption's name. connectSlotsByName matches
    // the button names to the slots, so renaming a button here unbinds its slot.
    const char* names[][2] = {{"btnNewProject", "lblNewProject"},
                              {"btnSaveProject", "lblSaveProject"},
                              {"btnLoadProject", "lblLoadProject"},
                              {"btnReturn", "lblReturn"}};
    // Column i holds button i on grid row 0 with its caption centred under it on row 1. The bound
    // 4 matches the size of buttons_ and labels_.
    for (int i = 0; i < 4; ++i) {
        buttons_[i] = new QToolButton(frameToolBG);
        buttons_[i]->setObjectName(QLatin1String(names[i][0]));
        labels_[i] = new QLabel(frameToolBG);
        labels_[i]->setObjectName(QLatin1String(names[i][1]));
        labels_[i]->setAlignment(Qt::AlignCenter);
        tools->addWidget(buttons_[i], 0, i, Qt::AlignHCenter);
        tools->addWidget(labels_[i], 1, i, Qt::AlignHCenter);
    }
    groupBox_ = new QGroupBox(c);
    groupBox_->setObjectName("groupBox");
    edtOutputPath_ = new QLineEdit(groupBox_);
    edtOutputPath_->setObjectName("edtOutputPath");
    edtOutputPath_->setReadOnly(true);
    btnOpenPath_ = new QToolButton(groupBox_);
    btnOpenPath_->setObjectName("btnOpenPath");
    auto* pathRow = new QHBoxLayout(groupBox_);
    pathRow->addWidget(edtOutputPath_, 1);
    pathRow->addWidget(btnOpenPath_);
    auto* column = new QVBoxLayout;
    column->addWidget(frameToolBG);
    column->addWidget(groupBox_);
    setClientLayout(column);
    clientArea()->setFixedSize(400, 175);
    setMinMaxButtonsHidden(true);
    retranslateUi();
    // Must run after every child has its object name; clicked signals are bound by name at this
    // call.
    QMetaObject::connectSlotsByName(this);
}

void VKMOutputCompleteDlg::retranslateUi()
{
    setWindowTitle(tr("Output Complete"));
    labels_[0]->setText(tr("New"));
    labels_[1]->setText(tr("Save"));
    labels_[2]->setText(tr("Load"));
    labels_[3]->setText(tr("Return"));
    groupBox_->setTitle(tr("Output Path"));
}

void VKMOutputCompleteDlg::changeEvent(QEvent* e)
{
    // Texts are rebuilt before the base class sees the event.
    if (e->type() == QEvent::LanguageChange)
        retranslateUi();
    VBaseDialog::changeEvent(e);
}

void VKMOutputCompleteDlg::on_btnNewProject_clicked()
{
    // accept runs first, so the dialog is already hidden when receivers of the signal run.
    accept();
    emit signal_NewProject();
}

void VKMOutputCompleteDlg::on_btnSaveProject_clicked()
{
    accept();
    emit signal_SaveProject();
}

void VKMOutputCompleteDlg::on_btnLoadProject_clicked()
{
    accept();
    // An empty result from the file dialog emits no signal; the dialog stays closed either way.
    const QString path = CUiSeam::getOpenFileName(this, tr("Load Project"), QString(), tr("Project file(*.pkm)"));
    if (!path.isEmpty())
        emit signal_LoadProject(path);
}

void VKMOutputCompleteDlg::on_btnReturn_clicked() { accept(); }

void VKMOutputCompleteDlg::on_btnOpenPath_clicked()
{
    // Does nothing while no path is stored. When the folder cannot be opened, a box naming the
    // path is shown over this dialog.
    if (!outputPath_.isEmpty() && !OpenPathInExplorer(outputPath_, QString()))
        VShowOpenFailed(this, outputPath_);
}
