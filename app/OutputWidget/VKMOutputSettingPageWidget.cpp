/*
 * Builds and runs the DVD output settings page: output folder, TV standard and audio channels, the
 * disc, ISO and folder targets with a burner list, the single or dual layer disc and quality
 * choice with a size estimate, and the Start button. The widget slots write each choice straight
 * into the CKMOutputMgr given to SetOutputMgr. SetOutputMgr and showEvent copy the manager's state
 * back into the widgets. A click on Start goes through StartOutput. From there it may pass through
 * an asynchronous reread of changed sources and a drive check, both tracked by CKMBurnStart, then
 * PrepareOutput, FinishPrepare and BuildAndStart, which emits signal_StartOutputProject. The
 * estimate's durations come from whoever receives the two query signals.
 */
#include "VKMOutputSettingPageWidget.h"

#include "CUiSeam.h"
#include "VKMEstimateBar.h"
#include "VOpenFailedBox.h"
#include "VRichMessageBox.h"
#include "ckmmediasrcmgr.h"
#include "ckmmenumgr.h"
#include "ckmoutputmgr.h"
#include "CKMBurnStart.h"
#include "CKMBurnerListLoader.h"
#include "km_burn_setting_utility.h"
#include "km_quality_combo.h"
#include "held_files.h"
#include "utility.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegExpValidator>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <exception>

namespace {
// "Customize" on this page; the estimate strip uses 10.
constexpr int kCustomizeData = 11;
// Bytes above which CheckOutputSize asks before going on; the D9 tooltip gives the same 8.5 GB.
constexpr qint64 kDvd9Bytes = 8500000000LL;

// Creates a child of parent and sets its object name; the names must match the on_<name>_<signal>
// slots, which connectSlotsByName in the constructor wires up by name alone.
template <typename W>
W* Named(QWidget* parent, const char* name)
{
    auto* w = new W(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}
} // namespace

// Every widget is made and laid out in code before the slots are connected by name. D5 is checked
// before connectSlotsByName, so on_btnD5_toggled does not run and discFactor_ keeps its initial
// 0.5. The quality combo is filled only after, so its first index change reaches
// on_cbxOutputQuality_currentIndexChanged.
VKMOutputSettingPageWidget::VKMOutputSettingPageWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName("VKMOutputSettingPageWidget");
    setAttribute(Qt::WA_StyledBackground, true);
    // Lets CBaseTime be carried through queued signal connections.
    qRegisterMetaType<CBaseTime>("CBaseTime");

    auto* settings = Named<QFrame>(this, "frameSetting");
    lblOutputPath_ = Named<QLabel>(settings, "lblOutputPath");
    edtOutputPath_ = Named<QLineEdit>(settings, "edtOutputPath");
    // Read-only: the path changes only through the Browse button or SetOutputMgr.
    edtOutputPath_->setReadOnly(true);
    btnBrowse_ = Named<QToolButton>(settings, "btnBrowse");
    btnOpenPath_ = Named<QToolButton>(settings, "btnOpenPath");
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(lblOutputPath_);
    pathRow->addWidget(edtOutputPath_, 1);
    pathRow->addWidget(btnBrowse_);
    pathRow->addWidget(btnOpenPath_);

    auto* video = Named<QGroupBox>(settings, "gbVideoSetting");
    gbVideoSetting_ = video;
    lblStandrad_ = Named<QLabel>(video, "lblStandrad");
    rbtnPAL_ = Named<QRadioButton>(video, "rbtnPAL");
    rbtnNTSC_ = Named<QRadioButton>(video, "rbtnNTSC");
    lblAudio_ = Named<QLabel>(video, "lblAudio");
    rbtnMono_ = Named<QRadioButton>(video, "rbtnMono");
    rbtnStereo_ = Named<QRadioButton>(video, "rbtnStereo");
    rbtnFive_ = Named<QRadioButton>(video, "rbtnFive");
    auto* standards = new QButtonGroup(this);
    standards->setObjectName("btnGStandard");
    standards->addButton(rbtnPAL_);
    standards->addButton(rbtnNTSC_);
    auto* channels = new QButtonGroup(this);
    channels->setObjectName("btnGAudioChannl");
    for (QRadioButton* b : {rbtnMono_, rbtnStereo_, rbtnFive_})
        channels->addButton(b);
    auto* videoGrid = new QGridLayout(video);
    videoGrid->addWidget(lblStandrad_, 0, 0);
    videoGrid->addWidget(rbtnPAL_, 0, 1);
    videoGrid->addWidget(rbtnNTSC_, 0, 2);
    videoGrid->addWidget(lblAudio_, 1, 0);
    videoGrid->addWidget(rbtnMono_, 1, 1);
    videoGrid->addWidget(rbtnStereo_, 1, 2);
    videoGrid->addWidget(rbtnFive_, 1, 3);
    videoGrid->setColumnStretch(4, 1);

