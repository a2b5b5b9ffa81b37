/*
 * Runs the Quick Burn dialog, where the user picks a DVD folder with a disc label, or an ISO
 * image, and a burner. Burn starts a chain of steps that moves slow work off the GUI thread.
 * burn() checks the entries and measures the source off-thread. sourceSized() applies the DVD 9
 * limit and runs the burner readiness check. makeJob() builds the job off-thread, asks before
 * erasing a non-blank disc, fills the task info and emits the job. CKMBurnStart numbers each run,
 * and every callback checks IsCurrent(run) so that late results from a dropped start are ignored.
 * Any failure goes through endStart(), which ends the start and warns while the dialog stays open.
 */
#include "VKMBurnSettingDlg.h"

#include "CUiSeam.h"
#include "cappsetting.h"
#include "CKMBurnStart.h"
#include "km_burn_setting_utility.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegExpValidator>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr const char* kSource = "vkmburnsettingdlg";

// Creates a W owned by its Qt parent and gives it an object name; connectSlotsByName matches these
// names against the on_<name>_<signal> slots.
template <typename W>
W* Named(QWidget* parent, const char* name)
{
    auto* w = new W(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}
} // namespace

VKMBurnSettingDlg::VKMBurnSettingDlg(QWidget* parent)
    : VBaseDialog(parent), taskInfo_(new KMBurnTaskInfo)
{
    setObjectName("VKMBurnSettingDlg");
    QWidget* c = clientArea();
    btnNotice_ = Named<QPushButton>(c, "btnNotice");
    lblNotice_ = Named<QLabel>(c, "lblNotice");
    rbtnDVDFloder_ = Named<QRadioButton>(c, "rbtnDVDFloder");
    edtDVDFloder_ = Named<QLineEdit>(c, "edtDVDFloder");
    btnBrowseFloder_ = Named<QPushButton>(c, "btnBrowseFloder");
    lblDiscLabel_ = Named<QLabel>(c, "lblDiscLabel");
    edtDiscLabel_ = Named<QLineEdit>(c, "edtDiscLabel");
    btnDVDLableTip_ = Named<QPushButton>(c, "btnDVDLableTip");
    rbtnISO_ = Named<QRadioButton>(c, "rbtnISO");
    edtISO_ = Named<QLineEdit>(c, "edtISO");
    btnBrowseISO_ = Named<QPushButton>(c, "btnBrowseISO");
    lblBurner_ = Named<QLabel>(c, "lblBurner");
    cbxBurner_ = Named<QComboBox>(c, "cbxBurner");
    btnRefreshBurner_ = Named<QPushButton>(c, "btnRefreshBurner");
    btnEject_ = Named<QPushButton>(c, "btnEject");
    btnBurn_ = Named<QPushButton>(c, "btnBurn");

    btnNotice_->setFlat(true);
    btnNotice_->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    btnDVDLableTip_->setFlat(true);
    btnDVDLableTip_->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    edtDiscLabel_->setValidator(new QRegExpValidator(QRegExp("[A-Za-z_0-9 <>]{32}"), edtDiscLabel_));
    edtDiscLabel_->setText("My DVD");
    rbtnDVDFloder_->setChecked(true);
    cbxBurner_->setMinimumWidth(260);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(16, 12, 16, 12);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(10);
    auto* notice = new QHBoxLayout;
    notice->addWidget(btnNotice_);
    notice->addWidget(lblNotice_, 1);
    grid->addLayout(notice, 0, 0, 1, 4);
    grid->addWidget(rbtnDVDFloder_, 1, 0);
    grid->addWidget(edtDVDFloder_, 1, 1, 1, 2);
    grid->addWidget(btnBrowseFloder_, 1, 3);
    grid->addWidget(lblDiscLabel_, 2, 0, Qt::AlignRight);
    grid->addWidget(edtDiscLabel_, 2, 1, 1, 2);
    grid->addWidget(btnDVDLableTip_, 2, 3, Qt::AlignLeft);
    grid->addWidget(rbtnISO_, 3, 0);
    grid->addWidget(edtISO_, 3, 1, 1, 2);
    grid->addWidget(btnBrowseISO_, 3, 3);
    grid->addWidget(lblBurner_, 4, 0, Qt::AlignRight);
    grid->addWidget(cbxBurner_, 4, 1);
    grid->addWidget(btnRefreshBurner_, 4, 2);
    grid->addWidget(btnEject_, 4, 3);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnBurn_);
    grid->addLayout(bottom, 5, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    setClientLayout(grid);
    setMinMaxButtonsHidden(true);
    retranslateUi();
    // This must run after every widget is named, because it connects slots such as
    // on_btnBurn_clicked by those object names.
    QMetaObject::connectSlotsByName(this);
    // Created only after the buttons it is given exist. The error handler ends only a start that
    // is still running, so an error arriving after a drop or an end shows nothing.
    start_ = new CKMBurnStart(this, {btnBurn_, btnRefreshBurner_});
    start_->Work()->SetErrorHandler([this](const QString& text) {
        if (start_->IsStarting())
            endStart(text);
    });
}

