/*
 * Builds the dialog shell; only its object name is set.
 */
#include "VKMVideoEditorDlg.h"

VKMVideoEditorDlg::VKMVideoEditorDlg(QWidget* parent, Qt::WindowFlags flags)
    : VBaseDialog(parent, flags)
{
    setObjectName("VKMVideoEditorDlg");
}
