// "Output Complete": the next step after an output. Made at start-up and
// kept, though the output road ends in the progress dialog.
#pragma once

#include "VBaseDialog.h"

#include <QString>

class QLabel;
class QLineEdit;
class QToolButton;
class QGroupBox;

class VKMOutputCompleteDlg : public VBaseDialog {
    Q_OBJECT
public:
    explicit VKMOutputCompleteDlg(QWidget* parent = nullptr);

signals:
    void signal_NewProject();
    void signal_SaveProject();
    void signal_LoadProject(QString);

public slots:
    void on_btnNewProject_clicked();
    void on_btnSaveProject_clicked();
    void on_btnLoadProject_clicked();
    void on_btnReturn_clicked();
    void on_btnOpenPath_clicked();

protected:
    void changeEvent(QEvent* e) override;

private:
    void retranslateUi();

    QToolButton* buttons_[4];
    QLabel* labels_[4];
    QGroupBox* groupBox_;
    QLineEdit* edtOutputPath_;
    QToolButton* btnOpenPath_;
    QString outputPath_;
};
