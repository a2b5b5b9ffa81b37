// The play-back settings of the disc: where playback starts, how titles
// follow each other, and whether a one-chapter title plays directly. Reads
// the output manager on every show and writes it back only on OK.
#pragma once

#include "VBaseDialog.h"

class CKMOutputMgr;
class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QRadioButton;

class VKMPlayBackSettingDlg : public VBaseDialog {
    Q_OBJECT
public:
    explicit VKMPlayBackSettingDlg(QWidget* parent = nullptr);
    void SetOutputMgr(CKMOutputMgr* manager) { outputMgr_ = manager; }
    // Runs modally through the program's dialog seam.
    int exec() override;

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void Retranslate();
    void LoadSettings();

    CKMOutputMgr* outputMgr_ = nullptr;
    QLabel* lblStartPos_;
    QRadioButton* rbtnStartMainMenu_;
    QRadioButton* rbtnStartFirstTitle_;
    QLabel* lblTitleMode_;
    QRadioButton* modeButtons_[4];
    QCheckBox* cbxOptimize_;
    QDialogButtonBox* btnBox_;
};