VKMBurnSettingDlg::~VKMBurnSettingDlg()
{
    // The start first: it waits for drive work and drops a job on its way.
    delete start_;
    ClearBurnerList(burners_);
}

bool VKMBurnSettingDlg::IsStarting() const { return start_->IsStarting(); }

void VKMBurnSettingDlg::retranslateUi()
{
    setWindowTitle(tr("Quick Burn"));
    lblNotice_->setText(tr("Please select a valid DVD folder or ISO image file"));
    rbtnDVDFloder_->setText(tr("From DVD folder"));
    btnBrowseFloder_->setText(tr("Browse..."));
    lblDiscLabel_->setText(tr("Disc Label:"));
    btnDVDLableTip_->setToolTip(tr("DVD disc Label only accept A-Z,a-z,0-9 or angular brackets"));
    rbtnISO_->setText(tr("From ISO file"));
    btnBrowseISO_->setText(tr("Browse..."));
    lblBurner_->setText(tr("Burner:"));
    btnRefreshBurner_->setText(tr("Refresh"));
    btnEject_->setText(tr("Eject"));
    btnBurn_->setText(tr("Burn"));
}

void VKMBurnSettingDlg::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        retranslateUi();
    VBaseDialog::changeEvent(e);
}

void VKMBurnSettingDlg::SetBurnnerMgr(AVBased::IBurnnerMgr* manager)
{
    burnnerMgr_ = manager;
    // The device lock is fetched once with the manager. A null manager clears both, and
    // refreshBurners then does nothing.
    deviceLock_ = manager ? manager->GetDeviceLock() : nullptr;
}

void VKMBurnSettingDlg::showEvent(QShowEvent* e)
{
    VBaseDialog::showEvent(e);
    // Every show reloads the burner list, so drives that changed while the dialog was hidden
    // appear.
    refreshBurners();
}

void VKMBurnSettingDlg::hideEvent(QHideEvent* e)
{
    // Closed while a burn starts: the start is dropped (a job already made
    // is released when its result arrives).
    start_->Drop();
    VBaseDialog::hideEvent(e);
}

void VKMBurnSettingDlg::endStart(const QString& message, const QString& details)
{
    start_->End();
    if (!message.isEmpty())
        KMWarn(this, message, details);
}

void VKMBurnSettingDlg::refreshBurners()
{
    // With no manager, or when the load returns false, the combo keeps its old entries.
    if (!burnnerMgr_ || !KMLoadBurnersLocked(this, deviceLock_, burnnerMgr_, burners_))
        return;
    // The slot is disconnected while the combo is refilled, so index changes caused by refilling
    // do not reach it; it is reconnected afterwards.
    disconnect(cbxBurner_, SIGNAL(currentIndexChanged(int)), this, SLOT(on_cbxBurner_currentIndexChanged(int)));
    FillBurnerCombo(burners_, cbxBurner_);
    connect(cbxBurner_, SIGNAL(currentIndexChanged(int)), this, SLOT(on_cbxBurner_currentIndexChanged(int)));
}

void VKMBurnSettingDlg::on_rbtnDVDFloder_clicked()
{
    // Choosing the folder option while its path is empty opens the folder browser at once; the ISO
    // option below does the same with its file browser.
    if (edtDVDFloder_->text().isEmpty())
        on_btnBrowseFloder_clicked();
}

void VKMBurnSettingDlg::on_rbtnISO_clicked()
{
    if (edtISO_->text().isEmpty())
        on_btnBrowseISO_clicked();
}

void VKMBurnSettingDlg::on_btnBrowseFloder_clicked()
{
    // The first browse starts in the home directory from the app settings; later browses start
    // where the last pick was.
    if (lastBrowseFolder_.isEmpty())
        lastBrowseFolder_ = CAppSetting::instance()->getHomeDir(false);
    const QString folder = CUiSeam::getExistingDirectory(this, tr("Select a DVD Floder"), lastBrowseFolder_);
    if (folder.isEmpty())
        return;
    edtDVDFloder_->setText(folder);
    rbtnDVDFloder_->setChecked(true);
    // Remembers the parent of the pick in native separators; for example, picking C:/Videos/DVD on
    // Windows stores C:\Videos as the next start.
    lastBrowseFolder_ = QDir::toNativeSeparators(QFileInfo(folder).absolutePath());
}

