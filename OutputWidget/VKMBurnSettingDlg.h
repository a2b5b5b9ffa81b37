// The quick-burn dialog for an existing folder or image.
#pragma once

#include "VBaseDialog.h"
#include "burn.h"

// A VBaseDialog holding the burner manager set through SetBurnnerMgr, null until then, with one
// job signal and one device-change slot.
class VKMBurnSettingDlg : public VBaseDialog {
    Q_OBJECT
public:
    explicit VKMBurnSettingDlg(QWidget* parent = nullptr);
    void SetBurnnerMgr(AVBased::IBurnnerMgr* manager) { burnnerMgr_ = manager; }

signals:
    void signal_StartBurnDisc(AVBased::IBurnner*);

public slots:
    void slot_BurnDeviceChanged(AVBased::IDevice*, AVBased::DeviceChangeType);

private:
    AVBased::IBurnnerMgr* burnnerMgr_ = nullptr;
};
