// The play-back settings of the disc.
#pragma once

#include "VBaseDialog.h"

class CKMOutputMgr;

class VKMPlayBackSettingDlg : public VBaseDialog {
    Q_OBJECT
public:
    explicit VKMPlayBackSettingDlg(QWidget* parent = nullptr);
    void SetOutputMgr(CKMOutputMgr* manager) { outputMgr_ = manager; }

private:
    // Null until SetOutputMgr runs; the dialog does not delete it.
    CKMOutputMgr* outputMgr_ = nullptr;
};
