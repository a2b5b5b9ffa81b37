/*
 * Builds the chapter dialog and keeps the media manager it is given.
 */
#include "VKMChapterSettingDlg.h"

VKMChapterSettingDlg::VKMChapterSettingDlg(IAVManager* manager, QWidget* parent)
    : VBaseDialog(parent), mediaManager_(manager)
{
    setObjectName("VKMChapterSettingDlg");
}
