/*
 * Runs the dialog shown once a disc burn ends, with four choices laid out as icon buttons above
 * captions. Burning again checks readiness through checkReady, closes the dialog, and 100 ms later
 * rebuilds the job from the recorded KMBurnTaskInfo before handing it out by signal.
 * SetBurnTaskInfo and SetBurnnerMgr must run before a burn, since without them checkReady and
 * burnAgain throw. Device changes feed the burner list that the destructor passes to
 * ClearBurnerList.
 */
#include "VKMBurnDiscFinishDlg.h"

#include "km_burn_setting_utility.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {
// Source tag passed to every KALVO_THROW in this dialog.
constexpr const char* kSource = "vkmburndiscfinishdlg";
}

VKMBurnDiscFinishDlg::VKMBurnDiscFinishDlg(QWidget* parent) : VBaseDialog(parent)
{
    setObjectName("VKMBurnDiscFinishDlg");
    QWidget* c = clientArea();
    auto* grid = new QGridLayout;
    grid->setContentsMargins(24, 16, 24, 16);
    grid->setHorizontalSpacing(24);
    // Row i of names, buttons, labels and icons describes one choice; all four arrays must keep
    // the same order and length, as the loop runs to 4.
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
    setMinMaxButtonsHidden(true);
    retranslateUi();
    // Connects each on_<objectName>_clicked slot by the object names set above, so the button
    // names and slot names must match.
    QMetaObject::connectSlotsByName(this);
}

VKMBurnDiscFinishDlg::~VKMBurnDiscFinishDlg() { ClearBurnerList(burners_); }

void VKMBurnDiscFinishDlg::retranslateUi()
{
    setWindowTitle(tr("Disc burning finished"));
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

void VKMBurnDiscFinishDlg::SetBurnnerMgr(AVBased::IBurnnerMgr* manager)
{
    burnnerMgr_ = manager;
    // The device lock is fetched once here; a null manager leaves both pointers null.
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
    // A sourceKind of 1 gives kind 1 and any other value 0; burnAgain uses the same test to pick
    // BURN_IMAGE over BURN_FOLDER.
    const int kind = taskInfo_->sourceKind == 1 ? 1 : 0;
    return KMCheckSourceFits(this, drive, kind,
                             KMBurnSourceSize(kind, taskInfo_->folderPath, taskInfo_->imagePath));
}

bool VKMBurnDiscFinishDlg::checkReady()
{
    // Missing task info or manager throws rather than returning false, so callers must catch
    // CBaseException.
    if (!taskInfo_ || !burnnerMgr_)
        KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
    // The burner list must load under the device lock before the recorded burner path is checked
    // for readiness.
    if (!KMLoadBurnersLocked(this, deviceLock_, burnnerMgr_, burners_))
        return false;
    return KMCheckBurnerReady(this, burnnerMgr_, burners_, nullptr, taskInfo_->burnerPath);
}

void VKMBurnDiscFinishDlg::on_btnBurnAgain_clicked()
{
    try {
        if (!checkReady())
            return;
    } catch (CBaseException& e) {
        return KMWarn(this, QString::fromStdString(e.message()));
    }
    // The dialog closes first; the burn starts from the event loop 100 ms later, after this
    // dialog's modal loop has ended.
    accept();
    QTimer::singleShot(100, this, &VKMBurnDiscFinishDlg::slot_BurnAgain);
}

void VKMBurnDiscFinishDlg::slot_BurnAgain()
{
    // The dialog has closed: a failure now must still reach the user.
    try {
        burnAgain();
    } catch (CBaseException& e) {
        KMWarn(parentWidget(), QString::fromStdString(e.message()));
    }
}

void VKMBurnDiscFinishDlg::burnAgain()
{
    if (!taskInfo_ || !burnnerMgr_)
        KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
    const KMBurnTaskInfo& info = *taskInfo_;
    // The UTF-8 copies live in locals so their constData pointers stay valid through
    // GetDeviceByPath, CreateBurnner and SetTask.
    const QByteArray folder = info.folderPath.toUtf8(), image = info.imagePath.toUtf8(),
                     label = info.discLabel.toUtf8(), path = info.burnerPath.toUtf8();
    AVBased::IDevice* drive = burnnerMgr_->GetDeviceByPath(path.constData());
    if (!drive)
        KALVO_THROW(KALVO_ERR_BAD_POINTER,
                    tr("The disc burner %1 is no longer available.").arg(info.burnerPath).toStdString(), kSource);
    // The recorded choices hold where the drive still offers them.
    const uint32_t eraseMode = IsEraseModeSupported(drive, static_cast<uint32_t>(info.eraseMode))
                                   ? static_cast<uint32_t>(info.eraseMode)
                                   : static_cast<uint32_t>(GetBurnEraseMode(drive));
    const uint32_t recordMode = IsRecordModeSupported(drive, static_cast<uint32_t>(info.recordMode))
                                    ? static_cast<uint32_t>(info.recordMode)
                                    : static_cast<uint32_t>(GetDeviceRecordMode(drive));
    // For example, if the drive now in use does not report the recorded writeSpeed as supported,
    // its current speed from GetDeviceWriteSpeed is used; erase and record modes fall back the
    // same way.
    const uint32_t writeSpeed = IsWriteSpeedSupported(drive, static_cast<uint32_t>(info.writeSpeed))
                                    ? static_cast<uint32_t>(info.writeSpeed)
                                    : static_cast<uint32_t>(GetDeviceWriteSpeed(drive));
    const uint32_t type = info.sourceKind == 1 ? AVBased::BURN_IMAGE : AVBased::BURN_FOLDER;
    // If KMLockBurners fails, burnAgain returns without emitting or throwing.
    if (!KMLockBurners(deviceLock_, parentWidget()))
        return;
    AVBased::IBurnner* job = burnnerMgr_->CreateBurnner(path.constData());
    // The lock is released right after CreateBurnner and before the null check, so a failed create
    // does not leave it held.
    deviceLock_->Unlock();
    if (!job)
        KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
    const AVBased::BurnTaskParam task{type,           folder.constData(), image.constData(), label.constData(),
                                      eraseMode,      recordMode,         writeSpeed};
    // A rejected task releases the job before throwing, with a message chosen by source type.
    if (!job->SetTask(&task)) {
        job->Release();
        KALVO_THROW(KALVO_ERR_FAILED,
                    (type == AVBased::BURN_IMAGE ? tr("Invalid ISO file.") : tr("Invalid DVD folder.")).toStdString(),
                    kSource);
    }
    emit signal_StartBurnDisc(job);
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
    // Any exec result other than 1 leaves the dialog open.
    if (box.exec() != 1)
        return;
    accept();
    emit signal_Exit();
}
