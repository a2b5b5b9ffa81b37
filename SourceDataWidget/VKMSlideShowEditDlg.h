// The slideshow editor.
#pragma once

#include "VBaseDialog.h"

class IAVManager;

class VKMSlideShowEditDlg : public VBaseDialog {
    Q_OBJECT
public:
    VKMSlideShowEditDlg(IAVManager* manager, QWidget* parent = nullptr);

private:
    // Set only by the constructor, which has no default for it.
    IAVManager* mediaManager_;
};
