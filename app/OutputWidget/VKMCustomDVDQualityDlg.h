// Asks for a video bit rate of the user's own, 2 to 9 Mbit/s.
#pragma once

#include "VBaseDialog.h"

class QLineEdit;

class VKMCustomDVDQualityDlg : public VBaseDialog {
    Q_OBJECT
public:
    explicit VKMCustomDVDQualityDlg(QWidget* parent = nullptr);

    // The typed rate in Mbit/s; 0 when the text is not a number.
    int GetBitRate() const;
    // Runs modally through the program's dialog seam.
    int exec() override;

public slots:
    void accept() override;

private:
    void Retranslate();

    QLineEdit* edtBitRate_;
};