    auto* burn = Named<QGroupBox>(settings, "gbBurnOption");
    gbBurnOption_ = burn;
    cbxDisc_ = Named<QCheckBox>(burn, "cbxDisc");
    cbxISO_ = Named<QCheckBox>(burn, "cbxISO");
    cbxFloder_ = Named<QCheckBox>(burn, "cbxFloder");
    lblDiscLabel_ = Named<QLabel>(burn, "lblDiscLabel");
    edtDiscLabel_ = Named<QLineEdit>(burn, "edtDiscLabel");
    edtDiscLabel_->setText("My DVD");
    edtDiscLabel_->setValidator(new QRegExpValidator(QRegExp("[A-Za-z_0-9 <>]{32}"), edtDiscLabel_));
    btnDVDLableTip_ = Named<QToolButton>(burn, "btnDVDLableTip");
    lblBurner_ = Named<QLabel>(burn, "lblBurner");
    cbxBurner_ = Named<QComboBox>(burn, "cbxBurner");
    // The loader fills burners_ and cbxBurner_ together, so a combo index also indexes burners_.
    // On signal_Filled the disc checkbox is checked again against the new list.
    burnerList_ = new CKMBurnerListLoader(burners_, cbxBurner_, this);
    connect(burnerList_, &CKMBurnerListLoader::signal_Filled, this, &VKMOutputSettingPageWidget::slot_CheckEnableDisc);
    btnEject_ = Named<QToolButton>(burn, "btnEject");
    btnRefreshBurner_ = Named<QToolButton>(burn, "btnRefreshBurner");
    lblBurner_->setEnabled(false); // until "Burn to disc" is ticked
    cbxBurner_->setEnabled(false);
    auto* burnLayout = new QVBoxLayout(burn);
    auto* targets = new QHBoxLayout;
    for (QCheckBox* b : {cbxDisc_, cbxISO_, cbxFloder_})
        targets->addWidget(b);
    targets->addStretch(1);
    auto* burnGrid = new QGridLayout;
    burnGrid->addWidget(lblDiscLabel_, 0, 0);
    burnGrid->addWidget(edtDiscLabel_, 0, 1);
    burnGrid->addWidget(btnDVDLableTip_, 0, 2);
    burnGrid->addWidget(lblBurner_, 1, 0);
    burnGrid->addWidget(cbxBurner_, 1, 1);
    burnGrid->addWidget(btnEject_, 1, 2);
    burnGrid->addWidget(btnRefreshBurner_, 1, 3);
    burnGrid->setColumnStretch(1, 1);
    burnLayout->addLayout(targets);
    burnLayout->addLayout(burnGrid);

    auto* settingsLayout = new QVBoxLayout(settings);
    settingsLayout->setContentsMargins(0, 0, 0, 0);
    settingsLayout->setSpacing(2);
    settingsLayout->addLayout(pathRow);
    settingsLayout->addWidget(video);
    settingsLayout->addWidget(burn);

    auto* sizeFrame = Named<QFrame>(this, "frameSize");
    lblOutputSize_ = Named<QLabel>(sizeFrame, "lblOutputSize");
    frameEstimate_ = Named<VKMEstimateBar>(sizeFrame, "frameEstimate");
    btnD5_ = Named<QToolButton>(sizeFrame, "btnD5");
    btnD9_ = Named<QToolButton>(sizeFrame, "btnD9");
    auto* discs = new QButtonGroup(this);
    discs->setObjectName("btnGD5D9");
    for (QToolButton* b : {btnD5_, btnD9_}) {
        b->setCheckable(true);
        discs->addButton(b);
    }
    btnD5_->setChecked(true);
    cbxOutputQuality_ = Named<QComboBox>(sizeFrame, "cbxOutputQuality");
    // The text and the choices above the bar, so the page fits the main
    // window's smallest size.
    auto* sizeLayout = new QVBoxLayout(sizeFrame);
    sizeLayout->setContentsMargins(0, 0, 0, 0);
    sizeLayout->setSpacing(2);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(lblOutputSize_);
    sizeRow->addStretch(1);
    // The two disc buttons touch: they read as one switch.
    auto* discRow = new QHBoxLayout;
    discRow->setSpacing(0);
    discRow->addWidget(btnD5_);
    discRow->addWidget(btnD9_);
    sizeRow->addLayout(discRow);
    sizeRow->addWidget(cbxOutputQuality_);
    auto* barRow = new QHBoxLayout;
    barRow->addStretch(1);
    barRow->addWidget(frameEstimate_);
    barRow->addStretch(1);
    sizeLayout->addLayout(sizeRow);
    sizeLayout->addLayout(barRow);

