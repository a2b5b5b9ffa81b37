// Re-reads one drive off the GUI thread: asking a drive can take seconds.
#pragma once

#include "burn.h"
#include "idevice.h"

#include <QString>
#include <QThread>

#include <atomic>

class CKMRefreshBunerThread : public QThread {
    Q_OBJECT
public:
    CKMRefreshBunerThread(AVBased::IBurnnerMgr* manager, const QString& path, QObject* parent);

    // The re-read drive, owned by the manager (copy it with Clone); null
    // until run() has finished, or when the drive is gone.
    AVBased::IDevice* GetResult() const { return result_.load(); }

protected:
    void run() override;

private:
    AVBased::IBurnnerMgr* manager_;
    QString path_;
    std::atomic<AVBased::IDevice*> result_{nullptr};
};
