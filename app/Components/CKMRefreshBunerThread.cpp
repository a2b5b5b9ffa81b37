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
    // This drive's lock only, so that no other drive holds the check back.
    // A burn or an erase holds it for minutes: a short wait, then "busy".
    const QByteArray path = path_.toUtf8();
    AVBased::IDeviceLock* lock = manager_->GetDriveLock(path.constData());
    if (!lock || !KMTryLockBurners(lock)) {
        busy_.store(true);
        return;
    }
    AVBased::IDevice* fresh = manager_->RefreshDevice(path.constData());
    result_.store(fresh);
    copy_.store(fresh ? fresh->Clone() : nullptr);
    lock->Unlock();
}
