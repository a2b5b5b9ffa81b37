// The custom thumbnail of a menu button.
#pragma once

#include "VBaseDialog.h"

class IAVManager;

class VKMCustomThumbnailDlg : public VBaseDialog {
    Q_OBJECT
public:
    explicit VKMCustomThumbnailDlg(QWidget* parent = nullptr);
    void SetAVManager(IAVManager* manager) { mediaManager_ = manager; }

private:
    IAVManager* mediaManager_ = nullptr;
};
