// The video editor.
#pragma once

#include "VBaseDialog.h"

// Declares nothing beyond its constructor; the rest comes from VBaseDialog.
class VKMVideoEditorDlg : public VBaseDialog {
    Q_OBJECT
public:
    VKMVideoEditorDlg(QWidget* parent, Qt::WindowFlags flags);
};
