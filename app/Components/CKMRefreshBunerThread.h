// Re-reads one drive off the GUI thread: asking a drive can take seconds.
// The drive lock is taken here too, so that the window never waits for it.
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
    ~CKMRefreshBunerThread() override;

    // The re-read drive, owned by the manager (copy it with Clone); null
    // until run() has finished, or when the drive is gone.
    AVBased::IDevice* GetResult() const { return result_.load(); }
    // A copy of the re-read drive, taken under the drive lock; the caller
    // owns it. Null when the drive is gone or the lock was busy.
    AVBased::IDevice* TakeCopy() { return copy_.exchange(nullptr); }
    // True when a burn or an erase held the drive lock for longer than a
    // check waits: nothing was re-read.
    bool WasBusy() const { return busy_.load(); }

protected:
    void run() override;

private:
    AVBased::IBurnnerMgr* manager_;
    QString path_;
    std::atomic<AVBased::IDevice*> result_{nullptr};
    std::atomic<AVBased::IDevice*> copy_{nullptr};
    std::atomic<bool> busy_{false};
};