    auto* control = Named<QFrame>(this, "frameControl");
    lblRatioInfo_ = Named<QLabel>(control, "lblRatioInfo");
    lblPlayBackStart_ = Named<QLabel>(control, "lblPlayBackStart");
    lblPlayBackMode_ = Named<QLabel>(control, "lblPlayBackMode");
    btnOutput_ = Named<QToolButton>(control, "btnOutput");
    auto* controlRow = new QHBoxLayout(control);
    controlRow->setContentsMargins(0, 0, 0, 0);
    auto* summary = new QVBoxLayout;
    summary->addWidget(lblRatioInfo_);
    summary->addWidget(lblPlayBackStart_);
    summary->addWidget(lblPlayBackMode_);
    controlRow->addLayout(summary, 1);
    controlRow->addWidget(btnOutput_);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(6, 4, 6, 4);
    page->setSpacing(2);
    page->addWidget(settings);
    page->addWidget(sizeFrame);
    page->addStretch(1);
    page->addWidget(control);

    // Polls while the page is shown (started in showEvent, stopped in hideEvent) to keep the Start
    // button's enabled state current.
    statusTimer_ = new QTimer(this);
    connect(statusTimer_, &QTimer::timeout, this, &VKMOutputSettingPageWidget::slot_update_status);
    frameEstimate_->setFixedWidth(721);
    frameEstimate_->setMaxSize(14);
    // The ruler starts at the D5 factor, matching btnD5_ being checked.
    frameEstimate_->setRulerScale(discFactor_);
    // Connects each on_<objectName>_<signal> slot of this class to the child with that object
    // name; a widget whose name changes silently loses its slot.
    QMetaObject::connectSlotsByName(this);
    // Made here, before any show, because hideEvent, slot_update_status and on_btnOutput_clicked
    // all use start_ without a null check.
    start_ = new CKMBurnStart(this, {btnOutput_});
    // The first entry becomes current: Low quality until the page is shown.
    KMFillQualityCombo(cbxOutputQuality_, kCustomizeData);
    // Sets all texts and computes the first estimate; without an output manager the summary labels
    // stay empty.
    Retranslate();
}

// The start is deleted first, so the drive list is cleared only once that delete has returned.
VKMOutputSettingPageWidget::~VKMOutputSettingPageWidget()
{
    delete start_; // waits for a drive still being asked
    ClearBurnerList(burners_);
}

// May be null; RefreshBurnerList then leaves the drive list as it is.
void VKMOutputSettingPageWidget::SetBurnnerMgr(AVBased::IBurnnerMgr* manager)
{
    burnnerMgr_ = manager;
}

// Stores the manager first, then mirrors its state into the widgets. Because outputMgr_ is already
// set, each setChecked that changes a button runs its toggled slot, which writes the same value
// back. A standard other than 0 (PAL) or 1 (NTSC), or a channel count other than 1, 2 or 6, leaves
// those buttons as they were.
void VKMOutputSettingPageWidget::SetOutputMgr(CKMOutputMgr* manager)
{
    outputMgr_ = manager;
    if (!manager)
        return;
    const int standard = manager->GetTVStandard();
    if (standard == 0)
        rbtnPAL_->setChecked(true);
    else if (standard == 1)
        rbtnNTSC_->setChecked(true);
    switch (manager->GetAudioChannels()) {
    case 1: rbtnMono_->setChecked(true); break;
    case 2: rbtnStereo_->setChecked(true); break;
    case 6: rbtnFive_->setChecked(true); break;
    default: break;
    }
    // Read all three first: each toggle writes its own flag back.
    const bool disc = manager->IsDiscOutput(), iso = manager->IsISOOutput(), folder = manager->IsFolderOutput();
    cbxDisc_->setChecked(disc);
    cbxISO_->setChecked(iso);
    cbxFloder_->setChecked(folder);
    edtOutputPath_->setText(manager->GetOutputPath());
    // Redone so the summary and the estimate reflect the new manager.
    Retranslate();
}

// On a language switch every text is set again before the base class handles the event.
void VKMOutputSettingPageWidget::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        Retranslate();
    QWidget::changeEvent(e);
}

