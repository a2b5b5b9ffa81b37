// After a burn, finished or failed: burn the same job again, burn another
// project, return to the main page, or exit.
#pragma once

#include "KMBurnTaskInfo.h"
#include "VBaseDialog.h"
#include "burn.h"
#include "idevice.h"

#include <vector>

class CKMBurnStart;

class QLabel;
class QPushButton;

class VKMBurnDiscFinishDlg : public VBaseDialog {
    Q_OBJECT
public:
    explicit VKMBurnDiscFinishDlg(QWidget* parent = nullptr);
    ~VKMBurnDiscFinishDlg() override;

    void SetBurnTaskInfo(KMBurnTaskInfo* info) { taskInfo_ = info; }
    void SetBurnnerMgr(AVBased::IBurnnerMgr* manager);
    // How the last burn ended: the title says so.
    void SetBurnt(bool burnt);
    // For the readiness check: says so when the recorded source does not fit.
    bool CheckDiscSpace(AVBased::IDevice* drive);

signals:
    // The receiver owns the job.
    void signal_StartBurnDisc(AVBased::IBurnner*);
    void signal_BurnAnotherProject();
    void signal_Exit();

public slots:
    void on_btnBurnAgain_clicked();
    void on_btnBurnAnother_clicked();
    void on_btnReturn_clicked();
    void on_btnExit_clicked();
    void slot_BurnAgain();
    void slot_BurnDeviceChanged(AVBased::IDevice*, AVBased::DeviceChangeType);

    // True from a Burn again click until the job is handed on or the start ends.
    bool IsStarting() const;

protected:
    void changeEvent(QEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void retranslateUi();
    void checkReady();
    void burnAgain();

    QPushButton* btnBurnAgain_;
    QLabel* lblBurnAgain_;
    QPushButton* btnBurnAnother_;
    QLabel* lblBurnAnother_;
    QPushButton* btnReturn_;
    QLabel* lblReturn_;
    QPushButton* btnExit_;
    QLabel* lblExit_;

    bool burnt_ = true;
    KMBurnTaskInfo* taskInfo_ = nullptr;
    AVBased::IBurnnerMgr* burnnerMgr_ = nullptr;
    AVBased::IDeviceLock* deviceLock_ = nullptr;
    std::vector<AVBased::IDevice*> burners_;
    // The recorded source's size, measured off the GUI thread before the check.
    int64_t sourceSize_ = -1;
    // A repeated burn: its drive and file work runs off the GUI thread; a
    // second click meanwhile does nothing, and closing the dialog drops it.
    CKMBurnStart* start_;
};
