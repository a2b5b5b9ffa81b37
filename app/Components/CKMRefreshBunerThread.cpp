#include "CKMRefreshBunerThread.h"

#include "km_burn_setting_utility.h"

CKMRefreshBunerThread::CKMRefreshBunerThread(AVBased::IBurnnerMgr* manager, const QString& path, QObject* parent)
    : QThread(parent), manager_(manager), path_(path)
{
}

CKMRefreshBunerThread::~CKMRefreshBunerThread()
{
    // Whoever goes away while the drive is still being asked waits for it.
    wait();
    if (AVBased::IDevice* copy = TakeCopy())
        copy->Release();
}

void CKMRefreshBunerThread::run()
{
    if (!manager_)
        return;
    AVBased::IDeviceLock* lock = manager_->GetDeviceLock();
    // A burn or an erase holds the lock for minutes: a short wait, then "busy".
    if (!lock || !KMTryLockBurners(lock)) {
        busy_.store(true);
        return;
    }
    const QByteArray path = path_.toUtf8();
    AVBased::IDevice* fresh = manager_->RefreshDevice(path.constData());
    result_.store(fresh);
    copy_.store(fresh ? fresh->Clone() : nullptr);
    lock->Unlock();
}