// Sets every visible text through tr(). The group boxes are stored as QWidget* and cast back to
// QGroupBox for their titles. The method ends by redoing the estimate and summary, because their
// labels also carry translated text.
void VKMOutputSettingPageWidget::Retranslate()
{
    lblOutputPath_->setText(tr("Output path:"));
    btnBrowse_->setToolTip(tr("Browse..."));
    btnOpenPath_->setToolTip(tr("Open path"));
    static_cast<QGroupBox*>(gbVideoSetting_)->setTitle(tr("Video settings"));
    lblStandrad_->setText(tr("Standard:"));
    rbtnPAL_->setText(tr("PAL"));
    rbtnNTSC_->setText(tr("NTSC"));
    lblAudio_->setText(tr("Audio Channels:"));
    rbtnMono_->setText(tr("Mono"));
    rbtnStereo_->setText(tr("Stereo"));
    rbtnFive_->setText(tr("5.1Channels"));
    static_cast<QGroupBox*>(gbBurnOption_)->setTitle(tr("Output settings"));
    cbxDisc_->setText(tr("Burn to disc"));
    cbxISO_->setText(tr("Save as ISO"));
    cbxFloder_->setText(tr("Generate DVD folder"));
    lblBurner_->setText(tr("Burner:"));
    btnEject_->setToolTip(tr("Eject"));
    btnRefreshBurner_->setToolTip(tr("Refresh"));
    lblDiscLabel_->setText(tr("Disc Label:"));
    btnDVDLableTip_->setToolTip(tr("DVD disc Label only accept A-Z,a-z,0-9 or angular brackets"));
    btnOutput_->setText(tr("Start"));
    btnD5_->setToolTip(tr("Single layer DVD (4.7 GB)"));
    btnD9_->setToolTip(tr("Dual layer DVD (8.5 GB)"));
    KMRetranslateQualityCombo(cbxOutputQuality_, kCustomizeData);
    UpdateEstimate();
    UpdateSummary();
}

// The menu page changes ratio and playback while this page is hidden: the
// summary is read again each time the page is shown.
void VKMOutputSettingPageWidget::UpdateSummary()
{
    // Without a manager the three labels keep whatever text they had.
    if (!outputMgr_)
        return;
    // Any nonzero ratio shows 16:9; zero shows 4:3.
    lblRatioInfo_->setText(tr("DVD Screen Ratio") + ":  " +
                           (outputMgr_->GetDVDRatio() != 0 ? QStringLiteral("16:9") : QStringLiteral("4:3")));
    // Zero means Main Menu; any other value means First title.
    lblPlayBackStart_->setText(
        tr("Playback Start from: %1").arg(outputMgr_->GetPlaybackStart() == 0 ? tr("Main Menu") : tr("First title")));
    QString mode = tr("Playback Mode: ");
    // Modes 0 to 3 have a text; any other value leaves only the prefix on the label.
    switch (outputMgr_->GetPlayMode()) {
    case 0: mode += tr("Play single title"); break;
    case 1: mode += tr("Play all titles sequentially"); break;
    case 2: mode += tr("Play all titles in a continuous loop"); break;
    case 3: mode += tr("PlayBack and loop single title"); break;
    default: break;
    }
    lblPlayBackMode_->setText(mode);
}

// The two times are passed by reference, so receivers must fill them before emit returns, as a
// direct connection does. Source and menu seconds are added, for example 3600 + 60 = 3660 s. That
// sum is turned into bytes at quality_. The label then shows that size against discFactor_.
void VKMOutputSettingPageWidget::UpdateEstimate()
{
    CBaseTime source, menu;
    emit signal_QuerySourceDuration(source);
    emit signal_QueryMenuDuration(menu);
    estimate_ = KMEstimateBytes(source.GetSeconds() + menu.GetSeconds(), quality_);
    frameEstimate_->setEstimatedSize(estimate_);
    lblOutputSize_->setText(tr("Estimated size: ") + KMEstimateText(estimate_, discFactor_));
}

// The one factor feeds both the bar's ruler and the size text: 0.5 for D5, 1.0 for D9.
void VKMOutputSettingPageWidget::SetDiscFactor(double factor)
{
    discFactor_ = factor;
    frameEstimate_->setRulerScale(factor);
    UpdateEstimate();
}

// Runs on check and on uncheck; the manager is told of a single-layer disc only when D5 ends up
// checked.
void VKMOutputSettingPageWidget::on_btnD5_toggled(bool)
{
    SetDiscFactor(0.5);
    if (outputMgr_ && btnD5_->isChecked())
        outputMgr_->SetDualLayerDisc(false);
}

// Same as on_btnD5_toggled, for a dual-layer disc.
void VKMOutputSettingPageWidget::on_btnD9_toggled(bool)
{
    SetDiscFactor(1.0);
    if (outputMgr_ && btnD9_->isChecked())
        outputMgr_->SetDualLayerDisc(true);
}

// The estimate is redone only when KMTakeQualityEntry reports that it took the entry into
// quality_.
void VKMOutputSettingPageWidget::on_cbxOutputQuality_currentIndexChanged(int index)
{
    if (KMTakeQualityEntry(cbxOutputQuality_, index, quality_, outputMgr_))
        UpdateEstimate();
}

// activated fires on every user pick, even of the current entry, so choosing Customize again
// reopens KMAskCustomQuality. Other entries are left to currentIndexChanged.
void VKMOutputSettingPageWidget::on_cbxOutputQuality_activated(int index)
{
    if (index < 0 || cbxOutputQuality_->itemData(index).toInt() != kCustomizeData)
        return;
    KMAskCustomQuality(cbxOutputQuality_, quality_, kCustomizeData);
}

