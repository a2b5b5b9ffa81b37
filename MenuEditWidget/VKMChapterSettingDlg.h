// The chapters of a title.
#pragma once

#include "VBaseDialog.h"

class CKMProjectData;
class IAVManager;

class VKMChapterSettingDlg : public VBaseDialog {
    Q_OBJECT
public:
    VKMChapterSettingDlg(IAVManager* manager, QWidget* parent = nullptr);
    // Null until set; the pointer is stored as given.
    void SetProjectData(CKMProjectData* project) { project_ = project; }

private:
    // Fixed at construction, and nothing in this class releases it.
    IAVManager* mediaManager_;
    CKMProjectData* project_ = nullptr;
};
