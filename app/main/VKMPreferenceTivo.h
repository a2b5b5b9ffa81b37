// "Tivo": the media access key, handed to the media manager on OK.
#pragma once

#include "VKMPreferencePageWidget.h"

class CAppSetting;
class IAVManager;
class QGroupBox;
class QLabel;
class QLineEdit;

class VKMPreferenceTivo : public VKMPreferencePageWidget {
    Q_OBJECT
public:
    VKMPreferenceTivo(IAVManager* manager, QWidget* parent = nullptr);

    void loadSettings() override;
    void saveSettings() override;

protected:
    void retranslateUi() override;

private:

    CAppSetting* settings_;
    IAVManager* manager_;
    QGroupBox* gbTivoSetting_;
    QLabel* lblTivo_;
    QLineEdit* edtTivo_;
};