void VKMBurnSettingDlg::on_btnBrowseISO_clicked()
{
    if (lastBrowseFolder_.isEmpty())
        lastBrowseFolder_ = CAppSetting::instance()->getHomeDir(false);
    const QString file = CUiSeam::getOpenFileName(this, tr("Select a ISO File"), lastBrowseFolder_,
                                                  tr("ISO file(*.iso)"));
    if (file.isEmpty())
        return;
    edtISO_->setText(file);
    rbtnISO_->setChecked(true);
    lastBrowseFolder_ = QDir::toNativeSeparators(QFileInfo(file).absolutePath());
}

void VKMBurnSettingDlg::on_btnRefreshBurner_clicked()
{
    // Only CBaseException is caught and shown as a warning; other exceptions pass on to the
    // caller.
    try {
        refreshBurners();
    } catch (CBaseException& e) {
        KMWarn(this, QString::fromStdString(e.message()));
    }
}

void VKMBurnSettingDlg::on_btnEject_clicked()
{
    // Index -1 means no burner is selected, so there is nothing to eject.
    if (cbxBurner_->currentIndex() < 0)
        return;
    KMEjectLater(KMPickFromList(burners_, cbxBurner_->currentIndex()));
}

void VKMBurnSettingDlg::on_btnDVDLableTip_clicked()
{
    // Shows the tooltip at once, just below the button's bottom-left corner, instead of waiting
    // for a hover.
    QToolTip::showText(btnDVDLableTip_->mapToGlobal(QPoint(0, btnDVDLableTip_->height())),
                       btnDVDLableTip_->toolTip(), btnDVDLableTip_);
}

void VKMBurnSettingDlg::on_cbxBurner_currentIndexChanged(int) {}

void VKMBurnSettingDlg::slot_BurnDeviceChanged(AVBased::IDevice* device, AVBased::DeviceChangeType type)
{
    KMPostBurnerChange(this, device, type, &burners_, cbxBurner_, true);
}

bool VKMBurnSettingDlg::checkDvd9Limit(int sourceKind, int64_t size)
{
    // A negative size refuses the burn without a message here. Sizes up to kKMDvd9Limit pass, and
    // a larger size is refused with a warning naming the source kind and its formatted size.
    if (size < 0)
        return false;
    if (size <= kKMDvd9Limit)
        return true;
    const QString kind = KMBurnSourceKindText(sourceKind);
    KMWarn(this, tr("Invalid %1\n%1 size:%2,larger than DVD 9 standard.")
                     .arg(kind, FormatDiscSize(static_cast<uint64_t>(size))));
    return false;
}

bool VKMBurnSettingDlg::CheckDiscSpace(AVBased::IDevice* drive)
{
    // Uses the kind and size stored by sourceSized, so it answers only for the burn currently
    // being checked.
    return KMCheckSourceFits(this, drive, checkKind_, checkSize_);
}

void VKMBurnSettingDlg::on_btnBurn_clicked()
{
    if (start_->IsStarting())
        return; // a second click while the burn starts
    // Whatever fails, the dialog stays open with its entries and says why.
    const QString error = CKMDriveWork::CatchText([this] { burn(); });
    // An empty text means burn() either started the work or already returned after its own
    // warning.
    if (!error.isEmpty())
        endStart(error);
}

void VKMBurnSettingDlg::burn()
{
    // Throws instead of warning; on_btnBurn_clicked catches the throw and shows its text through
    // endStart.
    if (!burnnerMgr_)
        KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
    Source source;
    if (rbtnDVDFloder_->isChecked()) {
        source.folder = QString::fromUtf8(edtDVDFloder_->text().toUtf8());
        // Each failed entry check warns and returns before Begin, so no start is opened and
        // IsStarting stays false.
        if (source.folder.isEmpty() || !QFileInfo(source.folder).isDir())
            return KMWarn(this, tr("Please select a valid DVD floder"));
        source.label = edtDiscLabel_->text();
        if (source.label.isEmpty())
            return KMWarn(this, tr("DVD label can not be empty"));
        source.type = AVBased::BURN_FOLDER;
    } else if (rbtnISO_->isChecked()) {
        source.image = edtISO_->text();
        if (!QFileInfo(source.image).isFile())
            return KMWarn(this, tr("Please select a valid ISO File"));
        source.type = AVBased::BURN_IMAGE;
        // kind stays 0 for a folder and is 1 for an image. It is passed to the size measure and to
        // the DVD 9 warning text.
        source.kind = 1;
    } else {
        // With neither option checked, Burn does nothing.
        return;
    }
    // Begin opens a new run and returns its number. Each callback compares that number through
    // IsCurrent, so results from a dropped or older start are ignored.
    const unsigned run = start_->Begin();
    // A folder's size means walking its whole tree.
    start_->Work()->Run<int64_t>([source] { return KMBurnSourceSize(source.kind, source.folder, source.image); },
                        [this, source, run](int64_t& size) {
                            if (start_->IsCurrent(run))
                                sourceSized(source, size);
                        });
}

