// The dialog after an output.
#pragma once

#include "VBaseDialog.h"

class VKMOutputCompleteDlg : public VBaseDialog {
    Q_OBJECT
public:
    explicit VKMOutputCompleteDlg(QWidget* parent = nullptr);
};
