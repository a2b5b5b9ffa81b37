/*
 * Worker-thread body that asks the manager to re-read one drive path and publishes the result
 * atomically for the GUI thread.
 */
#include "CKMRefreshBunerThread.h"

CKMRefreshBunerThread::CKMRefreshBunerThread(AVBased::IBurnnerMgr* manager, const QString& path, QObject* parent)
    : QThread(parent), manager_(manager), path_(path)
{
}

void CKMRefreshBunerThread::run()
{
    const QByteArray path = path_.toUtf8();
    result_.store(manager_ ? manager_->RefreshDevice(path.constData()) : nullptr);
}
