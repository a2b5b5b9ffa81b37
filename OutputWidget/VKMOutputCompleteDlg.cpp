/*
 * Builds the after-output dialog on VBaseDialog, named for style sheets.
 */
#include "VKMOutputCompleteDlg.h"

VKMOutputCompleteDlg::VKMOutputCompleteDlg(QWidget* parent)
    : VBaseDialog(parent)
{
    setObjectName("VKMOutputCompleteDlg");
}
