/*
 * Builds the background dialog's form by hand. A horizontal row holds the stretching preview
 * column and a fixed 220-pixel choice column, and the OK and Cancel box sits below it. Every
 * widget and layout gets an object name, which the dialog's connectSlotsByName uses to attach its
 * on_<name>_<signal> slots. retranslateUi sets the texts and can run again on a language change.
 */
#include "Ui_VKMBGFrameSettingDlg.h"

#include "vkmframeplayer.h"
#include "VKMVideoTrimBar.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpacerItem>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Sets the object name and returns the widget, so creating, naming and assigning fit in one
// statement.
template <typename W>
W* Named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}
} // namespace

void Ui_VKMBGFrameSettingDlg::setupUi(QWidget* client, QWidget* owner)
{
    // The size is set on the owner dialog, not on the client area the widgets live in.
    owner->resize(597, 390);
    verticalLayout = Named(new QVBoxLayout, "verticalLayout");
    verticalLayout->setSpacing(6);
    // With the dialog's own edge (5 at the sides and bottom, none under the
    // title bar) the content keeps 9 pixels from every edge.
    verticalLayout->setContentsMargins(4, 9, 4, 4);
    // The row that holds the preview column and the choice column side by side.
    horizontalLayout = Named(new QHBoxLayout, "horizontalLayout");
    horizontalLayout->setSpacing(0);

    framePlayer = Named(new QFrame(client), "framePlayer");
    framePlayer->setFrameShape(QFrame::NoFrame);
    framePlayer->setFrameShadow(QFrame::Raised);
    verticalLayout_4 = Named(new QVBoxLayout(framePlayer), "verticalLayout_4");
    verticalLayout_4->setSpacing(0);
    verticalLayout_4->setContentsMargins(0, 0, 0, 0);
    // Stretch 1 gives the player all the spare height above the tool strip.
    frmContent = Named(new VKMFramePlayer(framePlayer), "frmContent");
    frmContent->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    verticalLayout_4->addWidget(frmContent, 1);
    frameTool = Named(new QFrame(framePlayer), "frameTool");
    verticalLayout_5 = Named(new QVBoxLayout(frameTool), "verticalLayout_5");
    verticalLayout_5->setSpacing(0);
    verticalLayout_5->setContentsMargins(0, 0, 0, 0);
    horizontalLayout_5 = Named(new QHBoxLayout, "horizontalLayout_5");
    trimBar = Named(new VKMVideoTrimBar(frameTool), "trimBar");
    trimBar->setOrientation(Qt::Horizontal);
    // The bar's positions run from 0 to 2000; the dialog's constructor sets the same range again.
    trimBar->setRange(0, 2000);
    trimBar->setMouseTracking(true);
    horizontalLayout_5->addWidget(trimBar);
    verticalLayout_5->addLayout(horizontalLayout_5);
    horizontalLayout_4 = Named(new QHBoxLayout, "horizontalLayout_4");
    horizontalLayout_4->setSpacing(6);
    btnPlay = Named(new QToolButton(frameTool), "btnPlay");
    // Checkable, so its checked state drives the Play or Pause tooltip in the dialog.
    btnPlay->setCheckable(true);
    btnStop = Named(new QToolButton(frameTool), "btnStop");
    btnNextFrame = Named(new QToolButton(frameTool), "btnNextFrame");
    lblPlayTime = Named(new QLabel(frameTool), "lblPlayTime");
    horizontalLayout_4->addWidget(btnPlay);
    horizontalLayout_4->addWidget(btnStop);
    horizontalLayout_4->addWidget(btnNextFrame);
    // The expanding spacer pushes the time label to the right edge.
    horizontalLayout_4->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    horizontalLayout_4->addWidget(lblPlayTime);
    verticalLayout_5->addLayout(horizontalLayout_4);
    verticalLayout_4->addWidget(frameTool);
    // Stretch 1 here, together with the fixed width of the choice column, gives all extra width to
    // the preview.
    horizontalLayout->addWidget(framePlayer, 1);

    frameSetting = Named(new QFrame(client), "frameSetting");
    verticalLayout_3 = Named(new QVBoxLayout(frameSetting), "verticalLayout_3");
    verticalLayout_3->setSpacing(4);
    verticalLayout_3->setContentsMargins(0, 0, 0, 0);
    rbtnDefault = Named(new QRadioButton(frameSetting), "rbtnDefault");
    rbtnVideo = Named(new QRadioButton(frameSetting), "rbtnVideo");
    verticalLayout_3->addWidget(rbtnDefault);
    verticalLayout_3->addWidget(rbtnVideo);
    horizontalLayout_2 = Named(new QHBoxLayout, "horizontalLayout_2");
    horizontalLayout_2->setSpacing(6);
    edtVideoPath = Named(new QLineEdit(frameSetting), "edtVideoPath");
    // Read-only: the path changes only when the dialog sets it, from the browse buttons.
    edtVideoPath->setReadOnly(true);
    btnBrowseVideo = Named(new QToolButton(frameSetting), "btnBrowseVideo");
    horizontalLayout_2->addWidget(edtVideoPath);
    horizontalLayout_2->addWidget(btnBrowseVideo);
    verticalLayout_3->addLayout(horizontalLayout_2);
    // Groups the start and end times and the use-frame box under the video choice.
    frameVideoSetting = Named(new QFrame(frameSetting), "frameVideoSetting");
    verticalLayout_2 = Named(new QVBoxLayout(frameVideoSetting), "verticalLayout_2");
    verticalLayout_2->setContentsMargins(6, 6, 6, 6);
    verticalLayout_2->setSpacing(4);
    label_3 = Named(new QLabel(frameVideoSetting), "label_3");
    verticalLayout_2->addWidget(label_3);
    formLayout = Named(new QFormLayout, "formLayout");
    formLayout->setSpacing(6);
    formLayout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    label_2 = Named(new QLabel(frameVideoSetting), "label_2");
    edtStartTime = Named(new QTimeEdit(frameVideoSetting), "edtStartTime");
    // Both edits show whole seconds, and the dialog feeds them to the clip start and end.
    edtStartTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    label = Named(new QLabel(frameVideoSetting), "label");
    edtEndTime = Named(new QTimeEdit(frameVideoSetting), "edtEndTime");
    edtEndTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    formLayout->addRow(label_2, edtStartTime);
    formLayout->addRow(label, edtEndTime);
    verticalLayout_2->addLayout(formLayout);
    cbxUseVideoFrame = Named(new QCheckBox(frameVideoSetting), "cbxUseVideoFrame");
    verticalLayout_2->addWidget(cbxUseVideoFrame);
    verticalLayout_3->addWidget(frameVideoSetting);
    rbtnPicture = Named(new QRadioButton(frameSetting), "rbtnPicture");
    verticalLayout_3->addWidget(rbtnPicture);
    horizontalLayout_3 = Named(new QHBoxLayout, "horizontalLayout_3");
    horizontalLayout_3->setSpacing(6);
    edtPicturePath = Named(new QLineEdit(frameSetting), "edtPicturePath");
    edtPicturePath->setReadOnly(true);
    btnBrowsePicture = Named(new QToolButton(frameSetting), "btnBrowsePicture");
    horizontalLayout_3->addWidget(edtPicturePath);
    horizontalLayout_3->addWidget(btnBrowsePicture);
    verticalLayout_3->addLayout(horizontalLayout_3);
    // The expanding spacer keeps the apply-to-all box at the bottom of the column.
    verticalLayout_3->addItem(new QSpacerItem(20, 167, QSizePolicy::Minimum, QSizePolicy::Expanding));
    cbxApplyToAll = Named(new QCheckBox(frameSetting), "cbxApplyToAll");
    verticalLayout_3->addWidget(cbxApplyToAll);
    // The fixed width keeps the choice column from growing with the dialog.
    frameSetting->setFixedWidth(220);
    horizontalLayout->addWidget(frameSetting);
    // Stretch 1 gives the row the height that the button box leaves over.
    verticalLayout->addLayout(horizontalLayout, 1);

    // The dialog connects its accepted and rejected signals to accept and reject.
    btnBox = Named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, client), "btnBox");
    verticalLayout->addWidget(btnBox);

    // QButtonGroup is a QObject, not a widget, so it gets the owner as parent; exclusive, so at
    // most one of the three choices is checked.
    btnGFrameType = new QButtonGroup(owner);
    btnGFrameType->setObjectName(QStringLiteral("btnGFrameType"));
    btnGFrameType->setExclusive(true);
    btnGFrameType->addButton(rbtnDefault);
    btnGFrameType->addButton(rbtnVideo);
    btnGFrameType->addButton(rbtnPicture);
}

void Ui_VKMBGFrameSettingDlg::retranslateUi()
{
    // Every text is looked up under the fixed context VKMBGFrameSettingDlg, whichever dialog uses
    // the form.
    auto tr = [](const char* text) { return QCoreApplication::translate("VKMBGFrameSettingDlg", text); };
    // Always Play here; the dialog's Retranslate then sets Pause when the button is checked.
    btnPlay->setToolTip(tr("Play"));
    btnStop->setToolTip(tr("Stop"));
    btnNextFrame->setToolTip(tr("Next Frame"));
    // Zero position and zero length, laid out from hours to milliseconds.
    lblPlayTime->setText(tr("00:00:00.000/00:00:00.000"));
    rbtnDefault->setText(tr("Default"));
    rbtnVideo->setText(tr("Use other Video"));
    btnBrowseVideo->setToolTip(tr("Browse..."));
    label_3->setText(tr("Use the portion of the video"));
    label_2->setText(tr("Start point:"));
    label->setText(tr("End point:"));
    cbxUseVideoFrame->setText(tr("Use the frame of the video"));
    rbtnPicture->setText(tr("Use other Image"));
    btnBrowsePicture->setToolTip(tr("Browse..."));
    cbxApplyToAll->setText(tr("Apply to all"));
}
