/*
 * Builds the thumbnail dialog shell; only its object name is set.
 */
#include "VKMCustomThumbnailDlg.h"

VKMCustomThumbnailDlg::VKMCustomThumbnailDlg(QWidget* parent)
    : VBaseDialog(parent)
{
    setObjectName("VKMCustomThumbnailDlg");
}
