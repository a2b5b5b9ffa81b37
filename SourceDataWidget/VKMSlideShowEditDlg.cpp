/*
 * Builds the slideshow editor dialog, keeping the media manager passed in.
 */
#include "VKMSlideShowEditDlg.h"

VKMSlideShowEditDlg::VKMSlideShowEditDlg(IAVManager* manager, QWidget* parent)
    : VBaseDialog(parent), mediaManager_(manager)
{
    setObjectName("VKMSlideShowEditDlg");
}
