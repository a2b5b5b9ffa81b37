/*
 * The dialog shown after a burn, with buttons to burn again, burn another project, return or exit.
 * Burning again runs in two stages through a CKMBurnStart. First, checkReady loads the drives and
 * the source size off the GUI thread and asks whether the burner is ready; only then is the dialog
 * accepted. A timer then runs burnAgain, which builds a new job off the GUI thread and emits it. A
 * run number lets late answers from a dropped or newer check be ignored.
 */
#include "VKMBurnDiscFinishDlg.h"

#include "CKMBurnStart.h"
#include "km_burn_setting_utility.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {
// Source tag passed with thrown errors and to the job builder.
constexpr const char* kSource = "vkmburndiscfinishdlg";
}

VKMBurnDiscFinishDlg::VKMBurnDiscFinishDlg(QWidget* parent) : VBaseDialog(parent)
{
    setObjectName("VKMBurnDiscFinishDlg");
    QWidget* c = clientArea();
    auto* grid = new QGridLayout;
    grid->setContentsMargins(24, 16, 24, 16);
    grid->setHorizontalSpacing(24);
    // The four arrays pair by index in column order. The button names must match the
    // on_<name>_clicked slots that connectSlotsByName wires up below.
    const char* names[][2] = {{"btnBurnAgain", "lblBurnAgain"},
                              {"btnBurnAnother", "lblBurnAnother"},
                              {"btnReturn", "lblReturn"},
                              {"btnExit", "lblExit"}};
    QPushButton** buttons[] = {&btnBurnAgain_, &btnBurnAnother_, &btnReturn_, &btnExit_};
    QLabel** labels[] = {&lblBurnAgain_, &lblBurnAnother_, &lblReturn_, &lblExit_};
    const QStyle::StandardPixmap icons[] = {QStyle::SP_BrowserReload, QStyle::SP_FileDialogNewFolder,
                                            QStyle::SP_ArrowBack, QStyle::SP_DialogCloseButton};
    for (int i = 0; i < 4; ++i) {
        *buttons[i] = new QPushButton(c);
        (*buttons[i])->setObjectName(QLatin1String(names[i][0]));
        (*buttons[i])->setIcon(style()->standardIcon(icons[i]));
        (*buttons[i])->setIconSize(QSize(40, 40));
        (*buttons[i])->setFixedSize(64, 64);
        *labels[i] = new QLabel(c);
        (*labels[i])->setObjectName(QLatin1String(names[i][1]));
        (*labels[i])->setAlignment(Qt::AlignCenter);
        grid->addWidget(*buttons[i], 0, i, Qt::AlignHCenter);
        grid->addWidget(*labels[i], 1, i, Qt::AlignHCenter);
    }
    setClientLayout(grid);
    // Return ends the box; only a click (or the focus moved there) burns again.
    btnReturn_->setDefault(true);
    setMinMaxButtonsHidden(true);
    retranslateUi();
    QMetaObject::connectSlotsByName(this);
    // Created after the buttons, which it is handed along with the dialog.
    start_ = new CKMBurnStart(this, {btnBurnAgain_, btnBurnAnother_});
    start_->Work()->SetErrorHandler([this](const QString& text) {
        // The first stage ends with the dialog open; the second after it closed.
        const bool open = start_->IsStarting();
        start_->End();
        KMWarn(open ? static_cast<QWidget*>(this) : parentWidget(), text);
    });
}

VKMBurnDiscFinishDlg::~VKMBurnDiscFinishDlg()
{
    // The start first: it waits for drive work and drops a job on its way.
    delete start_;
    // Frees whatever drives the latest successful check swapped in.
    ClearBurnerList(burners_);
}

bool VKMBurnDiscFinishDlg::IsStarting() const { return start_->IsStarting(); }

void VKMBurnDiscFinishDlg::hideEvent(QHideEvent* e)
{
    // Closed while the check runs: the repeated burn is dropped.
    start_->Drop();
    VBaseDialog::hideEvent(e);
}