// A burner error is shown as a warning, and the rest of the show goes on. The status timer starts
// even without a manager. Summary, quality, disc size and estimate are redone only when a manager
// is set.
void VKMOutputSettingPageWidget::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    try {
        RefreshBurnerList();
    } catch (CBaseException& ex) {
        KMWarn(this, QString::fromStdString(ex.message()));
    }
    statusTimer_->start(100);
    if (!outputMgr_)
        return;
    UpdateSummary();
    // The quality entry is chosen from the rate stored in the manager, as returned by
    // KMCheckStoredQuality.
    const int rate = KMCheckStoredQuality(outputMgr_);
    KMSelectQualityEntry(cbxOutputQuality_, rate, kCustomizeData);
    // The disc may have been switched under the estimate.
    (outputMgr_->IsDualLayerDisc() ? btnD9_ : btnD5_)->setChecked(true);
    // Titles and clips change while the page is hidden; the durations are
    // the project's own numbers, no medium is read for them.
    UpdateEstimate();
}

// Stops the polling. A start still waiting for its drive check is dropped, and the Start button is
// recomputed at once, since the timer no longer will.
void VKMOutputSettingPageWidget::hideEvent(QHideEvent* e)
{
    statusTimer_->stop();
    if (start_->IsStarting()) { // the drive check of a start is dropped
        start_->Drop();
        slot_update_status();
    }
    QWidget::hideEvent(e);
}

// Enabled only when no start is pending and at least one target is ticked: ISO alone enables it,
// no target disables it.
void VKMOutputSettingPageWidget::slot_update_status()
{
    btnOutput_->setEnabled(!start_->IsStarting() && (cbxDisc_->isChecked() || cbxISO_->isChecked() || cbxFloder_->isChecked()));
}

// Without a burner manager the list is not reloaded, but the disc box is still checked against the
// present list. Exceptions from Load go to the callers, which catch CBaseException.
void VKMOutputSettingPageWidget::RefreshBurnerList()
{
    if (burnnerMgr_)
        burnerList_->Load(burnnerMgr_);
    slot_CheckEnableDisc();
}

// With no drive the disc box is disabled and unticked. If it was ticked, the untick runs
// on_cbxDisc_toggled(false), which disables the burner combo and clears the disc target in the
// manager.
void VKMOutputSettingPageWidget::slot_CheckEnableDisc()
{
    const bool drives = !burners_.empty();
    cbxDisc_->setEnabled(drives);
    if (!drives)
        cbxDisc_->setChecked(false);
}

void VKMOutputSettingPageWidget::slot_BurnDeviceChanged(AVBased::IDevice* device, AVBased::DeviceChangeType type)
{
    // Runs on the monitor thread: the change and the enabling both happen
    // on the GUI thread, in this order, and only while the page is shown
    // (visibility is read there, not here).
    KMPostBurnerChange(this, device, type, &burners_, cbxBurner_, true);
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (isVisible())
                slot_CheckEnableDisc();
        },
        Qt::QueuedConnection);
}

// Same handling as the show-time refresh: a CBaseException becomes a warning.
void VKMOutputSettingPageWidget::on_btnRefreshBurner_clicked()
{
    try {
        RefreshBurnerList();
    } catch (CBaseException& e) {
        KMWarn(this, QString::fromStdString(e.message()));
    }
}

// Ejects the drive at the burner combo's current index.
void VKMOutputSettingPageWidget::on_btnEject_clicked()
{
    KMEjectLater(KMPickFromList(burners_, cbxBurner_->currentIndex()));
}

// Index -1 (empty combo) or any index past the list is ignored. Otherwise the drive at the same
// index in burners_ becomes the manager's burner, by its UTF-8 path.
void VKMOutputSettingPageWidget::on_cbxBurner_currentIndexChanged(int index)
{
    if (outputMgr_ && index >= 0 && index < static_cast<int>(burners_.size()))
        outputMgr_->SetBurner(QString::fromUtf8(burners_[index]->GetPath()));
}

// Codes 0 (PAL) and 1 (NTSC) match those read in SetOutputMgr; only the newly checked button
// writes.
void VKMOutputSettingPageWidget::on_rbtnPAL_toggled(bool on)
{
    if (on && outputMgr_)
        outputMgr_->SetTVStandard(0);
}

void VKMOutputSettingPageWidget::on_rbtnNTSC_toggled(bool on)
{
    if (on && outputMgr_)
        outputMgr_->SetTVStandard(1);
}

// Channel counts 1, 2 and 6 match those read in SetOutputMgr.
void VKMOutputSettingPageWidget::on_rbtnMono_toggled(bool on)
{
    if (on && outputMgr_)
        outputMgr_->SetAudioChannels(1);
}

