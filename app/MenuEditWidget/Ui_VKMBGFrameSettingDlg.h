// The form of the background dialog, which the title thumbnail dialog
// shares: a preview column (frame player, trim bar, play tools) and a choice
// column (default, another video or its frame, another picture).
#pragma once

#include <QString>

class QButtonGroup;
class QCheckBox;
class QDialogButtonBox;
class QFormLayout;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTimeEdit;
class QToolButton;
class QVBoxLayout;
class QWidget;
class VKMFramePlayer;
class VKMVideoTrimBar;

class Ui_VKMBGFrameSettingDlg {
public:
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QFrame* framePlayer = nullptr;
    QVBoxLayout* verticalLayout_4 = nullptr;
    VKMFramePlayer* frmContent = nullptr;
    QFrame* frameTool = nullptr;
    QVBoxLayout* verticalLayout_5 = nullptr;
    QHBoxLayout* horizontalLayout_5 = nullptr;
    VKMVideoTrimBar* trimBar = nullptr;
    QHBoxLayout* horizontalLayout_4 = nullptr;
    QToolButton* btnPlay = nullptr;
    QToolButton* btnStop = nullptr;
    QToolButton* btnNextFrame = nullptr;
    QLabel* lblPlayTime = nullptr;
    QFrame* frameSetting = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QRadioButton* rbtnDefault = nullptr;
    QRadioButton* rbtnVideo = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QLineEdit* edtVideoPath = nullptr;
    QToolButton* btnBrowseVideo = nullptr;
    QFrame* frameVideoSetting = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QLabel* label_3 = nullptr;
    QFormLayout* formLayout = nullptr;
    QLabel* label_2 = nullptr;
    QTimeEdit* edtStartTime = nullptr;
    QLabel* label = nullptr;
    QTimeEdit* edtEndTime = nullptr;
    QCheckBox* cbxUseVideoFrame = nullptr;
    QRadioButton* rbtnPicture = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QLineEdit* edtPicturePath = nullptr;
    QToolButton* btnBrowsePicture = nullptr;
    QCheckBox* cbxApplyToAll = nullptr;
    QDialogButtonBox* btnBox = nullptr;
    QButtonGroup* btnGFrameType = nullptr;

    // Builds the widgets on `client` (the dialog's client area); `owner`
    // is the dialog, whose name gives the texts their context.
    void setupUi(QWidget* client, QWidget* owner);
    void retranslateUi();
};