void VKMBurnDiscFinishDlg::retranslateUi()
{
    // The title depends on burnt_, which is why SetBurnt runs this again.
    setWindowTitle(burnt_ ? tr("Disc burning finished") : tr("Disc burning failed"));
    lblBurnAgain_->setText(tr("Burn again"));
    lblBurnAnother_->setText(tr("Burn another project"));
    lblReturn_->setText(tr("Return to main page"));
    lblExit_->setText(tr("Exit"));
}

void VKMBurnDiscFinishDlg::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        retranslateUi();
    VBaseDialog::changeEvent(e);
}

void VKMBurnDiscFinishDlg::SetBurnt(bool burnt)
{
    burnt_ = burnt;
    retranslateUi();
}

void VKMBurnDiscFinishDlg::SetBurnnerMgr(AVBased::IBurnnerMgr* manager)
{
    burnnerMgr_ = manager;
    deviceLock_ = manager ? manager->GetDeviceLock() : nullptr;
}

void VKMBurnDiscFinishDlg::slot_BurnDeviceChanged(AVBased::IDevice* device, AVBased::DeviceChangeType type)
{
    KMPostBurnerChange(this, device, type, &burners_, nullptr, true);
}

bool VKMBurnDiscFinishDlg::CheckDiscSpace(AVBased::IDevice* drive)
{
    if (!taskInfo_)
        return false;
    // Uses the size stored by the latest check; any sourceKind other than 1 is checked as kind 0.
    return KMCheckSourceFits(this, drive, taskInfo_->sourceKind == 1 ? 1 : 0, sourceSize_);
}

void VKMBurnDiscFinishDlg::checkReady()
{
    if (!taskInfo_ || !burnnerMgr_)
        KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
    // Carries the worker's result to the GUI thread. Its move empties the source list so that only
    // one Drives frees the burners, and its destructor frees any list left unclaimed, as when the
    // run is no longer current.
    struct Drives {
        KMBurnerList list;
        bool loaded = false;
        int64_t size = -1;
        Drives() = default;
        Drives(Drives&& o) noexcept : list(std::move(o.list)), loaded(o.loaded), size(o.size) { o.list.clear(); }
        ~Drives() { ClearBurnerList(list); }
    };
    // Members and task fields are copied for capture by value, so the worker lambda never touches
    // this.
    AVBased::IBurnnerMgr* manager = burnnerMgr_;
    AVBased::IDeviceLock* lock = deviceLock_;
    const int kind = taskInfo_->sourceKind == 1 ? 1 : 0;
    const QString folder = taskInfo_->folderPath, image = taskInfo_->imagePath, path = taskInfo_->burnerPath;
    // The returned run number is what IsCurrent checks in both callbacks below.
    const unsigned run = start_->Begin();
    // The drive list and the source's size are read off the GUI thread.
    start_->Work()->Run<Drives>(
        [=] {
            Drives d;
            d.loaded = KMLoadBurnersUnderLock(lock, manager, d.list);
            d.size = KMBurnSourceSize(kind, folder, image);
            return d;
        },
        [this, run, path](Drives& d) {
            // A dropped or newer run leaves its drives in d, freed by Drives' destructor.
            if (!start_->IsCurrent(run))
                return;
            if (!d.loaded) {
                start_->End();
                return KMWarn(this, KMBurnerBusyText());
            }
            // Swapping hands the previous list to d, so it is freed when d goes away.
            std::swap(burners_, d.list);
            sourceSize_ = d.size;
            // The check is handed to the start, and its callback tests the run again, since Drop
            // or a new run may come before it answers.
            start_->SetCheck(KMCheckBurnerReady(this, burnnerMgr_, burners_, nullptr, path,
                                        [this, run](bool ready, const QString& error) {
                                            if (!start_->IsCurrent(run))
                                                return;
                                            start_->End();
                                            if (!error.isEmpty())
                                                return KMWarn(this, error);
                                            if (!ready)
                                                return;
                                            // The dialog closes first; the burn itself starts from
                                            // the event loop 100 ms later, and from then on errors
                                            // go to the parent.
                                            accept();
                                            QTimer::singleShot(100, this, &VKMBurnDiscFinishDlg::slot_BurnAgain);
                                        }));
        });
}

