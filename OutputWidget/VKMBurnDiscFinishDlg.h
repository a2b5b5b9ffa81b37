// "Disc burning finished": burn the same job again, burn another project,
// return to the main page, or exit.
#pragma once

#include "KMBurnTaskInfo.h"
#include "VBaseDialog.h"
#include "burn.h"
#include "idevice.h"

#include <vector>

class QLabel;
class QPushButton;

class VKMBurnDiscFinishDlg : public VBaseDialog {
    Q_OBJECT
public:
    explicit VKMBurnDiscFinishDlg(QWidget* parent = nullptr);
    ~VKMBurnDiscFinishDlg() override;

    void SetBurnTaskInfo(KMBurnTaskInfo* info) { taskInfo_ = info; }
    void SetBurnnerMgr(AVBased::IBurnnerMgr* manager);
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

protected:
    void changeEvent(QEvent* e) override;

private:
    void retranslateUi();
    bool checkReady();
    void burnAgain();

    QPushButton* btnBurnAgain_;
    QLabel* lblBurnAgain_;
    QPushButton* btnBurnAnother_;
    QLabel* lblBurnAnother_;
    QPushButton* btnReturn_;
    QLabel* lblReturn_;
    QPushButton* btnExit_;
    QLabel* lblExit_;

    KMBurnTaskInfo* taskInfo_ = nullptr;
    AVBased::IBurnnerMgr* burnnerMgr_ = nullptr;
    AVBased::IDeviceLock* deviceLock_ = nullptr;
    std::vector<AVBased::IDevice*> burners_;
};
