/*
 * Builds the play-back preference dialog in code: two start-position buttons, four play-mode radio
 * buttons and an optimize check box, above OK and Cancel. LoadSettings copies the output manager's
 * values into the controls before each show or exec. accept writes them back before closing, and
 * Cancel writes nothing. Without an output manager both steps do nothing, and the controls keep
 * what they last showed.
 */
#include "VKMPlayBackSettingDlg.h"

#include "CUiSeam.h"
#include "NamedWidget.h"
#include "ckmoutputmgr.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

VKMPlayBackSettingDlg::VKMPlayBackSettingDlg(QWidget* parent) : VBaseDialog(parent)
{
    setObjectName("VKMPlayBackSettingDlg");
    QWidget* client = clientArea();
    client->resize(348, 273);
    auto* layout = Named(new QVBoxLayout, "verticalLayout");
    layout->setSpacing(8);

    auto* frameStartPos = Named(new QFrame(client), "frameStartPos");
    auto* startLayout = new QVBoxLayout(frameStartPos);
    lblStartPos_ = Named(new QLabel(frameStartPos), "lblStartPos");
    rbtnStartMainMenu_ = Named(new QRadioButton(frameStartPos), "rbtnStartMainMenu");
    rbtnStartFirstTitle_ = Named(new QRadioButton(frameStartPos), "rbtnStartFirstTitle");
    startLayout->addWidget(lblStartPos_);
    startLayout->addWidget(rbtnStartMainMenu_);
    startLayout->addWidget(rbtnStartFirstTitle_);
    // The loader may leave both unchecked, so the group is not exclusive
    // by itself; the buttons' own auto-exclusivity keeps one choice.
    auto* frameTitleMode = Named(new QFrame(client), "frameTitleMode");
    auto* modeLayout = new QVBoxLayout(frameTitleMode);
    lblTitleMode_ = Named(new QLabel(frameTitleMode), "lblTitleMode");
    modeLayout->addWidget(lblTitleMode_);
    // The order of these names sets the index in modeButtons_, so button i stands for play mode
    // value i, from 0 to 3.
    const char* modeNames[4] = {"rbtnPlaybackSingle", "rbtnPlaybackAllTitles", "rbtnLoopAllTitles",
                                "rbtnLoopSingleTitle"};
    for (int i = 0; i < 4; ++i) {
        modeButtons_[i] = Named(new QRadioButton(frameTitleMode), modeNames[i]);
        modeLayout->addWidget(modeButtons_[i]);
    }
    auto* frameOptimize = Named(new QFrame(client), "frameOptimize");
    auto* optimizeLayout = new QVBoxLayout(frameOptimize);
    cbxOptimize_ = Named(new QCheckBox(frameOptimize), "cbxOptimize");
    optimizeLayout->addWidget(cbxOptimize_);
    btnBox_ = Named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, client), "btnBox");

    layout->addWidget(frameStartPos);
    layout->addWidget(frameTitleMode);
    layout->addWidget(frameOptimize);
    layout->addStretch(1);
    layout->addWidget(btnBox_);
    setClientLayout(layout);

    setFixedSizeMode(true);
    connect(btnBox_, &QDialogButtonBox::accepted, this, &VKMPlayBackSettingDlg::accept);
    connect(btnBox_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Texts are set only after every widget exists, because Retranslate touches each one.
    Retranslate();
}

void VKMPlayBackSettingDlg::Retranslate()
{
    lblStartPos_->setText(tr("Start from:"));
    rbtnStartMainMenu_->setText(tr("Main menu"));
    rbtnStartFirstTitle_->setText(tr("First title"));
    lblTitleMode_->setText(tr("Playback Mode:"));
    modeButtons_[0]->setText(tr("Play single title"));
    modeButtons_[1]->setText(tr("Play all titles sequentially"));
    modeButtons_[2]->setText(tr("Play all titles in a continuous loop"));
    modeButtons_[3]->setText(tr("PlayBack and loop single title"));
    cbxOptimize_->setText(tr("Directly playback title with one chapter"));
    setWindowTitle(tr("Playback Preference"));
}

// Checks exactly what the stored values name; a value outside the range
// leaves its group unchecked (auto-exclusive radio buttons cannot be
// unchecked one by one, so exclusivity is lifted while clearing).
void VKMPlayBackSettingDlg::LoadSettings()
{
    if (!outputMgr_)
        return;
    auto setGroup = [](QRadioButton* const* buttons, int count, int value) {
        for (int i = 0; i < count; ++i)
            buttons[i]->setAutoExclusive(false);
        for (int i = 0; i < count; ++i)
            buttons[i]->setChecked(i == value);
        for (int i = 0; i < count; ++i)
            buttons[i]->setAutoExclusive(true);
    };
    QRadioButton* start[2] = {rbtnStartMainMenu_, rbtnStartFirstTitle_};
    // A start value of 0 checks Main menu and 1 checks First title. A stored play mode of 2 checks
    // the third mode button and unchecks the rest, while 7 leaves all four unchecked.
    setGroup(start, 2, outputMgr_->GetPlaybackStart());
    setGroup(modeButtons_, 4, outputMgr_->GetPlayMode());
    // The check box is inverted: optimize mode 0 shows checked, and any other value shows
    // unchecked.
    cbxOptimize_->setChecked(outputMgr_->GetOptimizeMode() == 0);
}

void VKMPlayBackSettingDlg::showEvent(QShowEvent* e)
{
    // Loading comes before the base show, so the first paint already has the stored values.
    LoadSettings();
    VBaseDialog::showEvent(e);
}

int VKMPlayBackSettingDlg::exec()
{
    // The seam may answer without showing: load as a show would.
    LoadSettings();
    return CUiSeam::execDialog(this, [this] { return VBaseDialog::exec(); });
}

void VKMPlayBackSettingDlg::accept()
{
    if (outputMgr_) {
        // If neither start button is checked, 1 is stored.
        outputMgr_->SetPlaybackStart(rbtnStartMainMenu_->isChecked() ? 0 : 1);
        // With no mode checked (a stored value out of range) the stored
        // mode stays as it was.
        for (int i = 0; i < 4; ++i)
            if (modeButtons_[i]->isChecked())
                outputMgr_->SetPlayMode(i);
        // Inverted as on load: checked writes 0, unchecked writes 1. A stored 2 therefore becomes
        // 1 after OK.
        outputMgr_->SetOptimizeMode(cbxOptimize_->isChecked() ? 0 : 1);
    }
    VBaseDialog::accept();
}

void VKMPlayBackSettingDlg::changeEvent(QEvent* e)
{
    // Texts are set again on a language change, before the base class handles the event.
    if (e->type() == QEvent::LanguageChange)
        Retranslate();
    VBaseDialog::changeEvent(e);
}