void VKMBurnDiscFinishDlg::on_btnBurnAgain_clicked()
{
    if (start_->IsStarting())
        return; // a second click while the check runs
    // CatchText turns an error thrown by checkReady, such as a missing task or manager, into text.
    // The start is ended so that a later click is not refused as a second one.
    const QString error = CKMDriveWork::CatchText([this] { checkReady(); });
    if (!error.isEmpty()) {
        start_->End();
        KMWarn(this, error);
    }
}

void VKMBurnDiscFinishDlg::slot_BurnAgain()
{
    // The dialog has closed: a failure now must still reach the user.
    const QString error = CKMDriveWork::CatchText([this] { burnAgain(); });
    if (!error.isEmpty())
        KMWarn(parentWidget(), error);
}

void VKMBurnDiscFinishDlg::burnAgain()
{
    if (!taskInfo_ || !burnnerMgr_)
        KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
    // Copied so that the worker and the reply both use a fixed snapshot of the task.
    const KMBurnTaskInfo info = *taskInfo_;
    AVBased::IBurnnerMgr* manager = burnnerMgr_;
    // Worded here on the GUI thread; the worker only throws the finished text.
    const QString gone = tr("The disc burner %1 is no longer available.").arg(info.burnerPath);
    // The drive, the job and its task are asked off the GUI thread.
    start_->Work()->Run<KMBurnJob>(
        [=] {
            const QByteArray path = info.burnerPath.toUtf8();
            AVBased::IDevice* drive = manager->GetDeviceByPath(path.constData());
            if (!drive)
                KALVO_THROW(KALVO_ERR_BAD_POINTER, gone.toStdString(), kSource);
            // The recorded choices hold where the drive still offers them;
            // the record itself stays as it is.
            const uint32_t eraseMode = IsEraseModeSupported(drive, static_cast<uint32_t>(info.eraseMode))
                                           ? static_cast<uint32_t>(info.eraseMode)
                                           : static_cast<uint32_t>(GetBurnEraseMode(drive));
            const uint32_t recordMode = IsRecordModeSupported(drive, static_cast<uint32_t>(info.recordMode))
                                            ? static_cast<uint32_t>(info.recordMode)
                                            : static_cast<uint32_t>(GetDeviceRecordMode(drive));
            const uint32_t writeSpeed = IsWriteSpeedSupported(drive, static_cast<uint32_t>(info.writeSpeed))
                                            ? static_cast<uint32_t>(info.writeSpeed)
                                            : static_cast<uint32_t>(GetDeviceWriteSpeed(drive));
            // Any sourceKind other than 1 burns a folder.
            const uint32_t type = info.sourceKind == 1 ? AVBased::BURN_IMAGE : AVBased::BURN_FOLDER;
            return KMMakeBurnJob(manager, info.burnerPath, type, info.folderPath, info.imagePath, info.discLabel,
                                 eraseMode, recordMode, writeSpeed, kSource);
        },
        [this, info](KMBurnJob& made) {
            // The dialog is already closed, so warnings go to the parent. On success, ownership of
            // the job passes through release() to the receiver of the signal.
            if (made.busy)
                return KMWarn(parentWidget(), KMBurnerBusyText());
            if (made.refused)
                return KMWarn(parentWidget(), KMRefusedSourceText(info.sourceKind == 1), made.reason);
            emit signal_StartBurnDisc(made.job.release());
        });
}

void VKMBurnDiscFinishDlg::on_btnBurnAnother_clicked()
{
    accept();
    emit signal_BurnAnotherProject();
}

void VKMBurnDiscFinishDlg::on_btnReturn_clicked() { accept(); }

void VKMBurnDiscFinishDlg::on_btnExit_clicked()
{
    VRichMessageBox box(this, QDialogButtonBox::Yes | QDialogButtonBox::No, VRichMessageBox::Warning,
                        VRichMessageBox::Caption);
    box.setDefaultButton(QDialogButtonBox::No);
    box.setText(tr("Are you sure you want to exit?"));
    // Only an exec() result of 1 counts as Yes; any other answer, including closing the box, keeps
    // the dialog open.
    if (box.exec() != 1)
        return;
    accept();
    emit signal_Exit();
}
