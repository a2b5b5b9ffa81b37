// "General": how new titles get their chapters, and the reset of the
// questions the user asked not to see again.
#pragma once

#include "VKMPreferencePageWidget.h"

class CAppSetting;
class CKMProjectData;
class QButtonGroup;
class QFrame;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSpinBox;
class QTimeEdit;
class QToolButton;

// A preferences page for chapter generation that works with or without a project.
class VKMPreferenceGeneral : public VKMPreferencePageWidget {
    Q_OBJECT
public:
    VKMPreferenceGeneral(CKMProjectData* project, QWidget* parent = nullptr);

    void loadSettings() override;
    void saveSettings() override;

public slots:
    void on_btnResetHint_clicked();
    void on_rbtnInsertEvenly_toggled(bool checked);

protected:
    void retranslateUi() override;

private:

    CAppSetting* settings_;
    // May be null; chapter changes then go only to the settings.
    CKMProjectData* project_;
    QGroupBox* gbDefaultChapter_;
    QRadioButton* rbtnInsertbyFile_;
    QFrame* frmChapterInterval_;
    QRadioButton* rbtnInsertByDuration_;
    QTimeEdit* tEdtDuration_;
    QRadioButton* rbtnInsertEvenly_;
    // The chapter count, limited to 1 to 6 and enabled only while even chapters are chosen.
    QSpinBox* spbChapterCount_;
    // Ties the three policy radios into one exclusive set although they have different parents.
    QButtonGroup* rbtnChapterPolicy_;
    QGroupBox* gpbResetCheck_;
    QLabel* lblResetHint_;
    QToolButton* btnResetHint_;
};