void VKMBurnSettingDlg::sourceSized(const Source& source, int64_t size)
{
    // Stored before the limit check so that CheckDiscSpace, called during the readiness check,
    // sees this source.
    checkKind_ = source.kind;
    checkSize_ = size;
    if (!checkDvd9Limit(source.kind, size))
        return endStart();
    // The run was begun in burn(); Current reads its number again for the readiness callback.
    const unsigned run = start_->Current();
    // The start keeps the pending check. Its callback ends the start when the drive is not ready
    // or an error text arrives; otherwise it builds the job and turns any exception into a
    // warning.
    start_->SetCheck(KMCheckBurnerReady(this, burnnerMgr_, burners_, cbxBurner_, QString(),
                                [this, source, run](bool ready, const QString& error) {
                                    if (!start_->IsCurrent(run))
                                        return;
                                    if (!ready || !error.isEmpty())
                                        return endStart(error);
                                    const QString failure = CKMDriveWork::CatchText([&] { makeJob(source); });
                                    if (!failure.isEmpty())
                                        endStart(failure);
                                },
                                false)); // the disc is asked about once the job took the source
}

bool VKMBurnSettingDlg::mayErase(const QString& burnerPath)
{
    // Finds the chosen drive by comparing path bytes. A drive no longer in the list, or a blank
    // disc, needs no question.
    const QByteArray path = burnerPath.toUtf8();
    const auto it = std::find_if(burners_.begin(), burners_.end(), [&](AVBased::IDevice* d) {
        return d && qstrcmp(d->GetPath(), path.constData()) == 0;
    });
    if (it == burners_.end() || (*it)->IsDiscBlank())
        return true;
    // Otherwise asks with Yes and No buttons, No being the default; only a result of 1 counts as
    // permission.
    return KMAskBurnState(this, 3, QDialogButtonBox::Yes | QDialogButtonBox::No, QDialogButtonBox::No) == 1;
}

void VKMBurnSettingDlg::makeJob(const Source& source)
{
    // The drive and its settings are read here on the GUI thread, and the worker lambda receives
    // copies of them.
    AVBased::IDevice* drive = KMPickFromList(burners_, cbxBurner_->currentIndex());
    // With no drive selected, the path is empty.
    const QString burnerPath = drive ? QString::fromUtf8(drive->GetPath()) : QString();
    const int32_t eraseMode = GetBurnEraseMode(drive);
    const int32_t recordMode = GetDeviceRecordMode(drive);
    const int32_t writeSpeed = GetDeviceWriteSpeed(drive);
    AVBased::IBurnnerMgr* manager = burnnerMgr_;
    const unsigned run = start_->Current();
    start_->Work()->Run<KMBurnJob>(
        [=] {
            return KMMakeBurnJob(manager, burnerPath, source.type, source.folder, source.image, source.label,
                                 static_cast<uint32_t>(eraseMode), static_cast<uint32_t>(recordMode),
                                 static_cast<uint32_t>(writeSpeed), kSource);
        },
        [=](KMBurnJob& made) {
            if (!start_->IsCurrent(run))
                return; // the dialog closed meanwhile: the job goes with the record
            // A busy burner or a refused source ends the start with a warning; for a refusal, the
            // reason is passed as details.
            if (made.busy)
                return endStart(KMBurnerBusyText());
            if (made.refused)
                return endStart(KMRefusedSourceText(source.type == AVBased::BURN_IMAGE), made.reason);
            // Only a source that holds is worth the old data on the disc.
            QPointer<VKMBurnSettingDlg> self(this);
            const bool erase = mayErase(burnerPath);
            if (!self || !start_->IsCurrent(run))
                return; // closed meanwhile: the job goes with the record
            if (!erase) {
                // On No, the job is freed here and the start ends with no message.
                made.job.reset();
                return endStart();
            }
            *taskInfo_ = KMBurnTaskInfo{source.folder, source.image, source.label, burnerPath,
                                        eraseMode,     recordMode,   writeSpeed,   source.kind};
            // The start ends before accept() hides the dialog and triggers hideEvent's Drop.
            // release() then hands the job to the signal's receiver.
            start_->End();
            accept();
            emit signal_StartBurnDisc(made.job.release());
        });
}
