// The background picture or video of a menu page.
#pragma once

#include "VBaseDialog.h"

class IAVManager;

class VKMBGFrameSettingDlg : public VBaseDialog {
    Q_OBJECT
public:
    explicit VKMBGFrameSettingDlg(QWidget* parent = nullptr);
    void SetAVManager(IAVManager* manager) { mediaManager_ = manager; }

private:
    IAVManager* mediaManager_ = nullptr;
};
