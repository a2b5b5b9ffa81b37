// The dialog after a burn: burn again, burn another project or leave.
#pragma once

#include "VBaseDialog.h"
#include "burn.h"

class VKMBurnDiscFinishDlg : public VBaseDialog {
    Q_OBJECT
public:
    explicit VKMBurnDiscFinishDlg(QWidget* parent = nullptr);
    void SetBurnnerMgr(AVBased::IBurnnerMgr* manager) { burnnerMgr_ = manager; }

signals:
    void signal_StartBurnDisc(AVBased::IBurnner*);
    void signal_BurnAnotherProject();
    void signal_Exit();

public slots:
    void slot_BurnDeviceChanged(AVBased::IDevice*, AVBased::DeviceChangeType);

private:
    AVBased::IBurnnerMgr* burnnerMgr_ = nullptr;
};