void VKMOutputSettingPageWidget::on_rbtnStereo_toggled(bool on)
{
    if (on && outputMgr_)
        outputMgr_->SetAudioChannels(2);
}

void VKMOutputSettingPageWidget::on_rbtnFive_toggled(bool on)
{
    if (on && outputMgr_)
        outputMgr_->SetAudioChannels(6);
}

void VKMOutputSettingPageWidget::on_cbxDisc_toggled(bool on)
{
    // The burner only matters to a disc target.
    lblBurner_->setEnabled(on);
    cbxBurner_->setEnabled(on);
    // Written at once; PrepareOutput later replaces it with the box's enabled-and-ticked state.
    if (outputMgr_)
        outputMgr_->SetDiscOutput(on);
}

// Written at once; FinishPrepare writes it again from the box before a build.
void VKMOutputSettingPageWidget::on_cbxISO_toggled(bool on)
{
    if (outputMgr_)
        outputMgr_->SetISOOutput(on);
}

void VKMOutputSettingPageWidget::on_cbxFloder_toggled(bool on)
{
    if (outputMgr_)
        outputMgr_->SetFolderOutput(on);
}

// An empty result leaves everything unchanged. Otherwise the path is stored with native separators
// in both the manager and the read-only field.
void VKMOutputSettingPageWidget::on_btnBrowse_clicked()
{
    const QString folder = CUiSeam::getExistingDirectory(this, tr("Select a DVD Floder"), edtOutputPath_->text());
    if (folder.isEmpty())
        return;
    const QString path = QDir::toNativeSeparators(folder);
    if (outputMgr_)
        outputMgr_->SetOutputPath(path);
    edtOutputPath_->setText(path);
}

// If OpenPathInExplorer reports failure, VShowOpenFailed names the folder.
void VKMOutputSettingPageWidget::on_btnOpenPath_clicked()
{
    const QString folder = QDir::toNativeSeparators(edtOutputPath_->text());
    if (!OpenPathInExplorer(folder, QString()))
        VShowOpenFailed(this, folder);
}

// Shows the tooltip on click at the button's top-left corner, not only on hover.
void VKMOutputSettingPageWidget::on_btnDVDLableTip_clicked()
{
    QToolTip::showText(btnDVDLableTip_->mapToGlobal(QPoint(0, 0)), btnDVDLableTip_->toolTip(), btnDVDLableTip_);
}

void VKMOutputSettingPageWidget::Warn(const QString& text)
{
    KMWarn(this, text);
}

// Warning box with Yes and No, where yesDefault picks the default button; only an exec() result of
// 1 counts as yes.
bool VKMOutputSettingPageWidget::AskYesNo(const QString& text, bool yesDefault)
{
    VRichMessageBox box(this, QDialogButtonBox::Yes | QDialogButtonBox::No, VRichMessageBox::Warning,
                        VRichMessageBox::Caption);
    box.setDefaultButton(yesDefault ? QDialogButtonBox::Yes : QDialogButtonBox::No);
    box.setText(text);
    return box.exec() == 1;
}

// Recomputes the estimate and asks, defaulting to No, when it exceeds kDvd9Bytes. Then it checks
// free space on the manager's output path. An ISO target needs twice the estimate: 3 GB estimated
// with ISO gives 6 GB needed, and with 5 GB free the warning asks for 1 GB more. Needed must be
// strictly below free. A negative free value counts as zero in the shortfall.
bool VKMOutputSettingPageWidget::CheckOutputSize()
{
    UpdateEstimate();
    if (estimate_ > kDvd9Bytes &&
        !AskYesNo(tr("Estimate output size larger than the DVD9 standard ,may result in output invalid DVD "
                     "structure or burn disc failure.\nAre you sure to continue?"),
                  false))
        return false;
    const qint64 needed = cbxISO_->isChecked() ? estimate_ * 2 : estimate_;
    const QByteArray path = outputMgr_->GetOutputPath().toUtf8();
    const qint64 free = GetDiskFreeSpace(path.constData());
    if (needed < free)
        return true;
    Warn(tr("The remaining space of the disk is not enough, you need %1 more freespace to complete the "
            "output.\nPlease clean the disk or change output path.")
             .arg(FormatDiscSize(static_cast<uint64_t>(needed - qMax<qint64>(free, 0)))));
    return false;
}

// A null drive fails. The estimate must be strictly below the disc capacity; for example, 5 GB
// against a 4.7 GB disc asks the user, default No, and the answer is the result. A negative
// capacity is shown as zero.
bool VKMOutputSettingPageWidget::CheckDiscSpace(AVBased::IDevice* drive)
{
    if (!drive)
        return false;
    const qint64 capacity = static_cast<qint64>(drive->GetDiscCapacity());
    UpdateEstimate();
    if (estimate_ < capacity)
        return true;
    return AskYesNo(tr("Insufficient disc space.\nEstimated output size:%1,disc size:%2\nAre you sure to continue?")
                        .arg(FormatDiscSize(static_cast<uint64_t>(estimate_)),
                             FormatDiscSize(static_cast<uint64_t>(qMax<qint64>(capacity, 0)))),
                    false);
}

