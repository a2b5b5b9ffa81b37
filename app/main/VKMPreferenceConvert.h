// "Convert": processor cores and simultaneous conversions, told to the
// converter at once on OK.
#pragma once

#include "VKMPreferencePageWidget.h"

class CAppSetting;
class IAVConverter;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;

// loadSettings fills the widgets from CAppSetting; saveSettings writes both CAppSetting and the
// converter, which must not be null.
class VKMPreferenceConvert : public VKMPreferencePageWidget {
    Q_OBJECT
public:
    VKMPreferenceConvert(IAVConverter* converter, QWidget* parent = nullptr);

    void loadSettings() override;
    void saveSettings() override;
    int processorCount() const { return processors_; }

public slots:
    void on_rbtnCustomCores_toggled(bool checked);

protected:
    void retranslateUi() override;

private:

    CAppSetting* settings_;
    IAVConverter* converter_;
    // Fixed at construction and at least 1; it sizes the custom-cores list and is the count sent
    // for all cores.
    int processors_;
    QGroupBox* gbCPU_;
    QRadioButton* rbtnLeastCores_;
    QRadioButton* rbtnCustomCores_;
    QComboBox* cbxCustomCores_;
    QRadioButton* rbtnAllCores_;
    QGroupBox* gbProcess_;
    QLabel* lbMaxProcesses_;
    QComboBox* cbxMaxProcesses_;
};
