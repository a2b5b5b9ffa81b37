// The progress of an output or burn task.
#pragma once

#include "VBaseDialog.h"
#include "burn.h"
#include <QString>

class IAVConverter;
class IAVManager;
class IProfile;

// Holds three pointers set by its setters, all null until then, declares three finish signals, and
// offers two slots that start an output or a burn.
class VKMOutputProgressDlg : public VBaseDialog {
    Q_OBJECT
public:
    explicit VKMOutputProgressDlg(QWidget* parent = nullptr);
    void SetAVManager(IAVManager* manager) { mediaManager_ = manager; }
    void SetBurnnerMgr(AVBased::IBurnnerMgr* manager) { burnnerMgr_ = manager; }
    void SetConverter(IAVConverter* converter) { converter_ = converter; }

signals:
    void signal_burnDiscTaskFinished();
    void signal_outputProjectFinished();
    void signal_shutdownAfterComplete();

public slots:
    void slot_StartOutputProject(QString, IProfile*, bool, bool, QString);
    // Has the same argument type as signal_StartBurnDisc of the burn dialogs, so those signals can
    // connect to it.
    void slot_StartBurnDisc(AVBased::IBurnner*);

private:
    IAVManager* mediaManager_ = nullptr;
    AVBased::IBurnnerMgr* burnnerMgr_ = nullptr;
    IAVConverter* converter_ = nullptr;
};
