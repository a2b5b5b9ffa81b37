// "Quick Burn": burns an existing DVD-Video folder or ISO image to a disc.
#pragma once

#include "KMBurnTaskInfo.h"
#include "VBaseDialog.h"
#include "burn.h"
#include "idevice.h"

#include <memory>
#include <vector>

class CKMBurnStart;

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class VKMBurnSettingDlg : public VBaseDialog {
    Q_OBJECT
public:
    explicit VKMBurnSettingDlg(QWidget* parent = nullptr);
    ~VKMBurnSettingDlg() override;

    void SetBurnnerMgr(AVBased::IBurnnerMgr* manager);
    KMBurnTaskInfo* GetBurnTaskInfo() const { return taskInfo_.get(); }
    // For the readiness check: says so when the source does not fit the disc.
    bool CheckDiscSpace(AVBased::IDevice* drive);

signals:
    // The receiver owns the job.
    void signal_StartBurnDisc(AVBased::IBurnner*);

public slots:
    void on_rbtnDVDFloder_clicked();
    void on_rbtnISO_clicked();
    void on_btnBrowseFloder_clicked();
    void on_btnBrowseISO_clicked();
    void on_btnRefreshBurner_clicked();
    void on_btnEject_clicked();
    void on_btnBurn_clicked();
    void on_btnDVDLableTip_clicked();
    void on_cbxBurner_currentIndexChanged(int);
    void slot_BurnDeviceChanged(AVBased::IDevice*, AVBased::DeviceChangeType);

    // True from a Burn click until the job is handed on or the start ends.
    bool IsStarting() const;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void retranslateUi();
    void refreshBurners();
    struct Source {
        uint32_t type = 0;
        int kind = 0;
        QString folder, image, label;
    };
    void burn();
    void sourceSized(const Source& source, int64_t size);
    void makeJob(const Source& source);
    // With the source checked: may the old data on the drive's disc go?
    // True for a blank disc or a Yes; false for a No or the dialog gone.
    bool mayErase(const QString& burnerPath);
    bool checkDvd9Limit(int sourceKind, int64_t size);
    void endStart(const QString& message = QString(), const QString& details = QString());

    QPushButton* btnNotice_;
    QLabel* lblNotice_;
    QRadioButton* rbtnDVDFloder_;
    QLineEdit* edtDVDFloder_;
    QPushButton* btnBrowseFloder_;
    QLabel* lblDiscLabel_;
    QLineEdit* edtDiscLabel_;
    QPushButton* btnDVDLableTip_;
    QRadioButton* rbtnISO_;
    QLineEdit* edtISO_;
    QPushButton* btnBrowseISO_;
    QLabel* lblBurner_;
    QComboBox* cbxBurner_;
    QPushButton* btnRefreshBurner_;
    QPushButton* btnEject_;
    QPushButton* btnBurn_;

    AVBased::IBurnnerMgr* burnnerMgr_ = nullptr;
    AVBased::IDeviceLock* deviceLock_ = nullptr;
    std::vector<AVBased::IDevice*> burners_;
    std::unique_ptr<KMBurnTaskInfo> taskInfo_;
    QString lastBrowseFolder_;
    // The source of the burn being checked, for CheckDiscSpace.
    int checkKind_ = 0;
    int64_t checkSize_ = -1;
    // The start of a burn: its drive and file work runs off the GUI thread;
    // a second click meanwhile does nothing, and closing the dialog drops it.
    CKMBurnStart* start_;
};
