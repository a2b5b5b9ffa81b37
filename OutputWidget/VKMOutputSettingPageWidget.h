// The output settings page: targets, burner, TV standard and quality.
#pragma once

#include "burn.h"
#include "cbasetime.h"
#include <QString>
#include <QWidget>

class CKMOutputMgr;
class IProfile;

class VKMOutputSettingPageWidget : public QWidget {
    Q_OBJECT
public:
    explicit VKMOutputSettingPageWidget(QWidget* parent = nullptr);
    void SetBurnnerMgr(AVBased::IBurnnerMgr* manager) { burnnerMgr_ = manager; }
    void SetOutputMgr(CKMOutputMgr* manager) { outputMgr_ = manager; }
    void SetDefaultProfile(IProfile* profile) { profile_ = profile; }

signals:
    // Has the same argument list as VKMOutputProgressDlg::slot_StartOutputProject, so the two can
    // be connected directly.
    void signal_StartOutputProject(QString, IProfile*, bool, bool, QString);
    // The CBaseTime references let a receiver write the source and menu durations back; that works
    // only over a direct connection, as a queued call cannot write to the emitter's variable.
    void signal_QuerySourceDuration(CBaseTime&);
    void signal_QueryMenuDuration(CBaseTime&);

public slots:
    void slot_BurnDeviceChanged(AVBased::IDevice*, AVBased::DeviceChangeType);

private:
    AVBased::IBurnnerMgr* burnnerMgr_ = nullptr;
    CKMOutputMgr* outputMgr_ = nullptr;
    IProfile* profile_ = nullptr;
};