// Everything before the drive check; the check, when the disc is a target,
// follows without the window waiting for the drive (StartOutput).
bool VKMOutputSettingPageWidget::PrepareOutput()
{
    // Checks run in this order and stop at the first failure with a warning: empty path, a folder
    // name that is not UTF-8, a folder that neither exists nor can be made, and a folder that
    // cannot be written.
    const QString path = QDir::toNativeSeparators(edtOutputPath_->text());
    if (path.isEmpty()) {
        Warn(tr("Output Path provided does not exist."));
        return false;
    }
    // Made as typed, such a name would make another folder, with U+FFFD in
    // its name, and the output would go there.
    const QString badName = FirstNonUtf8Part(path);
    if (!badName.isEmpty()) {
        Warn(tr("The output folder cannot be used: the name of the folder %1 is not valid UTF-8 text. Rename it "
                "or choose another output folder.")
                 .arg(badName));
        return false;
    }
    // The folder offered on a new account (under the videos folder) is made
    // when it is first needed.
    if (!QFileInfo(path).isDir() && !QDir().mkpath(path)) {
        Warn(tr("The output folder %1 could not be created.").arg(path));
        return false;
    }
    if (!IsDirWritable(path.toUtf8().constData())) {
        Warn(tr("Output Path provided is not writable."));
        return false;
    }
    // Stored before the size check, because CheckOutputSize reads free space from the manager's
    // path.
    outputMgr_->SetOutputPath(path);
    if (!CheckOutputSize())
        return false;
    // A disc target counts only when its box is both enabled (a drive was found) and ticked.
    outputMgr_->SetDiscOutput(cbxDisc_->isEnabled() && cbxDisc_->isChecked());
    return true;
}

// The drive's write speed is stored, then its path as the burner; the only caller passes a drive
// it has checked for null.
void VKMOutputSettingPageWidget::UseBurner(AVBased::IDevice* drive)
{
    outputMgr_->SetBurnSpeed(GetDeviceWriteSpeed(drive));
    outputMgr_->SetBurner(QString::fromUtf8(drive->GetPath()));
}

// Writes the widgets' state to the manager once more. With neither PAL nor NTSC checked this gives
// 1, and with neither Mono nor Stereo it gives 6. The disc label is written only here.
void VKMOutputSettingPageWidget::FinishPrepare()
{
    outputMgr_->SetTVStandard(rbtnPAL_->isChecked() ? 0 : 1);
    outputMgr_->SetAudioChannels(rbtnMono_->isChecked() ? 1 : rbtnStereo_->isChecked() ? 2 : 6);
    outputMgr_->SetISOOutput(cbxISO_->isChecked());
    outputMgr_->SetFolderOutput(cbxFloder_->isChecked());
    outputMgr_->SetDVDLabel(edtDiscLabel_->text());
}

// Ends the pending start and refreshes the Start button at once.
void VKMOutputSettingPageWidget::EndStart()
{
    start_->End();
    slot_update_status();
}

void VKMOutputSettingPageWidget::ShowBuildError(const QString& message)
{
    Warn(tr("The DVD project could not be built.") + "\n" + message);
}

// Checks come before any work: a missing manager, chapter pages, missing files, then texts no font
// can draw (default No). With a source manager, changed sources are reread asynchronously under a
// start token. The callback acts only while that start is current: it ends the start, then goes on
// to StartWithSourcesAsTheyAre. Anything thrown there is caught as text, the start is ended and
// the error shown.
void VKMOutputSettingPageWidget::StartOutput()
{
    if (!outputMgr_)
        return Warn(tr("The output could not be prepared."));
    // Chapter pages an edit of their title left behind are made again
    // first: their buttons would name chapters and pictures that are gone.
    outputMgr_->BringChapterPagesInStep();
    // Every missing file named at once, before any encode or erase.
    const QStringList missing = outputMgr_->MissingFiles();
    if (!missing.isEmpty())
        return WarnMissing(missing);
    // A character no font has is burnt as an empty box, for good.
    const QStringList undrawable = outputMgr_->UndrawableTexts();
    if (!undrawable.isEmpty() &&
        !AskYesNo(tr("No installed font can draw some characters of these texts; on the disc they would show "
                     "as empty boxes:\n%1\nChange the texts, or install a font that has these characters "
                     "(fonts-noto-core and fonts-noto-cjk cover most scripts). Output anyway?")
                      .arg(undrawable.join("\n")),
                  false))
        return;
    if (!sources_)
        return StartWithSourcesAsTheyAre();
    // A source replaced since it was read (same name, other length and
    // picture) is read again first, away from this thread.
    const unsigned run = start_->Begin();
    sources_->ReadChangedSources([this, run](const QStringList& unreadable) {
        if (!start_->IsCurrent(run))
            return;
        // Ended before going on, since StartWithSourcesAsTheyAre may begin a start of its own for
        // the drive check.
        EndStart();
        if (!unreadable.isEmpty())
            return Warn(tr("These files of the project were replaced and can no longer be read:\n%1\nPut them "
                           "back or remove them from the project, then start again.")
                            .arg(unreadable.join("\n")));
        const QString error = CKMDriveWork::CatchText([this] { StartWithSourcesAsTheyAre(); });
        if (!error.isEmpty()) {
            EndStart();
            ShowBuildError(error);
        }
    });
}

