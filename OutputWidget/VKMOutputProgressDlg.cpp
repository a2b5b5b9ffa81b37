/*
 * Builds the progress dialog, named for style sheets; both start slots take no action on their
 * arguments.
 */
#include "VKMOutputProgressDlg.h"

VKMOutputProgressDlg::VKMOutputProgressDlg(QWidget* parent)
    : VBaseDialog(parent)
{
    setObjectName("VKMOutputProgressDlg");
}

void VKMOutputProgressDlg::slot_StartOutputProject(QString, IProfile*, bool, bool, QString) {}

void VKMOutputProgressDlg::slot_StartBurnDisc(AVBased::IBurnner*) {}
