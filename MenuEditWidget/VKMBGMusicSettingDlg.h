// The background music of a menu page.
#pragma once

#include "VBaseDialog.h"

class IAVManager;

class VKMBGMusicSettingDlg : public VBaseDialog {
    Q_OBJECT
public:
    explicit VKMBGMusicSettingDlg(QWidget* parent = nullptr);
    void SetAVManager(IAVManager* manager) { mediaManager_ = manager; }

private:
    IAVManager* mediaManager_ = nullptr;
};