// Without a disc target the output is built at once. With one, a new start is begun and the drive
// check is set on it. The callback returns unless that start is current, then ends it. It shows an
// error, or returns quietly when the drive is not ready; otherwise it takes the combo's drive and
// builds. When no drive is at the current index, it ends with no output and no message.
void VKMOutputSettingPageWidget::StartWithSourcesAsTheyAre()
{
    if (!PrepareOutput())
        return;
    if (!outputMgr_->IsDiscOutput()) {
        FinishPrepare();
        return BuildAndStart();
    }
    const unsigned run = start_->Begin();
    start_->SetCheck(KMCheckBurnerReady(this, burnnerMgr_, burners_, cbxBurner_, QString(),
                                [this, run](bool ready, const QString& error) {
                                    if (!start_->IsCurrent(run))
                                        return;
                                    EndStart();
                                    if (!error.isEmpty())
                                        return ShowBuildError(error);
                                    if (!ready)
                                        return;
                                    const QString failure = CKMDriveWork::CatchText([this] {
                                        AVBased::IDevice* drive = KMPickFromList(burners_, cbxBurner_->currentIndex());
                                        if (!drive)
                                            return;
                                        UseBurner(drive);
                                        FinishPrepare();
                                        BuildAndStart();
                                    });
                                    if (!failure.isEmpty())
                                        ShowBuildError(failure);
                                }));
}

// All missing files go in one warning, one per line.
void VKMOutputSettingPageWidget::WarnMissing(const QStringList& files)
{
    Warn(tr("These files of the project are missing:\n%1\nPut them back or remove them from the project, then "
            "start again.")
             .arg(files.join("\n")));
}

// HoldNeededFiles fills held and returns the files it could not hold; any such file stops the
// start. held lives until this function returns, which is after the emit.
void VKMOutputSettingPageWidget::BuildAndStart()
{
    // Every file the output reads is held open from here to its end: a
    // source renamed or removed while the output runs still reaches the disc
    // as it was checked, instead of leaving an empty frame on a menu.
    KalvoBased::CHeldFiles held;
    const QStringList gone = outputMgr_->HoldNeededFiles(&held);
    if (!gone.isEmpty())
        return WarnMissing(gone);
    outputMgr_->BuildProject();
    const QString project = outputMgr_->GetProjectXmlPath();
    // A start only with a project the build really wrote.
    if (project.isEmpty() || !QFileInfo(project).isFile())
        return Warn(tr("The DVD project could not be built."));
    // The output reads the menu pages' files until it ends (the signal
    // returns then): no page is rebuilt under it.
    struct Hold {
        CKMMenuMgr* menus;
        explicit Hold(CKMMenuMgr* m) : menus(m)
        {
            if (menus)
                menus->HoldPages();
        }
        ~Hold()
        {
            if (menus)
                menus->ReleasePages();
        }
    } hold(outputMgr_->GetMenuMgr());
    // Arguments in order: project file, profile, disc flag, ISO flag, burner path.
    emit signal_StartOutputProject(project, profile_, outputMgr_->IsDiscOutput(), outputMgr_->IsISOOutput(),
                                   outputMgr_->GetBurner());
    // The output has ended. One that failed on a source cut or replaced
    // while it ran leaves that file read again, so its row in the source
    // list says so at once, not only when a Preview reads it.
    if (sources_)
        sources_->ReadChangedSources([](const QStringList&) {});
}

void VKMOutputSettingPageWidget::on_btnOutput_clicked()
{
    if (start_->IsStarting())
        return; // a second click while the drive is checked
    // Whatever the checks or the build throw, the page stays and says why.
    const QString error = CKMDriveWork::CatchText([this] { StartOutput(); });
    // CatchText returns empty when nothing was thrown; otherwise the pending start is ended before
    // the error is shown.
    if (!error.isEmpty()) {
        EndStart();
        ShowBuildError(error);
    }
}
