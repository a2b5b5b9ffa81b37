/*
 * Keeps the threads that Run starts and reaps the ended ones whenever a new one starts. On
 * destruction it joins the threads still listed. CatchText turns any exception into text, so none
 * escapes into Qt or out of a thread body.
 */
#include "CKMDriveWork.h"

#include "base_exception.h"

#include <QThread>

#include <algorithm>
#include <exception>

CKMDriveWork::CKMDriveWork(QObject* parent) : QObject(parent) {}

CKMDriveWork::~CKMDriveWork()
{
    for (QThread* t : threads_) {
        t->wait();
        delete t;
    }
}

QString CKMDriveWork::CatchText(const std::function<void()>& f)
{
    try {
        f();
    } catch (CBaseException& e) {
        // Caught ahead of std::exception, so its message() text is used.
        return QString::fromStdString(e.message());
    } catch (std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Unknown exception");
    }
    return QString();
}

void CKMDriveWork::startThread(std::function<void()> body)
{
    // Threads of earlier work that have ended are let go here.
    threads_.erase(std::remove_if(threads_.begin(), threads_.end(),
                                  [](QThread* t) {
                                      // Threads still running stay listed for the destructor to
                                      // wait on.
                                      if (!t->isFinished())
                                          return false;
                                      t->wait();
                                      delete t;
                                      return true;
                                  }),
                   threads_.end());
    QThread* thread = QThread::create(std::move(body));
    threads_.push_back(thread);
    thread->start();
}

void CKMDriveWork::report(const QString& error)
{
    // An empty text means success. With no handler set, errors are dropped.
    if (!error.isEmpty() && onError_)
        onError_(error);
}
