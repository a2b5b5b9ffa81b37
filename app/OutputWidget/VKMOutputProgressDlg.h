// Runs and watches the one long task: a whole DVD output through the
// converter, or a burn job of the engine. Polls it once a second, shows the
// stages, the step, the elapsed time and the result.
#pragma once

#include "KMBurnTaskInfo.h"
#include "VBaseDialog.h"
#include "burn.h"

#include <QPixmap>
#include <QString>

#include <cstdint>

class CAppSetting;
class CKMSleepInhibitor;
class IAVConverter;
class IAVManager;
class IProfile;
class QCheckBox;
class QDialogButtonBox;
class QFrame;
class QLabel;
class QMovie;
class QProgressBar;
class QTimer;

class VKMOutputProgressDlg : public VBaseDialog {
    Q_OBJECT
    Q_PROPERTY(QString runStateGIF READ runStateGIF WRITE setRunStateGIF)
    Q_PROPERTY(QPixmap pixmapFinish READ pixmapFinish WRITE setPixmapFinish)
    Q_PROPERTY(QPixmap pixmapError READ pixmapError WRITE setPixmapError)
public:
    explicit VKMOutputProgressDlg(QWidget* parent = nullptr);
    ~VKMOutputProgressDlg() override;

    void SetAVManager(IAVManager* manager) { mediaManager_ = manager; }
    void SetBurnnerMgr(AVBased::IBurnnerMgr* manager) { burnnerMgr_ = manager; }
    void SetConverter(IAVConverter* converter) { converter_ = converter; }
    void SetBurnTaskInfo(KMBurnTaskInfo* info) { burnTaskInfo_ = info; }

    QString runStateGIF() const { return runStateGIF_; }
    void setRunStateGIF(const QString& file);
    QPixmap pixmapFinish() const { return pixmapFinish_; }
    void setPixmapFinish(const QPixmap& p) { pixmapFinish_ = p; }
    QPixmap pixmapError() const { return pixmapError_; }
    void setPixmapError(const QPixmap& p) { pixmapError_ = p; }

    static QString ErrorText(int code);
    // How long a poll may find no task record before the output counts as failed.
    static constexpr int kNoRecordLimitMs = 30000;
    // How long a cancel waits for the task to end.
    static constexpr int kCancelWaitMs = 30000;
    bool IsSleepBlocked() const;

signals:
    // Whether the disc was burnt: the finish dialog says how the burn ended.
    void signal_burnDiscTaskFinished(bool burnt);
    void signal_outputProjectFinished();
    void signal_shutdownAfterComplete();

public slots:
    void slot_StartOutputProject(QString projectFile, IProfile* profile, bool disc, bool iso, QString burnerPath);
    void slot_StartBurnDisc(AVBased::IBurnner* job);
    void slot_update_progress_info();
    int exec() override;
    void show();
    void reject() override;
    void done(int r) override;

protected:
    void changeEvent(QEvent* e) override;

private:
    QString FailureText(int errorCode) const;
    static QString OutputFolderOf(const QString& projectFile);
    enum Result { Success = 0, Canceled = 1, Failed = 2 };
    void retranslateUi();
    void startRunning();
    void refuseStart(const QString& why);
    void UpdateOutputStatus();
    void UpdateStepIcons(int stage, bool failed);
    void UpdateStepText(int stage, int burnStep, double progress);
    void UpdateBurnStatus();
    void ShowResult(int result, int errorCode);
    void StopTask();
    void ResetView();
    void setIcon(QLabel* label, int how);
    QString burnStepText(int step) const;
    // Whether a burn step changes the disc (erases or writes it).
    static bool DiscStepWrites(int step);
    void setAbortEnabled(bool on);

    QLabel* lblTitle_;
    QLabel* lbl_;
    QLabel* lblElapsedTime_;
    QFrame* frameCurAction_;
    QFrame* rows_[5];
    QLabel* stateIcons_[5];
    QLabel* captions_[5];
    QFrame* frameLogo_;
    QLabel* lblProcessInfo_;
    QProgressBar* pbProgress_;
    QCheckBox* cbxShutDown_;
    QDialogButtonBox* btnBox_;

    AVBased::IBurnnerMgr* burnnerMgr_ = nullptr;
    AVBased::IBurnner* burnJob_ = nullptr;
    QTimer* timer_;
    IAVConverter* converter_ = nullptr;
    IAVManager* mediaManager_ = nullptr;
    int32_t taskKind_ = 0;
    bool disc_ = false;
    bool iso_ = false;
    QString burnerPath_;
    QMovie* movie_;
    QString runStateGIF_;
    QPixmap pixmapFinish_;
    QPixmap pixmapError_;
    KMBurnTaskInfo* burnTaskInfo_ = nullptr;
    CAppSetting* settings_;
    int64_t startTime_ = 0;
    int64_t noRecordSinceMs_ = -1;
    bool ended_ = false;
    bool succeeded_ = false; // how the last task ended
    bool discTouched_ = false; // the task erased or wrote the disc
    QString lastStep_; // the step on screen when the task failed
    int lastStage_ = 0; // the stage of the task record at the last poll
    QString outputFolder_; // where the output makes the disc, for a reason that names no file
    CKMSleepInhibitor* inhibitor_;
};
