// The output settings page: targets, burner, TV standard and quality.
#pragma once

#include "burn.h"
#include "cbasetime.h"
#include "idevice.h"

#include <QString>
#include <QWidget>

#include <vector>

class CKMBurnStart;
class CKMBurnerListLoader;
class CKMMediaSrcMgr;
class CKMOutputMgr;
class IProfile;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTimer;
class QToolButton;
class VKMEstimateBar;

// Slots named on_<object>_<signal> are connected by name in the constructor, so they must keep
// matching the widgets' object names.
class VKMOutputSettingPageWidget : public QWidget {
    Q_OBJECT
public:
    explicit VKMOutputSettingPageWidget(QWidget* parent = nullptr);
    ~VKMOutputSettingPageWidget() override;

    // May be null; burner lists are then not loaded.
    void SetBurnnerMgr(AVBased::IBurnnerMgr* manager);
    // May be null: slots then only change widgets, and StartOutput warns instead of starting.
    void SetOutputMgr(CKMOutputMgr* manager);
    // Reads sources replaced since they were read again before a start.
    void SetMediaSrcMgr(CKMMediaSrcMgr* manager) { sources_ = manager; }
    // Passed on unchanged with signal_StartOutputProject.
    void SetProfile(IProfile* profile) { profile_ = profile; }
    // For the readiness check: asks when the estimate does not fit the disc.
    bool CheckDiscSpace(AVBased::IDevice* drive);
    // Bytes from the last UpdateEstimate call.
    qint64 estimatedSize() const { return estimate_; }

signals:
    // Project file path, profile, disc target, ISO target, burner path.
    void signal_StartOutputProject(QString, IProfile*, bool, bool, QString);
    // Receivers fill the passed time; the page reads it right after emitting.
    void signal_QuerySourceDuration(CBaseTime&);
    void signal_QueryMenuDuration(CBaseTime&);

public slots:
    void on_btnRefreshBurner_clicked();
    void on_btnEject_clicked();
    void on_btnOutput_clicked();
    void on_cbxBurner_currentIndexChanged(int index);
    void on_rbtnPAL_toggled(bool on);
    void on_rbtnNTSC_toggled(bool on);
    void on_rbtnMono_toggled(bool on);
    void on_rbtnStereo_toggled(bool on);
    void on_rbtnFive_toggled(bool on);
    void on_cbxDisc_toggled(bool on);
    void on_cbxISO_toggled(bool on);
    void on_cbxFloder_toggled(bool on);
    void on_btnBrowse_clicked();
    void on_btnOpenPath_clicked();
    void on_btnD5_toggled(bool);
    void on_btnD9_toggled(bool);
    void on_cbxOutputQuality_activated(int index);
    void on_cbxOutputQuality_currentIndexChanged(int index);
    void slot_update_status();
    void on_btnDVDLableTip_clicked();
    // Called off the GUI thread; it only posts work to the GUI thread.
    void slot_BurnDeviceChanged(AVBased::IDevice* device, AVBased::DeviceChangeType type);
    void slot_CheckEnableDisc();

protected:
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void UpdateSummary();
    void Retranslate();
    void UpdateEstimate();
    void SetDiscFactor(double factor);
    void RefreshBurnerList();
    bool PrepareOutput();
    void UseBurner(AVBased::IDevice* drive);
    void FinishPrepare();
    bool CheckOutputSize();
    void StartOutput();
    void StartWithSourcesAsTheyAre();
    void BuildAndStart();
    void EndStart();
    void ShowBuildError(const QString& message);
    void Warn(const QString& text);
    void WarnMissing(const QStringList& files);
    bool AskYesNo(const QString& text, bool yesDefault);

    AVBased::IBurnnerMgr* burnnerMgr_ = nullptr;
    CKMBurnerListLoader* burnerList_ = nullptr;
    // Same order as cbxBurner_'s entries; a combo index is used directly as an index here.
    std::vector<AVBased::IDevice*> burners_;
    // The drive check of a disc output runs while the page goes on; a second
    // click meanwhile does nothing, and hiding the page drops the start.
    CKMBurnStart* start_;
    // Runs only while the page is shown.
    QTimer* statusTimer_;
    CKMOutputMgr* outputMgr_ = nullptr;
    CKMMediaSrcMgr* sources_ = nullptr;
    IProfile* profile_ = nullptr;
    // 0.5 for D5, 1.0 for D9; starts at 0.5 to match the initially checked D5.
    double discFactor_ = 0.5;
    // Quality value that the combo helpers read and write by reference.
    int quality_ = 0;
    qint64 estimate_ = 0;

    QLabel* lblOutputPath_;
    QLineEdit* edtOutputPath_;
    QToolButton* btnBrowse_;
    QToolButton* btnOpenPath_;
    // Stored as QWidget*; Retranslate casts it back to QGroupBox.
    QWidget* gbVideoSetting_;
    QLabel* lblStandrad_;
    QRadioButton* rbtnPAL_;
    QRadioButton* rbtnNTSC_;
    QLabel* lblAudio_;
    QRadioButton* rbtnMono_;
    QRadioButton* rbtnStereo_;
    QRadioButton* rbtnFive_;
    // Stored as QWidget*; Retranslate casts it back to QGroupBox.
    QWidget* gbBurnOption_;
    QCheckBox* cbxDisc_;
    QCheckBox* cbxISO_;
    QCheckBox* cbxFloder_;
    QLabel* lblBurner_;
    QComboBox* cbxBurner_;
    QToolButton* btnEject_;
    QToolButton* btnRefreshBurner_;
    QLabel* lblDiscLabel_;
    QLineEdit* edtDiscLabel_;
    QToolButton* btnDVDLableTip_;
    QLabel* lblOutputSize_;
    VKMEstimateBar* frameEstimate_;
    QToolButton* btnD5_;
    QToolButton* btnD9_;
    QComboBox* cbxOutputQuality_;
    QLabel* lblRatioInfo_;
    QLabel* lblPlayBackStart_;
    QLabel* lblPlayBackMode_;
    QToolButton* btnOutput_;
};
